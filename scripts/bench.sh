#!/usr/bin/env bash
# Rasterizer benchmarks. Builds $ZU_BUILD/bench (native) and
# $ZU_BUILD/win32bench (MinGW-w64) with ZUSDK_BENCH=ON, then
#  1. runs the Google Benchmark comparison of ZuRastQuad with pixman and
#     prints throughputs and ratios (ZuRastQuad / pixman; for the plain copy
#     also the time of ZuRastQuad over that of a memcpy of the destination);
#  2. times the interlacing tool's composite on the sample displays' real
#     masks beside pixman and a streaming floor, and prints the ratios; then
#     the whole 9-view job of zuinterlace (best of three runs, one thread and
#     one per processor) against the time pixman's best route needs for the
#     nine composites alone, and zuinterlace's composite for every sample
#     display and mask variant;
#  3. measures where the interlacing composite puts each view of the 4K
#     16-view sample display at 600 mm against a ray model of the optics
#     (phase error and the share of sub-pixels showing the model's view),
#     through libZuSdk.so and, at the end, through ZuSdk.dll under Wine;
#  4. times ZuRastQuad through libZuSdk.so and through ZuSdk.dll under Wine;
#  5. times the view-mask fill (the one this processor gets) beside a memset
#     of the same buffer;
#  6. times the GPU interlacer (ZuGlDraw on llvmpipe through EGL) beside a
#     nearest-view shader and the threaded CPU composite of the same views,
#     at 1080p/9, 4K/16 and 1080p/64 views, and prints the ratios;
#  7. times the multi-view composite (ZuRastViews, one thread) beside one
#     ZuRastQuad call per view and the memory-bandwidth floor (every view
#     read once, the picture written once), from 4 to 64 views as large as
#     the picture, and for a quilt's smaller tiles scaled up;
#  8. times the real job: deterministic photo-like PNG views (nine 1080p and
#     sixteen 4K files, and each set as one quilt) interlaced by zuinterlace
#     for the matching sample display, per phase, one thread and one per
#     processor, beside the decoding alone of the same files by the same
#     decoder and threads (repeated in one process, and in fresh processes).
# Timings only: nothing here passes or fails on a figure.
# Usage: ZU_BUILD=build/<you> bash scripts/bench.sh [seconds per case]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=${ZU_BUILD:-build}
seconds=${1:-0.5}

cmake -S . -B "$out/bench" -G Ninja -DZUSDK_TESTS=OFF -DZUSDK_BENCH=ON >/dev/null
cmake --build "$out/bench" --target zusdk_rast_bench zusdk_main_job_bench rast_dll_timing \
  zuinterlace view_accuracy mask_fill_bench gl_interlace_bench zusdk_views_bench photo_views \
  decode_bench \
  >/dev/null
# The toolchain is given only to a new tree; CMake keeps it afterwards.
toolchain=()
if [ ! -f "$out/win32bench/CMakeCache.txt" ]; then
  toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake)
fi
cmake -S . -B "$out/win32bench" -G Ninja "${toolchain[@]}" \
  -DZUSDK_TESTS=OFF -DZUSDK_BENCH=ON >/dev/null
cmake --build "$out/win32bench" --target rast_dll_timing view_accuracy >/dev/null

json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$out/bench/bin/zusdk_rast_bench" --benchmark_min_time="$seconds" \
  --benchmark_out="$json" --benchmark_out_format=json >/dev/null
python3 - "$json" <<'EOF'
import json, sys
sizes = {"0": "1920x1080", "1": "3840x2160"}
rate = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    parts = b["name"].split("/")
    if len(parts) == 2:
        parts = [parts[0], "", parts[1]]
    if len(parts) == 3 and "items_per_second" in b:
        rate[(parts[0], parts[1], parts[2])] = b["items_per_second"] / 1e6
