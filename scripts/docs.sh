#!/usr/bin/env bash
# Builds the reference documentation of the public header with Doxygen into
# $ZU_BUILD/docs/html (ZU_BUILD defaults to build/); fails on any warning.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=${ZU_BUILD:-build}
case "$out" in /*) ;; *) out="$root/$out" ;; esac
rm -rf "$out/docs"
mkdir -p "$out/docs"
ZU_DOCS_OUTPUT="$out/docs" doxygen docs/Doxyfile
echo "docs: $out/docs/html/index.html"
