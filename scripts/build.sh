#!/usr/bin/env bash
# Configures and builds the native tree ($ZU_BUILD/native) and the Windows
# tree cross-compiled with MinGW-w64 ($ZU_BUILD/win32). ZU_BUILD defaults to
# build/. Extra arguments go to both CMake configure steps.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=${ZU_BUILD:-build}

cmake -S . -B "$out/native" -G Ninja -DZUSDK_TESTS=ON "$@" >/dev/null
cmake --build "$out/native"
cmake -S . -B "$out/win32" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DZUSDK_TESTS=ON "$@" >/dev/null
cmake --build "$out/win32"