cases = sorted({c for (f, c, a) in rate if f == "ZuCase" and not c.endswith("_reference")})
print("ZuRastQuad (chosen variant and scalar reference) against pixman, Mpixel/s;")
print("pixman: one composite, and its fastest route (pre-tiled pattern, two passes")
print("for a scaled source); the ratio is to the faster of the two")
print("%-10s %-16s %9s %9s %9s %9s %9s %13s" % ("size", "composite", "ZuSdk", "reference",
      "pixman", "best", "Zu/pixman", "time/memcpy"))
for arg, size in sizes.items():
    for c in cases:
        zu = rate.get(("ZuCase", c, arg))
        ref = rate.get(("ZuCase", c + "_reference", arg))
        one = rate.get(("PixmanCase", c, arg))
        best = rate.get(("PixmanBestCase", c, arg))
        px = max(v for v in (one, best, 0) if v is not None)
        mc = rate.get(("Memcpy", "", arg))
        if zu is None:
            continue
        ratio = "%9.2f" % (zu / px) if px else "%9s" % "-"
        vsmem = "%13.2f" % (mc / zu) if (mc and c.startswith("d")) else "%13s" % ""
        print("%-10s %-16s %9.1f %9s %9s %9s %s %s" % (size, c, zu,
              "%.1f" % ref if ref else "-", "%.1f" % one if one else "-",
              "%.1f" % best if best else "-", ratio, vsmem))
EOF
echo
"$out/bench/bin/zusdk_main_job_bench" --benchmark_min_time="$seconds" \
  --benchmark_out="$json" --benchmark_out_format=json >/dev/null
png=$(mktemp --suffix=.png)
trap 'rm -f "$json" "$png"' EXIT
# Seconds of the whole job, the best of three runs.
job_seconds() {
  python3 - "$@" <<'EOF'
import subprocess, sys, time
best = None
for _ in range(3):
    t = time.perf_counter()
    subprocess.run(sys.argv[1:], check=True)
    t = time.perf_counter() - t
    best = t if best is None else min(best, t)
print("%.4f" % best)
EOF
}
one_thread=$(job_seconds "$out/bench/bin/zuinterlace" -q --threads 1 -o "$png")
all_threads=$(job_seconds "$out/bench/bin/zuinterlace" -q -o "$png")
python3 - "$json" "$one_thread" "$all_threads" <<'EOF'
import json, sys
rate = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if "items_per_second" in b:
        rate[b["name"]] = b["items_per_second"] / 1e6
print("The interlacing composite (32-bit view times the real mask, added into")
print("16-bit channels), Mpixel/s; pixman into 8 bits, best: its mask pre-tiled;")
print("the floor streams the same bytes without a mask; threaded: bands of 16 rows")
print("taken in turn by one thread per processor")
print("%-10s %9s %9s %9s %9s %9s %9s %10s %9s %9s" % ("size", "ZuSdk", "reference", "threaded",
      "pixman", "best", "floor", "Zu/pixman", "Zu/floor", "thr/floor"))
for arg, size in (("0", "1920x1080"), ("1", "3840x2160")):
    zu = rate.get("MainJobZu/chosen/" + arg)
    one = rate.get("MainJobPixman/" + arg, 0)
    best = rate.get("MainJobPixmanBest/" + arg, 0)
    floor = rate.get("MainJobFloor/" + arg)
    threaded = rate.get("MainJobZuThreads/" + arg + "/real_time", 0)
    if not zu or not floor or not max(one, best):
        continue
    print("%-10s %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %10.2f %9.3f %9.3f" % (size, zu,
          rate.get("MainJobZu/reference/" + arg, 0), threaded, one, best, floor,
          zu / max(one, best), zu / floor, threaded / floor))
best = rate.get("MainJobPixmanBest/0", 0)
if best:
    nine = 9 * 1920 * 1080 / (best * 1e6)
    print()
    print("The whole 9-view 1080p job of zuinterlace (views made, composited, PNG")
    print("written) against pixman's best route for the nine composites alone:")
    for name, seconds in (("one thread", float(sys.argv[2])), ("all threads", float(sys.argv[3]))):
        print("  %-12s %7.3f s   pixman %7.3f s   ratio %5.2f" % (name, seconds, nine,
              seconds / nine))
