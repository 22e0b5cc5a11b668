#!/usr/bin/env python3
"""Crosstalk of every sample display, default and sharp, as zusim measures it
exactly from one-lit pictures (ideal lens, point eye).

For each display and mode the one-lit pictures are made with zuinterlace
(view K white, the others black), then zusim reports the share of light each
view gives an eye: at the centre of every view's zone, at 64 eyes evenly
across one zone, and at the zone centres with a lens blur of 0.5 views.
Crosstalk is the light that does not come from the eye's own view (the view
whose zone it is in). Brightness is the light an eye receives from all views
lit together, as a fraction of full white; its ripple over the 64 eyes is
(max - min) / mean.

Usage: scripts/crosstalk.py [BUILD_BIN] [DISPLAY.zudis ...]
BUILD_BIN defaults to $ZU_BUILD/native/bin (build/native/bin).
"""
import glob
import json
import os
import re
import subprocess
import sys
import tempfile

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
args = sys.argv[1:]
bin_dir = (args.pop(0) if args and os.path.isdir(args[0])
           else os.path.join(os.environ.get("ZU_BUILD", os.path.join(root, "build")),
                             "native", "bin"))
displays = args or sorted(glob.glob(os.path.join(root, "samples", "displays", "*.zudis")))
zuinterlace = os.path.join(bin_dir, "zuinterlace")
zusim = os.path.join(bin_dir, "zusim")
MODES = ["default", "sharp", "sharp=snap"]
EYES = 64


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def view_count(display):
    """The view count the display type is made for: the whole number of
    views nearest to its hint B scale's inverse (16 for 1/16), 9 when none
    is given."""
    out = run(zuinterlace, "-d", display, "--test-views", "numbers", "-o", os.devnull)
    a = float(re.search(r"hint A: ([0-9.]+)", out).group(1))
    b = float(re.search(r"hint B: ([0-9.]+)", out).group(1))
    return max(2, round(a / b)) if b > 0 else 9


def crosstalk(report, views, own_of):
    values = []
    for eye in report["eyes"]:
        own = own_of(eye)
        values.append(1 - eye["shares"][own])
    return sum(values) / len(values)


def measure(display, mode, work):
    views = view_count(display)
    options = [] if mode == "default" else ["--" + mode]
    lit = []
    centering = None
    for k in range(1, views + 1):
        path = os.path.join(work, "lit%03d.png" % k)
        out = run(zuinterlace, "-d", display, "-n", str(views), *options,
                  "--test-views", "one-lit", str(k), "-o", path)
        centering = (re.search(r"centering now ([0-9.]+)", out) or
                     re.search(r"centering: ([0-9.]+) of a period", out)).group(1)
        lit.append(path)
    base = [zusim, "-d", display, lit[0], "--json", "--report", "--centering", centering,
            "--views", str(views), "--one-lit", *lit]
    centres = []
    for k in range(1, views + 1):
        centres += ["--eye-view", str(k)]
    at_centres = json.loads(run(*base, *centres))
    blurred = json.loads(run(*base, *centres, "--blur", "0.5"))
    swept = json.loads(run(*base, "--sweep", str(EYES)))
    zone = swept["zone_period_mm"]

    def centre_own(report):
        order = iter(range(views))
        return lambda eye: next(order)

    def swept_own(eye):
        return min(views - 1, int((eye["x_mm"] / zone + 0.5) * views))

    light = [eye["brightness"] for eye in swept["eyes"]]
    mean_light = sum(light) / len(light)
    return {
        "views": views,
        "centres": crosstalk(at_centres, views, centre_own(at_centres)),
        "sweep": crosstalk(swept, views, swept_own),
        "blur": crosstalk(blurred, views, centre_own(blurred)),
        "brightness": mean_light,
        "ripple": (max(light) - min(light)) / mean_light,
        "centering": centering,
    }


print("| display | views | mode | centering | zone centres | %d eyes across a zone | "
      "blur 0.5 | brightness | ripple |" % EYES)
print("|---|---|---|---|---|---|---|---|---|")
for display in displays:
    for mode in MODES:
        with tempfile.TemporaryDirectory() as work:
            m = measure(display, mode, work)
        print("| %s | %d | %s | %s | %.1f%% | %.1f%% | %.1f%% | %.3f | %.2f%% |" % (
            os.path.splitext(os.path.basename(display))[0], m["views"], mode, m["centering"],
            100 * m["centres"], 100 * m["sweep"], 100 * m["blur"], m["brightness"],
            100 * m["ripple"]))
        sys.stdout.flush()
