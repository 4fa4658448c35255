#!/usr/bin/env python3
"""Draws the pager's two pictures as 24-bit BMP files: locked.bmp (64 x 64, a padlock on a dimmed
screen) and notstarted.bmp (236 x 47, a row of empty panes with a start arrow)."""
import os
import struct

def write_bmp(path, width, height, pixel):
    row = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        data += line + bytes(row - len(line))
    header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(header + info + data)

def locked(x, y):
    # body of the lock
    if 18 <= x < 46 and 30 <= y < 54:
        if 29 <= x < 35 and 36 <= y < 46:
            return (40, 40, 40)  # keyhole
        return (212, 170, 40)
    # shackle: a ring above the body
    dx, dy = x - 32, y - 30
    if y < 31 and 100 <= dx * dx + dy * dy <= 196:
        return (150, 150, 160)
    return (70, 80, 110) if (x // 8 + y // 8) % 2 else (80, 90, 120)

def not_started(x, y):
    if x < 2 or y < 2 or x >= 234 or y >= 45:
        return (128, 128, 128)
    # five empty panes on the left
    if 8 <= y < 39 and x < 176:
        p = (x - 6) % 34
        if p < 2 or y in (8, 38):
            return (160, 160, 160)
        return (236, 236, 236)
    # a green start arrow on the right
    ax, ay = x - 186, abs(y - 23)
    if 0 <= ax < 36 and ay <= 16 - ax * 16 // 36:
        return (40, 160, 60)
    return (250, 250, 250)

here = os.path.dirname(os.path.abspath(__file__))
write_bmp(os.path.join(here, 'locked.bmp'), 64, 64, locked)
write_bmp(os.path.join(here, 'notstarted.bmp'), 236, 47, not_started)
