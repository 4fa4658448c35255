#!/usr/bin/env python3
"""Draws Plurana's program icon (plurana.ico), product bitmap (product.bmp) and the row icons of
the switch-progress list (row_*.ico).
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

def blank(size):
    return [[(0, 0, 0, 0)] * size for _ in range(size)]

def seg_dist(px_, py_, ax, ay, bx, by):
    """Distance of a point from the segment a-b."""
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px_ - ax) * dx + (py_ - ay) * dy) / float(dx * dx + dy * dy)))
    return ((px_ - ax - t * dx) ** 2 + (py_ - ay - t * dy) ** 2) ** 0.5

def stroke(px, segments, width, colour):
    """Thick lines through pixel centres, edges softened by coverage."""
    n = len(px)
    for y in range(n):
        for x in range(n):
            d = min(seg_dist(x + 0.5, y + 0.5, *s) for s in segments)
            cover = max(0.0, min(1.0, width / 2.0 + 0.5 - d))
            if cover > 0:
                r, g, b = colour
                old = px[y][x]
                a = max(old[3], int(255 * cover))
                px[y][x] = (r, g, b, a)

def disc(px, cx, cy, radius, colour, ring=None):
    """A filled disc, optionally with a darker ring."""
    n = len(px)
    for y in range(n):
        for x in range(n):
            d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
            cover = max(0.0, min(1.0, radius + 0.5 - d))
            if cover > 0:
                c = ring if ring and d > radius - 1.5 else colour
                px[y][x] = c + (int(255 * cover),)

def row_pending():
    """A grey clock face: the step has not started."""
    px = blank(16)
    disc(px, 8, 8, 6.5, (235, 235, 235), ring=(128, 128, 128))
    stroke(px, [(8, 8, 8, 4), (8, 8, 11, 8)], 1.4, (90, 90, 90))
    return px

def row_in_progress():
    """An orange arrow pointing right: the step is running."""
    px = blank(16)
    stroke(px, [(3, 8, 12, 8), (8.5, 4, 12.5, 8), (8.5, 12, 12.5, 8)], 2.4, (0xE6, 0xAF, 0x19))
    return px

def row_complete():
    """A green tick: the step is done."""
    px = blank(16)
    stroke(px, [(3, 8.5, 6.5, 12), (6.5, 12, 13, 4)], 2.4, (0, 0x7A, 0))
    return px

def row_failed():
    """A dark red disc with a white cross: the step failed."""
    px = blank(16)
    disc(px, 8, 8, 7, (0xB0, 0x10, 0x10), ring=(0x7A, 0, 0))
    stroke(px, [(5, 5, 11, 11), (11, 5, 5, 11)], 1.8, (255, 255, 255))
    return px

def row_glyph(expanded):
    """A boxed plus (collapsed row) or minus (expanded row)."""
    px = blank(16)
    for y in range(3, 13):
        for x in range(3, 13):
            edge = x in (3, 12) or y in (3, 12)
            px[y][x] = (128, 128, 128, 255) if edge else (255, 255, 255, 255)
    for x in range(5, 11):
        px[7][x] = (0, 0, 0, 255); px[8][x] = (0, 0, 0, 255)
    if not expanded:
        for y in range(5, 11):
            px[y][7] = (0, 0, 0, 255); px[y][8] = (0, 0, 0, 255)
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
ROW_ICONS = {
    'row_pending.ico': row_pending, 'row_inprogress.ico': row_in_progress,
    'row_complete.ico': row_complete, 'row_failed.ico': row_failed,
    'row_expand.ico': lambda: row_glyph(False), 'row_collapse.ico': lambda: row_glyph(True),
}
for name, draw in ROW_ICONS.items():
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(ico([draw()]))

# ---- Tray and toolbar icons (16 x 16). Overlays are transparent wherever the desktop icon must
# show through: the lock sits in the lower-left corner, the attention marker in the upper-right
# corner, and the current-desktop marker is a one-pixel frame round the edge.

CLEAR = (0, 0, 0, 0)
DIGITS = {
    1: [" # ", "## ", " # ", " # ", "###"],
    2: ["## ", "  #", " # ", "#  ", "###"],
    3: ["## ", "  #", " # ", "  #", "## "],
    4: ["# #", "# #", "###", "  #", "  #"],
    5: ["###", "#  ", "## ", "  #", "## "],
    6: [" ##", "#  ", "###", "# #", "###"],
    7: ["###", "  #", " # ", " # ", " # "],
    8: ["###", "# #", "###", "# #", "###"],
    9: ["###", "# #", "###", "  #", "## "],
}
DESK_COLOURS = [(40, 90, 200), (30, 140, 70), (170, 60, 40), (120, 60, 170), (20, 130, 150),
                (180, 110, 20), (90, 90, 100), (190, 50, 120), (60, 110, 40)]

def blank(n=16):
    return [[CLEAR] * n for _ in range(n)]

def desktop_art(d):
    """A rounded tile in the desktop's colour with its number in white."""
    px = blank()
    r, g, b = DESK_COLOURS[d - 1]
    for y in range(1, 15):
        for x in range(1, 15):
            if (x in (1, 14)) and (y in (1, 14)):
                continue
            shade = 1.0 + 0.25 * (y - 8) / 8
            px[y][x] = (min(255, int(r * shade)), min(255, int(g * shade)), min(255, int(b * shade)), 255)
    for row, line in enumerate(DIGITS[d]):
        for col, ch in enumerate(line):
            if ch == '#':
                for dy in range(2):
                    for dx in range(2):
                        px[3 + row * 2 + dy][5 + col * 2 + dx] = (255, 255, 255, 255)
    return px

