#!/usr/bin/env bash
# Cross-builds, for Windows x86-64, the two libraries that Debian ships for Linux only, each from
# the source of Debian's own package (fetched with apt-get source, which checks it against the
# signed archive) and never patched here:
# - FFmpeg, as shared libraries, as small as vornik_video allows: LGPL only, nothing taken from
#   the build machine by detection, no programs, no network, and of its components only the
#   H.264 and AAC decoders and parsers, the MP4 demuxer, the file protocol, Windows threads,
#   libswscale, libswresample and libavutil (the README says why each one);
# - GoogleTest, as static libraries, for the video library's tests under wine.
# A library already built in DIR from the same source and configuration is reused.
# Usage: windows-libraries.sh DIR   (installs DIR/ffmpeg/install and DIR/googletest/install)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$(realpath -m "${1:?usage: windows-libraries.sh DIR}")"
jobs="$(nproc)"
cross=x86_64-w64-mingw32

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi

# apt-get source needs a deb-src line; add one for each Debian suite that apt is set up for.
ensure_source_lines() {
    apt-get indextargets --format '$(TARGET_OF)' | grep -qx deb-src && return 0
    local codename keyring=/usr/share/keyrings/debian-archive-keyring.gpg options="" list
    codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
    if [ -f "$keyring" ]; then options="[signed-by=$keyring] "; fi
    list=/etc/apt/sources.list.d/vornik-deb-src.list
    apt-get indextargets --format '$(TARGET_OF) $(REPO_URI) $(RELEASE) $(COMPONENT)' |
        awk -v codename="$codename" -v options="$options" '
            $1 == "deb" && ($3 == codename || index($3, codename "-") == 1) {
                print "deb-src " options $2 " " $3 " " $4
            }' | sort -u | $SUDO tee "$list" >/dev/null
    [ -s "$list" ] || { echo "windows-libraries: apt knows no Debian suite" >&2; exit 1; }
    $SUDO apt-get update >&2
}

# fetch PACKAGE VERSION INTO: unpacks Debian's source of PACKAGE at VERSION (the version that the
# Linux build uses; the archive's newest when it no longer has that one) into INTO and prints the
# source folder.
fetch() {
    local package="$1" version="$2" into="$3" found
    ensure_source_lines
    mkdir -p "$into"
    echo "-- fetching the source of Debian's $package $version" >&2
    if ! (cd "$into" && apt-get source -q --only-source "$package=$version") \
        >"$into/fetch.log" 2>&1; then
        echo "-- the archive no longer has it; fetching its newest $package" >&2
        (cd "$into" && apt-get source -q --only-source "$package") >"$into/fetch.log" 2>&1 ||
            { cat "$into/fetch.log" >&2; exit 1; }
    fi
    found="$(find "$into" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n1)"
    [ -n "$found" ] || { echo "windows-libraries: no $package source unpacked" >&2; exit 1; }
    echo "$found"
}

# provide PACKAGE VERSION BUILDER FLAGS...: unless DIR/PACKAGE/install was built from exactly
# this source version and these flags, fetches the source afresh and runs
# BUILDER SOURCE BUILD_DIR INSTALL_DIR FLAGS... to build and install it there.
provide() {
    local package="$1" version="$2" builder="$3" place="$dir/$1" stamp source_dir
    shift 3
    stamp="$package $version $*"
    if [ -f "$place/install/build-stamp" ] && [ "$(cat "$place/install/build-stamp")" = "$stamp" ]; then
        echo "-- reusing $package $version for Windows in $place"
        return 0
    fi
    rm -rf "$place"
    source_dir="$(fetch "$package" "$version" "$place/source")"
    echo "-- building $package for Windows"
    mkdir -p "$place/build"
    "$builder" "$source_dir" "$place/build" "$place/install" "$@"
    echo "$stamp" >"$place/install/build-stamp"
}

# About a minute and a half on eight cores.
build_ffmpeg() {
    local source_dir="$1" build_dir="$2" install_dir="$3"
    shift 3
    (
        cd "$build_dir"
        "$source_dir/configure" --prefix="$install_dir" "$@" >configure.log 2>&1 ||
            { tail -n 30 config.log >&2; exit 1; }
        make -j"$jobs" >make.log 2>&1 || { tail -n 40 make.log >&2; exit 1; }
        make install >install.log 2>&1 || { tail -n 20 install.log >&2; exit 1; }
    )
}

build_googletest() {
    local source_dir="$1" build_dir="$2" install_dir="$3"
    shift 3
    cmake -S "$source_dir" -B "$build_dir" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_INSTALL_PREFIX="$install_dir" "$@" >/dev/null
    cmake --build "$build_dir" --parallel "$jobs" >/dev/null
    cmake --install "$build_dir" >/dev/null
}

provide ffmpeg "$(dpkg-query -W -f='${Version}' libavcodec-dev)" build_ffmpeg \
    --target-os=mingw32 --arch=x86_64 --cross-prefix="$cross-" \
    --enable-shared --disable-static \
    --disable-autodetect --disable-programs --disable-doc --disable-network --disable-debug \
    --disable-everything --disable-avdevice --disable-avfilter \
    --enable-decoder=h264,aac --enable-parser=h264,aac --enable-demuxer=mov --enable-protocol=file \
    --enable-w32threads \
    --x86asmexe=nasm
provide googletest "$(dpkg-query -W -f='${Version}' libgtest-dev)" build_googletest \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON
