#!/usr/bin/env bash
# Configures and builds the native tree ($ZU_BUILD/native) and the Windows
# trees cross-compiled with MinGW-w64: 32-bit ($ZU_BUILD/win32, the product)
# and 64-bit ($ZU_BUILD/win64). ZU_BUILD defaults to build/. Extra arguments
# go to every CMake configure step.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=${ZU_BUILD:-build}

cmake -S . -B "$out/native" -G Ninja -DZUSDK_TESTS=ON "$@" >/dev/null
cmake --build "$out/native"
cmake -S . -B "$out/win32" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DZUSDK_TESTS=ON "$@" >/dev/null
cmake --build "$out/win32"
cmake -S . -B "$out/win64" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake \
  -DZUSDK_TESTS=ON "$@" >/dev/null
cmake --build "$out/win64"
