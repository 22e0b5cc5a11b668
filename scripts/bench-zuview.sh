#!/usr/bin/env bash
# zuview's figures on this machine (llvmpipe, all threads), in one run:
#  1. a 1080p quilt video of 9 views (3 x 3 tiles of 640 x 360) on the 24in
#     1080p sample display, decoded and shown as fast as it goes (the ratio
#     to its 30 fps is the real-time factor; the draw's share of a frame),
#     then played at its own rate (frames shown, dropped and out of order
#     over 300);
#  2. a 4K quilt video of 16 views (4 x 4 tiles of 960 x 540) on the 32in
#     2160p sample display, as fast as it goes;
#  3. the cost of an eye feed that moves the eye sideways (a new centering)
#     and one that also moves it nearer and further (a new distance), every
#     other frame: the eye's arithmetic and the draw of the frames that get a
#     new usage over those of the frames that keep it, in the same run.
# Each run also gives the decoding thread's own time a frame, beside the
# split of the frame (decode: waiting for it; upload; draw; present).
# The videos are made here with the ffmpeg program (H.264). Timings only.
# Usage: ZU_BUILD=build/<you> bash scripts/bench-zuview.sh [frames]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=${ZU_BUILD:-build}
frames=${1:-300}

cmake -S . -B "$out/native" -G Ninja >/dev/null
cmake --build "$out/native" --target zuview >/dev/null
zuview="$out/native/bin/zuview"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seconds=$(( frames / 30 + 2 ))
ffmpeg -nostdin -loglevel error -y -f lavfi -i "testsrc2=size=1920x1080:rate=30" -t "$seconds" \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p "$work/q9.mp4"
ffmpeg -nostdin -loglevel error -y -f lavfi -i "testsrc2=size=3840x2160:rate=30" -t "$seconds" \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p "$work/q16.mp4"
python3 - "$work" "$frames" <<'EOF2'
import sys
work, frames = sys.argv[1], int(sys.argv[2])
# Each position twice: frames that get a new usage and frames that keep it
# take turns, so that both are timed in the same run.
with open(work + "/sideways.txt", "w") as f:
    for i in range(frames // 2 + 1):
        f.write(("%.2f 0 700\n" % (-150 + 600.0 * i / frames)) * 2)
with open(work + "/around.txt", "w") as f:
    for i in range(frames // 2 + 1):
        f.write(("%.2f 0 %d\n" % (-150 + 600.0 * i / frames, 500 + (i * 7) % 600)) * 2)
EOF2

small="samples/displays/default-lenticular-24in-1080p.zudis"
large="samples/displays/lenticular-32in-2160p.zudis"
run() {
  xvfb-run -a -s "-screen 0 3840x2160x24" "$zuview" -q --benchmark --frames "$frames" "$@"
}
echo "== 1080p quilt video, 9 views, 24in 1080p display: as fast as it goes"
run -d "$small" --quilt 3x3 "$work/q9.mp4"
echo "== the same, played at its own frame rate"
run -d "$small" --realtime --quilt 3x3 "$work/q9.mp4"
echo "== 4K quilt video, 16 views, 32in 2160p display: as fast as it goes"
run -d "$large" --quilt 4x4 "$work/q16.mp4"
echo "== eye feed, 1080p quilt video: every other frame gets a new usage"
echo "   (the eye's arithmetic and the draw of those frames over those of the others)"
run -d "$small" --quilt 3x3 "$work/q9.mp4" --eye-feed "$work/sideways.txt"
echo "   and when the eye moves in depth too (a new distance: the mask is rebuilt)"
run -d "$small" --quilt 3x3 "$work/q9.mp4" --eye-feed "$work/around.txt"
