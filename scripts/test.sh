#!/usr/bin/env bash
# Sets up the machine, builds both trees and runs every test: natively, then
# the Windows build under Wine inside a virtual X display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=${ZU_BUILD:-build}

bash scripts/setup-debian.sh
bash scripts/build.sh

ctest --test-dir "$out/native" --output-on-failure -j "$(nproc)"
xvfb-run -a -s "-screen 0 1280x1024x24" bash scripts/wine-tests.sh
bash scripts/fuzz.sh
