#!/usr/bin/env python3
"""Draw orvanti's logo: a 100x50 RGB PNG, the size of the engine logos XBoard shows.

Usage: draw_logo.py [OUTPUT]          write the logo (default doc/orvanti.png)
       draw_logo.py --check FILE      exit 1 unless FILE shows exactly the pixels drawn here

A row of chessboard squares above and below, the word "orvanti" in a small
hand-made pixel font between them. Python's standard library only: the PNG is
written with zlib and struct, so the output is the same on every run. The
build installs the committed doc/orvanti.png and never runs this script.
"""

import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 100, 50
SQUARE = 10                       # the squares of the top and bottom rows
SCALE = 2                         # font pixels are SCALE x SCALE image pixels
GAP = 2                           # image pixels between letters

LIGHT = (238, 220, 178)
DARK = (150, 98, 58)
BACKGROUND = (250, 247, 238)
INK = (38, 38, 46)

# 5 x 7 letters, '#' for ink.
FONT = {
    "o": [".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."],
    "r": [".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."],
    "v": [".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "a": [".....", ".....", ".###.", "....#", ".####", "#...#", ".####"],
    "n": [".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"],
    "t": [".#...", ".#...", "####.", ".#...", ".#...", ".#..#", "..##."],
    "i": ["..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."],
}
WORD = "orvanti"


def draw():
    """The logo as rows of (r, g, b) tuples."""
    rows = [[BACKGROUND] * WIDTH for _ in range(HEIGHT)]
    for y in list(range(SQUARE)) + list(range(HEIGHT - SQUARE, HEIGHT)):
        for x in range(WIDTH):
            # The bottom row is shifted by one square, as the next rank of a board would be.
            shift = 0 if y < SQUARE else 1
            rows[y][x] = LIGHT if (x // SQUARE + shift) % 2 == 0 else DARK
    letter_w, letter_h = 5 * SCALE, 7 * SCALE
    text_w = len(WORD) * letter_w + (len(WORD) - 1) * GAP
    # Centred on its ink: the last letter's empty columns on the right do not count.
    blank = min(len(line) - len(line.rstrip(".")) for line in FONT[WORD[-1]])
    left, top = (WIDTH - text_w + blank * SCALE) // 2, (HEIGHT - letter_h) // 2
    for index, char in enumerate(WORD):
        x0 = left + index * (letter_w + GAP)
        for fy, line in enumerate(FONT[char]):
            for fx, cell in enumerate(line):
                if cell != "#":
                    continue
                for dy in range(SCALE):
                    for dx in range(SCALE):
                        rows[top + fy * SCALE + dy][x0 + fx * SCALE + dx] = INK
    return rows


def png_bytes(rows):
    """An 8-bit RGB PNG of the rows, each scanline with filter type 0."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(v for pixel in row for v in pixel) for row in rows)
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def read_png(path):
    """Rows of (r, g, b) of an 8-bit RGB PNG without interlacing (all filter types)."""
    with open(path, "rb") as handle:
        data = handle.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if (depth, colour, interlace) != (8, 2, 0):
        raise ValueError("not an 8-bit RGB PNG without interlacing")
    raw, stride, rows, previous = zlib.decompress(idat), width * 3, [], bytes(width * 3)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = previous[i]
            c = previous[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        previous = bytes(line)
        rows.append([tuple(line[x * 3:x * 3 + 3]) for x in range(width)])
    return rows


def main(argv):
    if len(argv) == 3 and argv[1] == "--check":
        try:
            same = read_png(argv[2]) == draw()
        except (OSError, ValueError, TypeError, zlib.error) as error:
            print("draw_logo.py: %s: %s" % (argv[2], error), file=sys.stderr)
            return 1
        if not same:
            print("draw_logo.py: %s is not the logo this script draws" % argv[2], file=sys.stderr)
            return 1
        return 0
    if len(argv) > 2 or (len(argv) == 2 and argv[1].startswith("-")):
        print("\n".join(__doc__.strip().splitlines()[2:4]), file=sys.stderr)
        return 2
    output = argv[1] if len(argv) == 2 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "doc", "orvanti.png")
    with open(output, "wb") as handle:
        handle.write(png_bytes(draw()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
