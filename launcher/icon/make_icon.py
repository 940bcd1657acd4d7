#!/usr/bin/env python3
"""Draws the game launcher's icon and writes vornik.ico: one icon group of six PNG images,
16, 32, 48, 64, 128 and 256 pixels square. Usage: make_icon.py [output.ico]"""
import struct
import sys
import zlib

SIZES = (16, 32, 48, 64, 128, 256)
SUPERSAMPLE = 4
BACKGROUND = (28, 40, 72)
LETTER = (232, 184, 64)


def inside_rounded_square(x, y):
    """Unit-square coordinates; corner radius 0.18."""
    r = 0.18
    cx = min(max(x, r), 1 - r)
    cy = min(max(y, r), 1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r and 0 <= x <= 1 and 0 <= y <= 1


def distance_to_segment(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)
    t = min(max(t, 0.0), 1.0)
    qx, qy = ax + t * dx, ay + t * dy
    return ((px - qx) ** 2 + (py - qy) ** 2) ** 0.5


def inside_letter(x, y):
    """A bold V from two strokes meeting at the bottom."""
    width = 0.075
    return (distance_to_segment(x, y, 0.26, 0.24, 0.5, 0.78) <= width or
            distance_to_segment(x, y, 0.74, 0.24, 0.5, 0.78) <= width)


def render(size):
    rows = []
    n = SUPERSAMPLE
    for py in range(size):
        row = bytearray([0])  # filter type: none
        for px in range(size):
            shape = letter = 0
            for sy in range(n):
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) / size
                    y = (py + (sy + 0.5) / n) / size
                    if inside_rounded_square(x, y):
                        shape += 1
                        if inside_letter(x, y):
                            letter += 1
            colour = [
                round((BACKGROUND[c] * (shape - letter) + LETTER[c] * letter) / shape)
                if shape else 0
                for c in range(3)
            ]
            row += bytes(colour) + bytes([round(255 * shape / (n * n))])
        rows.append(bytes(row))
    return png(size, b"".join(rows))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def png(size, raw):
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(images):
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        side = size if size < 256 else 0  # 0 stands for 256
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else "vornik.ico"
    with open(target, "wb") as f:
        f.write(ico([(size, render(size)) for size in SIZES]))


if __name__ == "__main__":
    main()
