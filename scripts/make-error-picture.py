#!/usr/bin/env python3
"""Draws the error dialog's picture: a black exclamation mark on a red ground,
64 x 128 pixels in 16 colours (a 4-bit BMP), the edges of the mark smoothed
with shades between red and black.

    python3 scripts/make-error-picture.py [FOLDER]   (default ZuSdk; writes error_picture.bmp)

The output depends on nothing but this script, so the checked-in picture can
be compared with a fresh one byte for byte.
"""
import os
import struct
import sys

WIDTH, HEIGHT = 64, 128
RED = (0xE0, 0x10, 0x10)
FRAME = (0x80, 0x00, 0x00)
SHADES = 8  # palette 0..7: red to black in even steps
FRAME_INDEX = 8
SUB = 4  # sub-samples per pixel and axis for the smoothing


def blend(share):
    return tuple(round(c * (1 - share)) for c in RED)


def palette():
    colours = [blend(i / (SHADES - 1)) for i in range(SHADES)] + [FRAME]
    colours += [(0, 0, 0)] * (16 - len(colours))
    return colours


def in_mark(x, y):
    """True where the point (x, y), in pixels, lies in the exclamation mark:
    a bar that narrows downwards with round ends, and a round dot."""
    cx = WIDTH / 2
    top, bottom = 14.0, 84.0
    if top <= y <= bottom:
        t = (y - top) / (bottom - top)
        half = 11.0 - 5.0 * t
        if abs(x - cx) <= half:
            return True
    for end_y, radius in ((top, 11.0), (bottom, 6.0)):
        if (x - cx) ** 2 + (y - end_y) ** 2 <= radius ** 2:
            return True
    dot_y, dot_r = 106.0, 9.5
    return (x - cx) ** 2 + (y - dot_y) ** 2 <= dot_r ** 2


def pixel_index(x, y):
    if x == 0 or y == 0 or x == WIDTH - 1 or y == HEIGHT - 1:
        return FRAME_INDEX
    hits = sum(in_mark(x + (i + 0.5) / SUB, y + (j + 0.5) / SUB)
               for i in range(SUB) for j in range(SUB))
    return round(hits / (SUB * SUB) * (SHADES - 1))


def bmp_bytes():
    stride = (WIDTH * 4 + 31) // 32 * 4
    rows = []
    for y in range(HEIGHT - 1, -1, -1):  # bottom row first
        row = bytearray(stride)
        for x in range(0, WIDTH, 2):
            row[x // 2] = pixel_index(x, y) << 4 | pixel_index(x + 1, y)
        rows.append(bytes(row))
    image = b"".join(rows)
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette())
    offset = 14 + 40 + len(colours)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(image), 0, 0, offset)
    info_header = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 4, 0, len(image),
                              2835, 2835, 16, 0)
    return file_header + info_header + colours + image


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "ZuSdk"
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "error_picture.bmp"), "wb") as f:
        f.write(bmp_bytes())


if __name__ == "__main__":
    main()
