#!/usr/bin/env python3
"""Draws docs/images/concepts-windows.png, the reference documentation's
picture of windows and phases: the sub-pixels of one row, the phase each
takes under the slanted optical layer, and the windows of five views over one
period of phase. Needs ImageMagick and the DejaVu fonts."""
import os
import subprocess

W, H = 660, 280
SUBPIXEL = ["#d04040", "#40a040", "#4060d0"]
VIEWS = ["#f4c542", "#8fd14f", "#4fc1d1", "#9b7fe0", "#e07fb5"]
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = os.path.join(root, "docs", "images", "concepts-windows.png")
    d = ["font-size 13", "stroke-width 1"]

    def text(x, y, s):
        d.append("stroke none fill black text %d,%d '%s'" % (x, y, s.replace("'", "\\'")))

    x0, y0, sw, sh = 40, 34, 36, 40
    text(x0, y0 - 10, "one row of sub-pixels (each pixel red, green, blue)")
    for i in range(15):
        d.append("stroke #333333 fill %s rectangle %d,%d %d,%d"
                 % (SUBPIXEL[i % 3], x0 + i * sw, y0, x0 + (i + 1) * sw, y0 + sh))
    ax, ay, aw, n = 40, 176, 560, len(VIEWS)
    for k in range(n):
        left = ax + k * aw / n
        d.append("stroke #333333 fill %s rectangle %.1f,%d %.1f,%d"
                 % (VIEWS[k], left, ay, left + aw / n, ay + 28))
        text(left + aw / n / 2 - 22, ay + 19, "view %d" % (k + 1))
    # Each sub-pixel's phase advances by a fixed step along the row and wraps.
    step = 0.37
    for i in range(15):
        phase = (0.05 + i * step) % 1.0
        sx, px = x0 + i * sw + sw / 2, ax + phase * aw
        d.append("stroke #555555 fill none line %.1f,%d %.1f,%d" % (sx, y0 + sh, px, ay))
        d.append("stroke none fill #222222 circle %.1f,%d %.1f,%d" % (px, ay, px + 2.5, ay))
    text(ax - 10, ay + 94, "each sub-pixel's phase under the slanted optical layer decides the view it shows")
    text(ax - 10, ay + 48, "phase 0")
    text(ax + aw - 150, ay + 48, "1 = 0 of the next period")
    text(ax - 10, ay + 72, "view k of n owns the window (k - 1)/n to k/n; higher phase is seen from further right")
    subprocess.run(["convert", "-size", "%dx%d" % (W, H), "xc:white", "-font", FONT,
                    "-draw", "\n".join(d), "-strip", out], check=True)
    print(out)


if __name__ == "__main__":
    main()
