#!/usr/bin/env bash
# Installs everything the build and the tests need on a Debian machine.
# Safe to run again: it installs only what is missing.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

packages=(
  cmake ninja-build g++ gcc python3
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-x86-64-dev wine64 libgl1-mesa-dri libgl1 libglx-mesa0 pkg-config doxygen
  libegl-dev libegl-mesa0
  llvm googletest
  wine wine32 libgl1-mesa-dri:i386 libgl1:i386 libglx-mesa0:i386
  xvfb xauth x11-apps imagemagick
  x11-xserver-utils xserver-xorg-core xserver-xorg-video-dummy libxrandr2:i386
  libtomlplusplus-dev clang libclang-rt-dev
  libstb-dev libcli11-dev zlib1g-dev libdeflate-dev libz-mingw-w64-dev
  libsdl2-dev libavformat-dev libavcodec-dev libswscale-dev libavutil-dev ffmpeg xdotool
  libbenchmark-dev libpixman-1-dev
  fp-utils python3-chm
  python3-numpy python3-pytest python3-setuptools python3-wheel python3-pip python3-venv
  python3-pil
)

sudo=""
if [ "$(id -u)" != 0 ]; then sudo="sudo"; fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
  $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi
