#!/usr/bin/env bash
# Makes the SDK archive with scripts/package.sh and checks it as a user gets
# it: the archive holds exactly the expected files, its binaries carry no
# debug sections while the debug archive holds a debug file for each, and
# the unpacked SDK, moved to a folder of its own, builds and runs the first
# host example for Linux (CMake package and pkg-config) and for both Windows
# platforms (pkg-config and the MinGW compilers, run under Wine, which needs
# an X display: run inside xvfb-run), and its Python package installs with
# pip and runs its example. Every failed check is listed; the
# script fails when any did.
#   tests/package/check_package.sh [WORK_FOLDER]   (default $ZU_BUILD/package-check)
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${ZU_BUILD:-$root/build}
case "$out" in /*) ;; *) out="$root/$out" ;; esac
work=${1:-$out/package-check}

passed=0 failed=0
check() {  # check DESCRIPTION COMMAND...: passes when the command succeeds
  local what=$1; shift
  if "$@" >"$work/last.log" 2>&1; then
    passed=$((passed + 1)); echo "ok: $what"
  else
    failed=$((failed + 1)); echo "FAILED: $what"; sed 's/^/  | /' "$work/last.log"
  fi
}

rm -rf "$work"
mkdir -p "$work"
if ! bash "$root/scripts/package.sh" "$work" >"$work/package.log" 2>&1; then
  tail -n 40 "$work/package.log"
  echo "FAILED: scripts/package.sh"
  exit 1
fi
version=$(sed -n 's/^project(ZuSdk VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
name="ZuSdk-$version"
archive="$work/$name.tar.gz"
debug_archive="$work/$name-debug.tar.gz"

# ---- The listing -------------------------------------------------------------
# Every tool of the source tree ships, and Beispiel.
programs=(Beispiel)
for tool in "$root"/tools/*/main.cpp; do programs+=("$(basename "$(dirname "$tool")")"); done
# The configuration dialog's host, on Windows only (natively there is no dialog).
windows_programs=(zuconfig)
expected=(README.md GETTING-STARTED.md ZuSdkConfig.cmake ZuSdkConfigVersion.cmake include/ZuSdk.h
  examples/first_host.c examples/gl_host.c examples/CMakeLists.txt share/doc/ZuSdk/html/index.html
  lib/linux/libZuSdk.so lib/linux/libZuSdk.so.1 "lib/linux/libZuSdk.so.$version")
