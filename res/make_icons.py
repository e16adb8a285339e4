#!/usr/bin/env python3
"""Draws the two pictures of icon 128 as 16-colour XPM files.

32x32: the point form of an alignment. A black square, the reference taxon
"ATCG" in white across the top, and below it three rows of four red dots
(agreements), where a white C replaces the second dot of the middle row and a
white T the fourth dot of the bottom row (differences).

16x16: a white square dotted with single black pixels, every third pixel of
every second row, the dotted rows alternately shifted by one pixel.

Run it from this folder; it rewrites icon128_32.xpm and icon128_16.xpm.
"""

GLYPHS = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "G": ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
}
DOT = ["0110", "1111", "1111", "0110"]

# The standard 16-colour palette; the pictures use black, white and red of it.
PALETTE = [
    ("0", "#000000"), ("1", "#800000"), ("2", "#008000"), ("3", "#808000"),
    ("4", "#000080"), ("5", "#800080"), ("6", "#008080"), ("7", "#C0C0C0"),
    ("8", "#808080"), ("9", "#FF0000"), ("a", "#00FF00"), ("b", "#FFFF00"),
    ("c", "#0000FF"), ("d", "#FF00FF"), ("e", "#00FFFF"), ("f", "#FFFFFF"),
]
BLACK, RED, WHITE = "0", "9", "f"


def write_xpm(path, name, rows):
    size = len(rows)
    with open(path, "w", encoding="ascii") as out:
        out.write("/* XPM */\n")
        out.write(f"static const char *{name}[] = {{\n")
        out.write(f'"{size} {size} {len(PALETTE)} 1",\n')
        for key, colour in PALETTE:
            out.write(f'"{key} c {colour}",\n')
        out.write(",\n".join(f'"{"".join(r)}"' for r in rows))
        out.write("\n};\n")


def picture32():
    rows = [[BLACK] * 32 for _ in range(32)]

    def stamp(pattern, x0, y0, colour):
        for dy, line in enumerate(pattern):
            for dx, bit in enumerate(line):
                if bit == "1":
                    rows[y0 + dy][x0 + dx] = colour

    # Four cells of 8x8 pixels per row: letters fill 5x7 of a cell, dots 4x4.
    cells = ["ATCG", "....", ".C..", "...T"]
    for row, text in enumerate(cells):
        for col, ch in enumerate(text):
            x, y = col * 8, row * 8
            if ch == ".":
                stamp(DOT, x + 2, y + 2, RED)
            else:
                stamp(GLYPHS[ch], x + 2, y + 1, WHITE)
    return rows


def picture16():
    rows = [[WHITE] * 16 for _ in range(16)]
    for y in range(0, 16, 2):
        shift = (y // 2) % 2
        for x in range(shift, 16, 3):
            rows[y][x] = BLACK
    return rows


if __name__ == "__main__":
    write_xpm("icon128_32.xpm", "icon128_32", picture32())
    write_xpm("icon128_16.xpm", "icon128_16", picture16())