def arrow_art(direction, pressed):
    """A triangle pointing left, right, up or down; the pressed form is darker and shifted."""
    px = blank()
    colour = (20, 60, 150, 255) if pressed else (50, 120, 230, 255)
    edge = (10, 30, 80, 255)
    s = 1 if pressed else 0
    for i in range(7):
        for j in range(-i, i + 1):
            a, b = 3 + i, 8 + j  # pointing left: the tip at (3, 8)
            if direction == 'right':
                a = 12 - i
            x, y = a, b
            if direction in ('up', 'down'):
                x, y = b, (3 + i if direction == 'up' else 12 - i)
            px[y + s][x + s] = edge if abs(j) == i or i == 6 else colour
    return px

def arrange_art():
    """Three panes joined by a tree line."""
    px = blank()
    line = (60, 60, 60, 255)
    for y in range(3, 14):
        px[y][3] = line
    for i, y0 in enumerate((1, 6, 11)):
        colour = DESK_COLOURS[i] + (255,)
        for y in range(y0, y0 + 4):
            for x in range(6, 15):
                px[y][x] = line if y in (y0, y0 + 3) or x in (6, 14) else colour
        if y0 > 1:
            px[y0 + 1][4] = line; px[y0 + 1][5] = line
    return px

def lock_art():
    """A small gold padlock in the lower-left corner."""
    px = blank()
    gold, dark = (240, 200, 40, 255), (90, 60, 0, 255)
    for x in range(2, 5):
        px[8][x] = dark
    for y in range(9, 11):
        px[y][1] = dark; px[y][5] = dark
    for y in range(11, 16):
        for x in range(0, 7):
            px[y][x] = dark if y in (11, 15) or x in (0, 6) else gold
    px[13][3] = dark
    return px

def current_art():
    """A bright frame round the icon."""
    px = blank()
    frame = (255, 230, 0, 255)
    for i in range(16):
        px[0][i] = px[15][i] = px[i][0] = px[i][15] = frame
    return px

def attention_art():
    """A red disc with a white exclamation mark in the upper-right corner."""
    px = blank()
    red, white = (220, 20, 20, 255), (255, 255, 255, 255)
    for y in range(0, 7):
        for x in range(9, 16):
            if (x - 12) ** 2 + (y - 3) ** 2 <= 11:
                px[y][x] = red
    px[1][12] = px[2][12] = px[3][12] = white
    px[5][12] = white
    return px

def application_art():
    """A generic application: a window frame with a blue title bar and a grey client area."""
    px = blank()
    frame, title, client = (40, 40, 60, 255), (50, 100, 210, 255), (225, 225, 225, 255)
    for y in range(2, 14):
        for x in range(1, 15):
            edge = y in (2, 13) or x in (1, 14)
            px[y][x] = frame if edge else (title if y < 5 else client)
    return px

def unresponsive_art():
    """An hourglass: a window that keeps the user waiting."""
    px = blank()
    frame, sand = (70, 50, 30, 255), (230, 180, 60, 255)
    for x in range(3, 13):
        px[1][x] = px[14][x] = frame
    for y in range(2, 14):
        half = abs(y - 7.5)
        left = int(8 - half * 0.75) - 1
        right = 15 - left
        px[y][left] = px[y][right] = frame
        fill = (y >= 10) or (4 <= y <= 6)
        if fill:
            for x in range(left + 1, right):
                px[y][x] = sand
    return px

def hidden_art():
    """A window drawn with a dashed grey frame: there, but not shown."""
    px = blank()
    dash = (110, 110, 120, 255)
    for y in range(2, 14):
        for x in range(1, 15):
            edge = y in (2, 13) or x in (1, 14)
            if edge and (x + y) % 3 != 0:
                px[y][x] = dash
    for x in range(2, 14):
        if x % 3 != 0:
            px[4][x] = dash
    return px

def icon_folder_art():
    """A yellow folder with a small blue picture on it: the desktop icons of a desktop."""
    px = blank()
    edge, body, pic = (150, 110, 20, 255), (245, 205, 80, 255), (60, 120, 220, 255)
    for y in range(4, 14):
        for x in range(1, 15):
            px[y][x] = edge if y in (4, 13) or x in (1, 14) else body
    for x in range(1, 7):
        px[3][x] = edge
    for y in range(7, 11):
        for x in range(6, 10):
            px[y][x] = pic
    return px

def desktop_item_art():
    """A sheet with a folded corner: a desktop icon whose own image is not extracted."""
    px = blank()
    edge, paper = (60, 60, 70, 255), (250, 250, 250, 255)
    for y in range(1, 15):
        for x in range(3, 13):
            if x - 9 > y - 1:
                continue
            px[y][x] = edge if y in (1, 14) or x in (3, 12) or x - 9 == y - 1 else paper
    return px

def write_ico(name, px):
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(ico([px]))

for d in range(1, 10):
    write_ico('desk%d.ico' % d, desktop_art(d))
write_ico('prevdesk.ico', arrow_art('left', False))
write_ico('nextdesk.ico', arrow_art('right', False))
write_ico('prevdesk_pressed.ico', arrow_art('left', True))
write_ico('nextdesk_pressed.ico', arrow_art('right', True))
write_ico('arrange.ico', arrange_art())
write_ico('lock.ico', lock_art())
write_ico('current.ico', current_art())
write_ico('attention.ico', attention_art())
write_ico('prevdesk_vertical.ico', arrow_art('up', False))
write_ico('nextdesk_vertical.ico', arrow_art('down', False))
write_ico('application.ico', application_art())
write_ico('unresponsive.ico', unresponsive_art())
write_ico('hidden.ico', hidden_art())
write_ico('iconfolder.ico', icon_folder_art())
write_ico('desktopitem.ico', desktop_item_art())