for program in "${programs[@]}"; do expected+=("bin/linux/$program"); done
# The Python package and its native piece.
expected+=(lib/linux/libzutools.so python/setup.py python/README.md)
for file in "$root"/python/zusdk/*.py "$root"/python/zusdk/py.typed; do
  expected+=("python/zusdk/$(basename "$file")")
done
for sample in "$root"/samples/displays/*; do
  expected+=("share/ZuSdk/displays/$(basename "$sample")")
done
for platform in linux win32 win64; do
  expected+=("lib/$platform/pkgconfig/ZuSdk.pc"
    "lib/$platform/cmake/ZuSdk/ZuSdkConfig.cmake"
    "lib/$platform/cmake/ZuSdk/ZuSdkConfigVersion.cmake"
    "lib/$platform/cmake/ZuSdk/ZuSdkTargets.cmake"
    "lib/$platform/cmake/ZuSdk/ZuSdkTargets-relwithdebinfo.cmake")
done
for platform in win32 win64; do
  expected+=("lib/$platform/libZuSdk.dll.a" "lib/$platform/ZuSdk.lib" "lib/$platform/ZuSdk.def"
    "bin/$platform/ZuSdk.dll")
  for program in "${programs[@]}" "${windows_programs[@]}"; do
    expected+=("bin/$platform/$program.exe")
  done
  # The help file goes beside the DLL once the sources to make it exist.
  if [ -d "$root/help" ]; then expected+=("bin/$platform/ZuSdk.chm"); fi
done
printf '%s\n' "${expected[@]}" | sort >"$work/expected.list"
# Files and links only; the documentation's own pages beyond index.html are
# Doxygen's business.
tar -tzf "$archive" | grep -v '/$' | sed "s|^$name/||" >"$work/archive.list"
grep -v '^share/doc/ZuSdk/html/' "$work/archive.list" >"$work/actual.list"
grep -x share/doc/ZuSdk/html/index.html "$work/archive.list" >>"$work/actual.list"
sort -o "$work/actual.list" "$work/actual.list"
check "the archive holds exactly the SDK's files under $name/" \
  diff -u "$work/expected.list" "$work/actual.list"

binaries=("lib/linux/libZuSdk.so.$version" lib/linux/libzutools.so bin/win32/ZuSdk.dll
  bin/win64/ZuSdk.dll)
for program in "${programs[@]}"; do
  binaries+=("bin/linux/$program" "bin/win32/$program.exe" "bin/win64/$program.exe")
done
for program in "${windows_programs[@]}"; do
  binaries+=("bin/win32/$program.exe" "bin/win64/$program.exe")
done
debug_expected=()
for binary in "${binaries[@]}"; do
  debug_expected+=("$(dirname "$binary")/.debug/$(basename "$binary").debug")
done
printf '%s\n' "${debug_expected[@]}" | sort >"$work/debug-expected.list"
tar -tzf "$debug_archive" | grep -v '/$' | sed "s|^$name/||" | sort >"$work/debug-actual.list"
check "the debug archive holds one debug file per binary" \
  diff -u "$work/debug-expected.list" "$work/debug-actual.list"

# ---- The unpacked SDK, moved away from where it was made ----------------------
mkdir -p "$work/unpacked"
tar -C "$work/unpacked" -xzf "$archive"
sdk="$work/unpacked/$name"
sample="$sdk/share/ZuSdk/displays/default-lenticular-24in-1080p.zudis"
no_debug_sections() {
  local binary sections
  for binary in "${binaries[@]}"; do
    sections=$(objdump -h "$sdk/$binary") || { echo "objdump cannot read $binary"; return 1; }
    if grep -q '\.debug_' <<<"$sections"; then echo "$binary has debug sections"; return 1; fi
  done
}
check "the archive's binaries carry no debug sections" no_debug_sections
readme_for_the_archive() {  # it names no folder of the source tree
  ! grep -nE 'build/native|scripts/|bash scripts' "$sdk/README.md" "$sdk/GETTING-STARTED.md"
}
check "the archive's README and GETTING-STARTED name only what the archive holds" \
  readme_for_the_archive

example_output_ok() {  # the example's output for the sample display
  grep -q '^display: Lenticular 24in 1080p' "$1" && grep -q '^composited 240 x 60 pixels' "$1"
}
linux_cmake() {
  cmake -S "$sdk/examples" -B "$work/linux-cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$sdk" && cmake --build "$work/linux-cmake" &&
    "$work/linux-cmake/first_host" "$sample" >"$work/linux-cmake.out" &&
    example_output_ok "$work/linux-cmake.out"
}
check "Linux: the example builds with the CMake package found from the SDK's root and runs" linux_cmake
linux_gl_host() {  # the GPU example, drawing without a window system
  "$work/linux-cmake/gl_host" "$sample" --frames 2 --shot "$work/gl_host.ppm" >"$work/gl_host.out" &&
    grep -q '^2 frames interlaced' "$work/gl_host.out" && test -s "$work/gl_host.ppm"
}
check "Linux: the GPU example builds with the CMake package and interlaces" linux_gl_host
linux_pkg_config() {
  # shellcheck disable=SC2046
  cc -std=c89 -Wall -Werror "$sdk/examples/first_host.c" \
    $(PKG_CONFIG_LIBDIR="$sdk/lib/linux/pkgconfig" pkg-config --cflags --libs ZuSdk) \
    -o "$work/first_host" &&
    LD_LIBRARY_PATH="$sdk/lib/linux" "$work/first_host" "$sample" >"$work/linux-pc.out" &&
    example_output_ok "$work/linux-pc.out"
}
check "Linux: the example builds with pkg-config and runs" linux_pkg_config
check "Linux: zuinterlace finds its library and the sample display" \
  "$sdk/bin/linux/zuinterlace" -q -o "$work/interlaced.png"
python_package() {
  # pip without an index into a fresh venv that sees the system's numpy and
  # Pillow; the README's example then runs on the SDK's own libraries.
  rm -rf "$work/venv" "$work/python-example" &&
    /usr/bin/python3 -m venv --system-site-packages "$work/venv" &&
    (cd "$sdk" && "$work/venv/bin/pip" install --no-index ./python) &&
    mkdir -p "$work/python-example/samples" &&
    ln -s "$sdk/share/ZuSdk/displays" "$work/python-example/samples/displays" &&
    sed -n '/^```python/,/^```/p' "$sdk/python/README.md" | sed '1d;$d' \
      >"$work/python-example/example.py" &&
    (cd "$work/python-example" && env -u ZUSDK_LIBRARY_DIR -u ZU_BUILD \
      "$work/venv/bin/python" example.py) &&
    [ -s "$work/python-example/interlaced.png" ]
}
check "Linux: the Python package installs with pip and runs its example" python_package

windows_example() {  # windows_example BITS COMPILER
  local bits=$1 compiler=$2 platform=win$1 exe="$work/first_host$1.exe"
  # shellcheck disable=SC2046
  "$compiler" -std=c89 -Wall -Werror "$sdk/examples/first_host.c" \
    $(PKG_CONFIG_LIBDIR="$sdk/lib/$platform/pkgconfig" pkg-config --cflags --libs ZuSdk) \
    -o "$exe" || return 1
  (
    export ZU_WINE_BITS=$bits
    # shellcheck source=/dev/null
    source "$root/scripts/wine-env.sh"
    zu_wine_prefix
    WINEPATH="$(winepath -w "$sdk/bin/$platform")" wine "$exe" "$(winepath -w "$sample")" \
      </dev/null >"$work/$platform.out" 2>&1
    status=$?
    wineserver -k || true
    exit $status
  ) && example_output_ok "$work/$platform.out"
}
check "32-bit Windows: the example builds with pkg-config and runs under Wine" \
  windows_example 32 i686-w64-mingw32-gcc
check "64-bit Windows: the example builds with pkg-config and runs under 64-bit Wine" \
  windows_example 64 x86_64-w64-mingw32-gcc

echo "package: $passed passed, $failed failed"
[ $failed = 0 ]
