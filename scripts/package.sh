#!/usr/bin/env bash
# Makes the SDK archive a user downloads, from release builds of the native,
# the 32-bit and the 64-bit Windows trees:
#   ZuSdk-<version>.tar.gz        the SDK
#   ZuSdk-<version>-debug.tar.gz  the debug files of its binaries; unpacked over
#                                 the SDK they land in .debug/ beside each one
# Usage: scripts/package.sh [OUTPUT_FOLDER]   (default $ZU_BUILD/package)
#
# Inside ZuSdk-<version>/:
#   include/               ZuSdk.h
#   lib/linux/             libZuSdk.so with its links, libzutools.so, cmake/ZuSdk/,
#                          pkgconfig/
#   lib/win32/, lib/win64/ libZuSdk.dll.a, ZuSdk.lib, ZuSdk.def, cmake/ZuSdk/, pkgconfig/
#   bin/linux/             the tools and Beispiel
#   bin/win32/, bin/win64/ ZuSdk.dll (and ZuSdk.chm when the build makes it),
#                          the tools and Beispiel
#   share/ZuSdk/displays/  the sample display types
#   share/doc/ZuSdk/html/  the reference documentation
#   examples/              the first host example and its CMakeLists.txt
#   python/                the Python package (pip install ./python); its
#                          native piece is lib/linux/libzutools.so
#   README.md, GETTING-STARTED.md  written for the archive (docs/archive-readme.md,
#                          docs/getting-started.md)
#   ZuSdkConfig.cmake      find_package(ZuSdk) from the root: the platform's package
# Each platform is a tree of its own below $ZU_BUILD/package-trees, configured
# with its folders below lib/ and bin/, so its CMake package, its ZuSdk.pc,
# the tools' library search path and the tools' way to the samples are right
# for this layout; the trees build incrementally on later runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=${ZU_BUILD:-build}
case "$out" in /*) ;; *) out="$root/$out" ;; esac
dest=${1:-$out/package}
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)
trees="$out/package-trees"

version=$(sed -n 's/^project(ZuSdk VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "package: no version in CMakeLists.txt" >&2; exit 1; }
name="ZuSdk-$version"
stage="$trees/stage"
rm -rf "$stage"
mkdir -p "$stage/$name"

for platform in linux win32 win64; do
  args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUSDK_TESTS=OFF
    -DCMAKE_INSTALL_BINDIR="bin/$platform" -DCMAKE_INSTALL_LIBDIR="lib/$platform")
  case $platform in
    linux) args+=(-DZUSDK_DOCS=ON) ;;
    win32) args+=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake) ;;
    win64) args+=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake) ;;
  esac
  cmake -S . -B "$trees/$platform" -G Ninja "${args[@]}" >/dev/null
  cmake --build "$trees/$platform"
  cmake --install "$trees/$platform" --prefix "$stage/$name" >/dev/null
done

cp docs/archive-readme.md "$stage/$name/README.md"
# find_package(ZuSdk) with the SDK's root folder as the prefix.
cp cmake/ZuSdkRootConfig.cmake "$stage/$name/ZuSdkConfig.cmake"
cp cmake/ZuSdkRootConfigVersion.cmake "$stage/$name/ZuSdkConfigVersion.cmake"
cp docs/getting-started.md "$stage/$name/GETTING-STARTED.md"
mkdir -p "$stage/$name/examples"
cp examples/first_host.c examples/gl_host.c examples/CMakeLists.txt "$stage/$name/examples/"
# The Python package, installed with pip from here; it finds lib/linux.
mkdir -p "$stage/$name/python/zusdk"
cp python/setup.py python/README.md "$stage/$name/python/"
cp python/zusdk/*.py python/zusdk/py.typed "$stage/$name/python/zusdk/"

# Fixed owners and times, sorted names: the same sources give the same lists.
tar_options=(--sort=name --owner=0 --group=0 --numeric-owner
  --mtime="@$(git log -1 --format=%ct 2>/dev/null || echo 0)")
(cd "$stage" && find "$name" -type d -name .debug -prune -printf '%p\n' | sort) >"$trees/debug.list"
tar -C "$stage" "${tar_options[@]}" --exclude=.debug -czf "$dest/$name.tar.gz" "$name"
tar -C "$stage" "${tar_options[@]}" -czf "$dest/$name-debug.tar.gz" -T "$trees/debug.list"
echo "package: $dest/$name.tar.gz"
echo "package: $dest/$name-debug.tar.gz"
