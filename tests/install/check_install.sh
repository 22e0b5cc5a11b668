#!/usr/bin/env bash
# Installs a built tree into a scratch prefix and uses the result as a host
# developer would; see CMakeLists.txt beside it for the arguments. Every check
# that fails is listed; the script fails when any did.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

windows=0 wine="" toolchain="" objdump="" readelf="" pe_format="" config=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift ;;
    --source) source=$2; shift ;;
    --work) work=$2; shift ;;
    --config) config=$2; shift ;;
    --cc) cc=$2; shift ;;
    --pkg-config) pkgconfig=$2; shift ;;
    --generator) generator=$2; shift ;;
    --windows) windows=1 ;;
    --wine) wine=$2; shift ;;
    --toolchain) toolchain=$2; shift ;;
    --objdump) objdump=$2; shift ;;
    --readelf) readelf=$2; shift ;;
    --pe-format) pe_format=$2; shift ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done

passed=0 failed=0
pass() { passed=$((passed + 1)); echo "ok: $*"; }
fail() { failed=$((failed + 1)); echo "FAILED: $*"; }
check() {  # check DESCRIPTION COMMAND...: passes when the command succeeds
  local what=$1; shift
  if "$@" >"$work/last.log" 2>&1; then pass "$what"; else fail "$what"; sed 's/^/  | /' "$work/last.log"; fi
}

refused() { ! "$@"; }

rm -rf "$work"
mkdir -p "$work"
prefix="$work/prefix"
sample="$prefix/share/ZuSdk/displays/default-lenticular-24in-1080p.zudis"
if [ $windows = 1 ]; then exe=.exe; else exe=""; fi
cmake_target_args=()
if [ -n "$toolchain" ]; then cmake_target_args+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain"); fi

# Runs a built program as a user of this platform does: a Windows one under
# Wine with the SDK's bin/ on its search path, a native one as it is.
run() {
  if [ $windows = 1 ]; then
    WINEPATH="$(winepath -w "$prefix/bin" 2>/dev/null)" "$wine" "$@" </dev/null
  else
    "$@" </dev/null
  fi
}
# The example's output for the sample display, and its exit status.
example_runs() {
  local output
  output=$(run "$1" "$sample" 2>&1) || { echo "$output"; return 1; }
  echo "$output"
  grep -q '^display: Lenticular 24in 1080p' <<<"$output" &&
    grep -q '^view mask: 256 x 1 texels' <<<"$output" &&
    grep -q '^composited 240 x 60 pixels' <<<"$output" &&
    grep -q 'code 0x40000000' <<<"$output"
}

# ---- The installed files -----------------------------------------------------
check "cmake --install" cmake --install "$build" --prefix "$prefix" --config "$config"
files=(include/ZuSdk.h lib/cmake/ZuSdk/ZuSdkConfig.cmake
  lib/cmake/ZuSdk/ZuSdkConfigVersion.cmake lib/pkgconfig/ZuSdk.pc
  share/ZuSdk/displays/default-lenticular-24in-1080p.zudis
  bin/zudis$exe bin/zuinterlace$exe bin/Beispiel$exe)
if [ $windows = 1 ]; then
  files+=(bin/ZuSdk.dll lib/libZuSdk.dll.a lib/ZuSdk.lib lib/ZuSdk.def)
else
  files+=(lib/libZuSdk.so.1.4.9.3)
fi
for file in "${files[@]}"; do check "installed $file" test -f "$prefix/$file"; done

# A stripped binary whose debug link names a debug file with the same CRC.
debug_link_matches() {
  local binary=$1 debug
  debug="$(dirname "$binary")/.debug/$(basename "$binary").debug"
  python3 - "$binary" "$debug" <<'PY'
import struct, subprocess, sys, tempfile, zlib, os
binary, debug = sys.argv[1:]
with tempfile.TemporaryDirectory() as scratch:
    section = os.path.join(scratch, "link")
    subprocess.run(["objcopy", "--dump-section", ".gnu_debuglink=" + section,
                    binary, os.path.join(scratch, "copy")], check=True)
    data = open(section, "rb").read()
name = data[:data.index(b"\0")].decode()
crc = struct.unpack("<I", data[-4:])[0]
actual = zlib.crc32(open(debug, "rb").read()) & 0xFFFFFFFF
print(f"debug link {name} crc {crc:08x}, {debug} crc {actual:08x}")
sys.exit(0 if name == os.path.basename(debug) and crc == actual else 1)
PY
}
if [ $windows = 1 ]; then
  dll="$prefix/bin/ZuSdk.dll"
  check "ZuSdk.dll is $pe_format" bash -c "'$objdump' -f '$dll' | grep -q 'file format $pe_format'"
  if [ "$config" != Debug ]; then
    check "installed ZuSdk.dll has no debug sections" \
      refused bash -c "'$objdump' -h '$dll' | grep -q '\.debug_'"
    check "ZuSdk.dll's debug file has the debug sections" \
      bash -c "'$objdump' -h '$prefix/bin/.debug/ZuSdk.dll.debug' | grep -q '\.debug_info'"
    check "ZuSdk.dll's debug link matches its debug file" debug_link_matches "$dll"
  fi
