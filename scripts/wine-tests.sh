#!/usr/bin/env bash
# Runs the Windows tests under Wine; expects an X display (see test.sh).
# Extra arguments go to ctest.
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
zu_wine_start
trap 'wineserver -k || true' EXIT
ctest --test-dir "$out/win32" --output-on-failure -j "$(nproc)" "$@"
