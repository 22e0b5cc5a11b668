#!/usr/bin/env bash
# Sets up the machine, builds the three trees and runs every test: natively,
# then the 32-bit and the 64-bit Windows builds under Wine inside a virtual X
# display; then the three builds are checked to give the same bytes (the
# random composites' CRC sums, zuinterlace's pictures), the SDK archive is
# made and checked (scripts/package.sh), the reference documentation is built
# (failing on a warning) and the fuzz targets run briefly.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=${ZU_BUILD:-build}

bash scripts/setup-debian.sh
bash scripts/build.sh

ctest --test-dir "$out/native" --output-on-failure -j "$(nproc)"
xvfb-run -a -s "-screen 0 1600x1200x24" bash scripts/wine-tests.sh
ZU_WINE_BITS=64 xvfb-run -a -s "-screen 0 1600x1200x24" bash scripts/wine-tests.sh
bash scripts/compare-builds.sh
xvfb-run -a bash tests/package/check_package.sh
bash scripts/docs.sh
bash scripts/fuzz.sh