else
  so="$prefix/lib/libZuSdk.so.1.4.9.3"
  check "SONAME is libZuSdk.so.1" bash -c "'$readelf' -d '$so' | grep -q 'Library soname: \[libZuSdk.so.1\]'"
  # GL is opened at run time by the GPU interlacer: the library loads without it.
  check "libZuSdk.so needs no GL library" \
    refused bash -c "'$readelf' -d '$so' | grep -q 'NEEDED.*lib\(EGL\|GL\|OpenGL\|GLX\)'"
  check "libZuSdk.so -> libZuSdk.so.1 -> libZuSdk.so.1.4.9.3" bash -c \
    "[ \"\$(readlink '$prefix/lib/libZuSdk.so')\" = libZuSdk.so.1 ] && [ \"\$(readlink '$prefix/lib/libZuSdk.so.1')\" = libZuSdk.so.1.4.9.3 ]"
  if [ "$config" != Debug ]; then
    check "installed libZuSdk.so has no debug sections" \
      refused bash -c "'$readelf' -S '$so' | grep -q '\.debug_'"
    check "libZuSdk.so's debug link matches its debug file" debug_link_matches "$so"
  fi
fi

# The installed tool finds the installed samples by itself: no path into the
# source tree is compiled in.
check "no source path inside the installed zuinterlace" \
  refused grep -q -F "$source" "$prefix/bin/zuinterlace$exe"
check "installed zuinterlace interlaces the installed sample display" \
  run "$prefix/bin/zuinterlace$exe" --output "$(if [ $windows = 1 ]; then winepath -w "$work/sample.png"; else echo "$work/sample.png"; fi)"
check "zuinterlace wrote its picture" test -s "$work/sample.png"

# ---- find_package(ZuSdk) --------------------------------------------------------
check "configure the example with find_package(ZuSdk)" \
  cmake -S "$source/examples" -B "$work/find_package" -G "$generator" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" "${cmake_target_args[@]}"
check "build the example with find_package(ZuSdk)" cmake --build "$work/find_package"
check "the find_package example runs" example_runs "$work/find_package/first_host$exe"
# The version file: 1.x is accepted, 2 is not.
version_accepted() {
  rm -rf "$work/version_probe"
  cmake -S "$here/version_probe" -B "$work/version_probe" -G "$generator" \
    -DCMAKE_PREFIX_PATH="$prefix" -DZU_WANTED="$1" "${cmake_target_args[@]}"
}
check "find_package(ZuSdk 1.4.9) is accepted" version_accepted 1.4.9
version_refused() {
  local output
  output=$(version_accepted "$1" 2>&1) && return 1
  grep -q "requested version \"$1\"" <<<"$output"
}
check "find_package(ZuSdk 2) is refused" version_refused 2

# ---- pkg-config and a plain compiler line --------------------------------------
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
unset PKG_CONFIG_PATH PKG_CONFIG_SYSROOT_DIR
check "pkg-config knows ZuSdk 1.4.9.3" bash -c "[ \"\$('$pkgconfig' --modversion ZuSdk)\" = 1.4.9.3 ]"
mkdir -p "$work/pkg-config"
# shellcheck disable=SC2046
check "compile the example with pkg-config's flags" \
  "$cc" -std=c89 -pedantic -Wall -Wextra -Werror "$source/examples/first_host.c" \
    $("$pkgconfig" --cflags --libs ZuSdk) -o "$work/pkg-config/first_host$exe"
# Natively the loader is told where the library lies, as pkg-config users do.
with_library_path() { LD_LIBRARY_PATH="$prefix/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" "$@"; }
check "the pkg-config example runs" with_library_path example_runs "$work/pkg-config/first_host$exe"
# The .pc file names its folders relative to itself: a moved SDK still works.
cp -a "$prefix" "$work/moved"
check "pkg-config follows a moved SDK" bash -c "[ \"\$(PKG_CONFIG_LIBDIR='$work/moved/lib/pkgconfig' \
  '$pkgconfig' --variable=includedir ZuSdk)\" -ef '$work/moved/include' ]"
unset PKG_CONFIG_LIBDIR

# ---- add_subdirectory of the source tree ---------------------------------------
check "configure a host project that adds the source tree" \
  cmake -S "$here/subproject" -B "$work/subproject" -G "$generator" \
    -DCMAKE_BUILD_TYPE=Release -DZUSDK_SOURCE_DIR="$source" "${cmake_target_args[@]}"
check "build the host project" cmake --build "$work/subproject"
for program in zudis zuinterlace Beispiel first_host; do
  check "the host project built $program" test -f "$work/subproject/bin/$program$exe"
done
check "the add_subdirectory example runs" example_runs "$work/subproject/bin/first_host$exe"

echo "install: $passed passed, $failed failed"
[ $failed = 0 ]