EOF
echo
# The composite of zuinterlace for every sample display and mask variant,
# one thread: masks of other sizes and layouts take other loops.
python3 - "$out/bench/bin/zuinterlace" "$png" samples/displays/*.zudis <<'EOF2'
import re, subprocess, sys
tool, png, displays = sys.argv[1], sys.argv[2], sys.argv[3:]
print("zuinterlace's composite per sample display and mask variant, one thread")
print("(best of three runs), Mpixel/s of views composited")
print("%-36s %8s %-34s %9s %9s" % ("display", "variant", "view mask", "ms", "Mpixel/s"))
for d in displays:
    for v in range(4):
        best, mask, pixels = None, "?", 0
        for _ in range(3):
            r = subprocess.run([tool, "-d", d, "--variant", str(v), "--threads", "1", "-o", png],
                               capture_output=True, text=True, check=True).stdout
            mask = re.search(r"view mask: (\S+ x \S+) texels, ([^(]*)", r)
            mask = "%s %s" % (mask.group(1), mask.group(2).strip()) if mask else "?"
            size = re.search(r"\((\d+) x (\d+) pixels, (\d+) views", r)
            pixels = int(size.group(1)) * int(size.group(2)) * int(size.group(3))
            ms = int(re.search(r"composited in (\d+) ms", r).group(1))
            best = ms if best is None else min(best, ms)
        print("%-36s %8d %-34s %9d %9.0f" % (d.split("/")[-1], v, mask, best,
                                             pixels / max(best, 1) / 1e3))
EOF2
echo
"$out/bench/bin/view_accuracy"
echo
"$out/bench/bin/rast_dll_timing" "$seconds"
echo
source "$root/scripts/wine-env.sh"
zu_wine_prefix
(cd "$out/win32bench/bin" && wine rast_dll_timing.exe "$seconds" </dev/null | tr -d '\r')
echo
echo "The same accuracy measurement through the 32-bit DLL:"
(cd "$out/win32bench/bin" && wine view_accuracy.exe </dev/null | tr -d '\r')
wineserver -k || true
echo
"$out/bench/bin/mask_fill_bench" --benchmark_filter='^MaskFill/' --benchmark_min_time="$seconds" \
  --benchmark_out="$json" --benchmark_out_format=json >/dev/null
python3 - "$json" <<'EOF'
import json, sys
print("The view-mask fill this processor gets, against a memset of the same buffer")
print("%-22s %12s %14s" % ("mask", "Gtexel/s", "time/memset"))
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    print("%-22s %12.2f %14.2f" % (b["name"].split("/", 1)[1], b["texels_per_second"] / 1e9,
                                   b["memset_ratio"]))
EOF
echo
"$out/bench/bin/gl_interlace_bench" "$seconds"
echo
"$out/bench/bin/zusdk_views_bench" --benchmark_min_time="$seconds" \
  --benchmark_out="$json" --benchmark_out_format=json >/dev/null
python3 - "$json" <<'EOF'
import json, sys
ms = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    parts = b["name"].split("/")
    key = (parts[0] + ("/" + parts[1] if parts[0] in ("Views", "ViewsQuads") else ""),) + \
        tuple(parts[-3:])
    ms[key] = b["real_time"]
print("The multi-view composite, one thread, ms for the whole picture: ZuRastViews,")
print("one ZuRastQuad call per view, and the floor (each view read once straight")
print("through, the picture written once), also as measured before (the views")
print("summed per pixel, all at once); views as large as the picture or 1/f of its")
print("width and height (a quilt's tiles, scaled up); ns per output pixel")
print("%-10s %6s %3s %9s %9s %8s %8s %9s %11s %9s" % ("size", "views", "f", "ZuViews",
      "quads", "floor", "summed", "ns/pixel", "floor/views", "reference"))
cases = sorted({k[1:] for k in ms if k[0] == "Views/chosen"},
               key=lambda c: (int(c[2]) > 1, int(c[0]), int(c[1]), int(c[2])))
for d, n, f in cases:
    size = "1920x1080" if d == "0" else "3840x2160"
    pixels = 1920 * 1080 if d == "0" else 3840 * 2160
    zu = ms[("Views/chosen", d, n, f)]
    quads = ms.get(("ViewsQuads/chosen", d, n, f), 0)
    floor, summed = ms.get(("ViewsFloor", d, n, f), 0), ms.get(("ViewsSumFloor", d, n, f), 0)
    ref = ms.get(("Views/reference", d, n, f))
    print("%-10s %6s %3s %9.1f %9.1f %8.1f %8.1f %9.2f %11.2f %9s" % (size, n, f, zu, quads,
          floor, summed, zu * 1e6 / pixels, floor / zu if zu else 0,
          "%.1f" % ref if ref else "-"))
print("The same at the SSE2 level (the 32-bit library's), ms: ZuRastViews, quads")
for d, n, f in cases:
    sse2 = ms.get(("Views/sse2", d, n, f))
    if sse2 is not None:
        print("%-10s %6s %3s %9.1f %9.1f" % ("1920x1080" if d == "0" else "3840x2160", n, f,
              sse2, ms.get(("ViewsQuads/sse2", d, n, f), 0)))
EOF
echo
views=$(mktemp -d)
trap 'rm -f "$json" "$png"; rm -rf "$views"' EXIT
"$out/bench/bin/photo_views" 1920 1080 9 "$views/hd"
"$out/bench/bin/photo_views" 1920 1080 9 "$views/hd-quilt.png" --quilt 3 3
"$out/bench/bin/photo_views" 3840 2160 16 "$views/uhd"
"$out/bench/bin/photo_views" 3840 2160 16 "$views/uhd-quilt.png" --quilt 4 4
python3 - "$out/bench/bin" "$views" "$(nproc)" <<'EOF'
import glob, re, subprocess, sys, time
bin, views, cores = sys.argv[1], sys.argv[2], sys.argv[3]
jobs = (("1080p, 9 views", "default-lenticular-24in-1080p.zudis", "hd", "3x3"),
        ("4K, 16 views", "lenticular-32in-2160p.zudis", "uhd", "4x4"))
print("The real job: photo-like PNG views into the matching sample display (best of")
print("three runs), ms: whole run, its phases as zuinterlace reports them, the")
print("decoding alone of the same files (same decoder and threads; best of three in")
print("one process, and best of three fresh processes as the tool runs), and the")
print("ratios")
print("%-16s %-6s %7s %8s %8s %9s %8s %11s %9s %7s %9s" % ("job", "form", "threads", "wall",
      "decode", "composite", "encode", "decode-only", "wall/dec", "fresh", "wall/fresh"))
for name, display, prefix, grid in jobs:
    files = sorted(glob.glob("%s/%s[0-9]*.png" % (views, prefix)))
    quilt = "%s/%s-quilt.png" % (views, prefix)
    for form, args, decoded in (("files", files, files),
                                ("quilt", ["--quilt", grid, quilt], [quilt])):
        for threads in ("1", cores):
            best = None
            for _ in range(3):
                t = time.perf_counter()
                r = subprocess.run([bin + "/zuinterlace", "-d", "samples/displays/" + display,
                                    "--threads", threads, "-o", views + "/out.png"] + args,
                                   capture_output=True, text=True, check=True).stdout
                t = (time.perf_counter() - t) * 1e3
                m = re.search(r"read or made in (\d+) ms, composited in (\d+) ms .* written in (\d+) ms", r)
                if best is None or t < best[0]:
                    best = (t, m.group(1), m.group(2), m.group(3))
            dec = float(subprocess.run([bin + "/decode_bench", threads] + decoded,
                                       capture_output=True, text=True, check=True).stdout)
            fresh = min(float(subprocess.run([bin + "/decode_bench", "--once", threads] + decoded,
                                             capture_output=True, text=True,
                                             check=True).stdout) for _ in range(3))
            print("%-16s %-6s %7s %8.0f %8s %9s %8s %11.0f %9.2f %7.0f %9.2f" % (name, form,
                  threads, best[0], best[1], best[2], best[3], dec, best[0] / dec, fresh,
                  best[0] / fresh))
EOF
