#!/usr/bin/env bash
# Runs the Windows tests under Wine; expects an X display (see test.sh).
# ZU_WINE_BITS=64 runs the 64-bit tree under 64-bit Wine. Extra arguments go
# to ctest.
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
zu_wine_start
trap 'wineserver -k || true' EXIT
ctest --test-dir "$tree" --output-on-failure -j "$(nproc)" "$@"
