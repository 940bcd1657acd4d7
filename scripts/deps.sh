#!/usr/bin/env bash
# Installs the Debian 12 packages a step needs. Usage: deps.sh build|test
# Runs apt-get update once, and only when something is missing.
set -euo pipefail

build_pkgs=(cmake ninja-build g++ pkg-config
    libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev)
test_pkgs=("${build_pkgs[@]}" libgtest-dev libgmock-dev libbenchmark-dev ffmpeg binutils
    clang libclang-rt-14-dev g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine64 python3
    dpkg-dev make nasm)

case "${1:-build}" in
    build) pkgs=("${build_pkgs[@]}") ;;
    test) pkgs=("${test_pkgs[@]}") ;;
    *) echo "usage: deps.sh build|test" >&2; exit 2 ;;
esac

missing=()
for p in "${pkgs[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if ((${#missing[@]})); then
    SUDO=""
    if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
