"""zusdk.interlace of nine photo-like 1920 x 1080 views for the 1080p sample
display, against zuinterlace's composite of the same views (decoding not
counted on either side), one thread and one per processor, in one run.
zusdk.interlace's time includes everything a Python caller waits for: the
view mask, the composite and the 8-bit RGB picture.

    /usr/bin/python3 bench/python_interlace.py BENCH_BUILD/bin [RUNS]
"""

import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np
from PIL import Image

bin_folder = Path(sys.argv[1]).resolve()
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 15
root = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(root / "python"))
import os  # noqa: E402

os.environ.setdefault("ZUSDK_LIBRARY_DIR", str(bin_folder))
import zusdk  # noqa: E402

display_file = root / "samples" / "displays" / "default-lenticular-24in-1080p.zudis"


def photo_like(k: int) -> np.ndarray:
    """Smooth shapes with fine grain, a little different for each view."""
    rng = np.random.default_rng(k)
    y, x = np.mgrid[0:1080, 0:1920].astype(np.float32)
    r = 128 + 100 * np.sin(x / (170 + 3 * k)) * np.cos(y / 130)
    g = 128 + 90 * np.cos((x + 20 * k) / 260)
    b = 128 + 80 * np.sin((x + y) / 310)
    grain = rng.normal(0, 6, (1080, 1920, 3))
    rgb = np.stack([r, g, b], axis=-1) + grain
    alpha = np.full((1080, 1920, 1), 255, np.float32)
    return np.clip(np.concatenate([rgb, alpha], axis=-1), 0, 255).astype(np.uint8)


views = [photo_like(k) for k in range(9)]
with tempfile.TemporaryDirectory() as folder:
    files = []
    for k, view in enumerate(views):
        files.append(str(Path(folder) / f"view{k}.png"))
        Image.fromarray(view[..., :3]).save(files[-1], compress_level=1)
    print("zusdk.interlace of nine 1920 x 1080 RGBA views against zuinterlace's composite of")
    print(f"the same views (decoding not counted), best of {runs} runs")
    print("%-8s %16s %14s %8s" % ("threads", "zuinterlace ms", "zusdk ms", "ratio"))
    with zusdk.Display(display_file) as display:
        for threads in (1, os.cpu_count()):
            tool = float(subprocess.run(
                [str(bin_folder / "zuinterlace_composite_timing"), str(display_file),
                 str(threads), str(runs), *files],
                capture_output=True, text=True, check=True).stdout)
            best = 1e30
            for _ in range(runs):
                start = time.perf_counter()
                zusdk.interlace(views, display, threads=threads)
                best = min(best, (time.perf_counter() - start) * 1e3)
            print("%-8d %16.2f %14.2f %8.2f" % (threads, tool, best, best / tool))
