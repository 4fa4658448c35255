#!/usr/bin/env python3
"""Draws Plurana's program icon (plurana.ico) and product bitmap (product.bmp).
Run it after changing the drawing; the outputs are committed."""
import struct, os

HERE = os.path.dirname(os.path.abspath(__file__))

def pane_art(size):
    """A rounded blue tile holding a 2x2 grid of desktops, the top-left one lit."""
    px = [[(0, 0, 0, 0)] * size for _ in range(size)]
    r = max(2, size // 6)
    for y in range(size):
        for x in range(size):
            cx = min(x, size - 1 - x); cy = min(y, size - 1 - y)
            if cx < r and cy < r and (r - cx - 0.5) ** 2 + (r - cy - 0.5) ** 2 > r * r:
                continue
            shade = 150 + int(80 * y / size)
            px[y][x] = (40, 70, shade, 255)
    m = max(1, size // 8); g = max(1, size // 16)
    cell = (size - 2 * m - g) // 2
    for row in range(2):
        for col in range(2):
            x0 = m + col * (cell + g); y0 = m + row * (cell + g)
            lit = row == 0 and col == 0
            colour = (255, 210, 60, 255) if lit else (200, 220, 245, 255)
            for y in range(y0, y0 + cell):
                for x in range(x0, x0 + cell):
                    px[y][x] = colour
    return px

def ico(images):
    head = struct.pack('<HHH', 0, 1, len(images))
    entries, blobs = b'', b''
    offset = 6 + 16 * len(images)
    for px in images:
        n = len(px)
        bmp = struct.pack('<IiiHHIIiiII', 40, n, n * 2, 1, 32, 0, 0, 0, 0, 0, 0)
        for y in reversed(range(n)):
            for (r, g, b, a) in px[y]:
                bmp += bytes((b, g, r, a))
        row = ((n + 31) // 32) * 4
        for y in reversed(range(n)):
            bits = bytearray(row)
            for x in range(n):
                if px[y][x][3] == 0:
                    bits[x // 8] |= 0x80 >> (x % 8)
            bmp += bytes(bits)
        entries += struct.pack('<BBBBHHII', n % 256, n % 256, 0, 0, 1, 32, len(bmp), offset)
        blobs += bmp
        offset += len(bmp)
    return head + entries + blobs

def bmp24(px, bg=(255, 255, 255)):
    h = len(px); w = len(px[0]); row = (w * 3 + 3) & ~3
    data = b''
    for y in reversed(range(h)):
        line = b''
        for (r, g, b, a) in px[y]:
            if a == 0:
                r, g, b = bg
            line += bytes((b, g, r))
        data += line + b'\0' * (row - w * 3)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return b'BM' + struct.pack('<IHHI', 14 + 40 + len(data), 0, 0, 54) + info + data

with open(os.path.join(HERE, 'plurana.ico'), 'wb') as f:
    f.write(ico([pane_art(16), pane_art(32), pane_art(48)]))
with open(os.path.join(HERE, 'product.bmp'), 'wb') as f:
    f.write(bmp24(pane_art(64)))
