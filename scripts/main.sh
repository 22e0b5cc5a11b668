#!/usr/bin/env bash
# The kit's main job: sets up the machine, builds everything, and makes the
# interlaced picture for the sample display from nine numbered test views
# ($ZU_BUILD/interlaced.png, default build/interlaced.png). Then, as a second
# short step, runs the example program natively and under Wine with a sample
# input (3, or the first argument).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=${ZU_BUILD:-build}

bash scripts/setup-debian.sh
bash scripts/build.sh

echo "== zuinterlace: the sample display, nine numbered test views"
"$out/native/bin/zuinterlace" --output "$out/interlaced.png"
echo

number=${1:-3}
echo "== Beispiel (native), input $number"
printf '%s\n\n' "$number" | "$out/native/bin/Beispiel"
echo
echo "== Beispiel.exe (Wine), input $number"
xvfb-run -a bash -c 'source scripts/wine-env.sh; zu_wine_start
  printf "%s\n\n" "$1" | wine "$out/win32/bin/Beispiel.exe"; wineserver -k || true' _ "$number"
