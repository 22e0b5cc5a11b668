#!/usr/bin/env bash
# Remakes the help pictures that are screen captures of the calibration
# window: the distance page (page-2.bmp) and the centering page after a step
# (page-4-stepped.bmp) that its test under Wine leaves in calibration-captures/
# beside the Windows test executables, without their top 44 rows of text,
# scaled to 400 pixels wide with 32 colours.
#   scripts/help-captures.sh [CAPTURE_FOLDER [OUTPUT_FOLDER]]
# The folders default to build/win32/bin/calibration-captures and help/images.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
captures=${1:-$root/build/win32/bin/calibration-captures}
out=${2:-$root/help/images}
for pair in page-2:viewer-distance-page page-4-stepped:viewer-centering-page; do
  capture="$captures/${pair%%:*}.bmp"
  if [ ! -f "$capture" ]; then
    echo "help-captures: $capture is missing: run the calibration window's test under Wine" >&2
    exit 1
  fi
  read -r width height < <(identify -format '%w %h\n' "$capture")
  convert "$capture" -crop "${width}x$((height - 44))+0+44" +repage -resize 400x -colors 32 \
    -strip "$out/${pair#*:}.png"
  echo "help-captures: $out/${pair#*:}.png"
done
