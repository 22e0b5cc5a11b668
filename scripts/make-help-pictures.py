#!/usr/bin/env python3
"""Draws the pictures of the help file that show how each calibration page
should and should not look, as PNG files in help/images/.

    python3 scripts/make-help-pictures.py [FOLDER]   (default help/images)

The pixel-accuracy pictures use a real one-pixel checkerboard, so shown at
their own size they look on a monitor as the page itself does: the even
checkerboard light, the uniform grey of the band and of the bars darker.
The distance and centering pictures sketch what a viewer sees on the 3D
display: white, with the dark rows and the dark column of the view that
reaches the eyes. The output depends only on this script.
"""
import math
import os
import struct
import sys
import zlib

BLACK, WHITE = (0, 0, 0), (255, 255, 255)
GREY = (128, 128, 128)
TRIANGLE = (179, 179, 179)


def write_png(path, width, height, pixel):
    raw = bytearray()
    for y in range(height):
        raw.append(0)  # no filter
        for x in range(width):
            raw.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


# ---- Pixel accuracy ------------------------------------------------------

PW, PH = 192, 128


def band_picture(contrast):
    """A checkerboard whose contrast at (x, y) is contrast(x, y) in 0..1,
    with the page's grey bars (8 pixels wide every 32)."""
    def pixel(x, y):
        if (x + 4) % 32 < 8:
            return GREY
        c = max(0.0, min(1.0, contrast(x, y)))
        on = (x + y) % 2 == 0
        v = round(127.5 + (127.5 if on else -127.5) * c)
        return (v, v, v)
    return pixel


def good_band(x, y):
    return abs(y - PH / 2) / 24


def clock_band(x, y):
    # The band swells and narrows along the row.
    return abs(y - PH / 2) / (24 * (1 + 0.9 * math.sin(2 * math.pi * x / 96) ** 2))


def phase_band(x, y):
    # A blurred picture: little contrast anywhere, a wide band.
    return 0.55 * abs(y - PH / 2) / 40


# ---- Viewer distance and centering ---------------------------------------

VW, VH = 200, 150
ROW_PERIOD, ROW_HEIGHT, COLUMN_WIDTH = 36, 4, 6


def view_picture(row_at, column_x, triangles):
    """White, with dark rows whose centre at column x is row_at(x) modulo
    the row period, a dark column at column_x and, when asked, the four
    triangles of the centering page around the centre."""
    cx, cy = VW / 2, VH / 2

    def in_triangle(x, y):
        dx, dy = abs(x + 0.5 - cx), abs(y + 0.5 - cy)
        return dx >= 6 and dy >= 6 and dx + dy <= 6 + 26 + 6 and dx <= 32 and dy <= 32

    def pixel(x, y):
        if triangles and in_triangle(x, y):
            return TRIANGLE
        if abs(x + 0.5 - column_x) < COLUMN_WIDTH / 2:
            return BLACK
        d = (y + 0.5 - row_at(x)) % ROW_PERIOD
        if min(d, ROW_PERIOD - d) < ROW_HEIGHT / 2:
            return BLACK
        return WHITE
    return pixel


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "help/images"
    os.makedirs(folder, exist_ok=True)
    pictures = {
        "pixel-band-good.png": (PW, PH, band_picture(good_band)),
        "pixel-band-clock.png": (PW, PH, band_picture(clock_band)),
        "pixel-band-phase.png": (PW, PH, band_picture(phase_band)),
        "distance-right.png": (VW, VH, view_picture(lambda x: VH / 2, 61, False)),
        "distance-wrong.png": (VW, VH, view_picture(lambda x: VH / 2 + 0.3 * (x - VW / 2), 61, False)),
        "centering-right.png": (VW, VH, view_picture(lambda x: VH / 2, VW / 2, True)),
        "centering-wrong.png": (VW, VH, view_picture(lambda x: VH / 2 + 18, VW / 2 - 40, True)),
    }
    for name, (width, height, pixel) in pictures.items():
        write_png(os.path.join(folder, name), width, height, pixel)


if __name__ == "__main__":
    main()
