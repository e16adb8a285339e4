#!/usr/bin/env python3
"""Writes icon 128 as a Windows .ico file from its 16-colour XPM pictures.

Usage: make_ico.py OUT.ico PICTURE.xpm [PICTURE.xpm ...]

Each picture becomes one 4-bit image of the icon with the picture's own
palette; every pixel is opaque, as in the pictures.
"""

import re
import struct
import sys


def read_xpm(path):
    with open(path, encoding="ascii") as source:
        strings = re.findall(r'"([^"]*)"', source.read())
    width, height, colours, chars = (int(v) for v in strings[0].split()[:4])
    if chars != 1 or colours > 16:
        sys.exit(f"{path}: an icon picture has at most 16 colours of one character")
    palette, index = [], {}
    for line in strings[1:1 + colours]:
        key, rest = line[0], line[1:].split()
        if rest[0] != "c" or not rest[1].startswith("#"):
            sys.exit(f"{path}: colour \"{line}\" is not of the form KEY c #RRGGBB")
        index[key] = len(palette)
        palette.append(int(rest[1][1:], 16))
    rows = strings[1 + colours:1 + colours + height]
    if len(rows) != height or any(len(r) != width for r in rows):
        sys.exit(f"{path}: the pixel rows do not match {width}x{height}")
    return width, height, palette, [[index[p] for p in row] for row in rows]


def padded(data):
    return data + b"\0" * (-len(data) % 4)


def icon_image(width, height, palette, pixels):
    header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 4, 0, 0, 0, 0, 16, 0)
    colours = b"".join(
        struct.pack("<BBBB", c & 0xFF, (c >> 8) & 0xFF, c >> 16, 0)
        for c in palette + [0] * (16 - len(palette)))
    xor_rows, and_rows = b"", b""
    for row in reversed(pixels):  # bitmaps are stored bottom-up
        nibbles = row + [0] * (len(row) % 2)
        xor_rows += padded(bytes(nibbles[i] << 4 | nibbles[i + 1]
                                 for i in range(0, len(nibbles), 2)))
        and_rows += padded(b"\0" * ((width + 7) // 8))
    return header + colours + xor_rows + and_rows


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    images = [(w, h, icon_image(w, h, pal, px))
              for w, h, pal, px in (read_xpm(p) for p in sys.argv[2:])]
    offset = 6 + 16 * len(images)
    out = struct.pack("<HHH", 0, 1, len(images))
    for width, height, data in images:
        out += struct.pack("<BBBBHHII", width % 256, height % 256, 16, 0, 1, 4,
                           len(data), offset)
        offset += len(data)
    out += b"".join(data for _, _, data in images)
    with open(sys.argv[1], "wb") as target:
        target.write(out)


if __name__ == "__main__":
    main()
