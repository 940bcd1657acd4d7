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

# reusable NAME STAMP: true when DIR/NAME/install was built from exactly STAMP.
reusable() {
    local stamp="$dir/$1/install/build-stamp"
    [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$2" ]
}

ffmpeg_version="$(dpkg-query -W -f='${Version}' libavcodec-dev)"
ffmpeg_flags=(
    --target-os=mingw32 --arch=x86_64 --cross-prefix="$cross-"
    --enable-shared --disable-static
    --disable-autodetect --disable-programs --disable-doc --disable-network --disable-debug
    --disable-everything --disable-avdevice --disable-avfilter
    --enable-decoder=h264,aac --enable-parser=h264,aac --enable-demuxer=mov --enable-protocol=file
    --enable-w32threads
    --x86asmexe=nasm
)
ffmpeg_stamp="ffmpeg $ffmpeg_version ${ffmpeg_flags[*]}"
if reusable ffmpeg "$ffmpeg_stamp"; then
    echo "-- reusing FFmpeg $ffmpeg_version for Windows in $dir/ffmpeg"
else
    rm -rf "$dir/ffmpeg"
    source_dir="$(fetch ffmpeg "$ffmpeg_version" "$dir/ffmpeg/source")"
    echo "-- building FFmpeg for Windows (about a minute and a half)"
    mkdir -p "$dir/ffmpeg/build"
    (
        cd "$dir/ffmpeg/build"
        "$source_dir/configure" --prefix="$dir/ffmpeg/install" "${ffmpeg_flags[@]}" \
            >configure.log 2>&1 || { tail -n 30 config.log >&2; exit 1; }
        make -j"$jobs" >make.log 2>&1 || { tail -n 40 make.log >&2; exit 1; }
        make install >install.log 2>&1 || { tail -n 20 install.log >&2; exit 1; }
    )
    echo "$ffmpeg_stamp" >"$dir/ffmpeg/install/build-stamp"
fi

googletest_version="$(dpkg-query -W -f='${Version}' libgtest-dev)"
googletest_flags=(-DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON)
googletest_stamp="googletest $googletest_version ${googletest_flags[*]}"
if reusable googletest "$googletest_stamp"; then
    echo "-- reusing GoogleTest $googletest_version for Windows in $dir/googletest"
else
    rm -rf "$dir/googletest"
    source_dir="$(fetch googletest "$googletest_version" "$dir/googletest/source")"
    echo "-- building GoogleTest for Windows"
    cmake -S "$source_dir" -B "$dir/googletest/build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_INSTALL_PREFIX="$dir/googletest/install" "${googletest_flags[@]}" >/dev/null
    cmake --build "$dir/googletest/build" --parallel "$jobs" >/dev/null
    cmake --install "$dir/googletest/build" >/dev/null
    echo "$googletest_stamp" >"$dir/googletest/install/build-stamp"
fi
