#!/usr/bin/env bash
# Remakes the tiny synthetic clips of the video fuzz corpus with the ffmpeg tool (test patterns
# and sine tones only). Each corpus file is one I/O-shape byte followed by the MP4 file, the
# layout both video fuzz targets read. Usage: make_seeds.sh   (writes into corpus/ beside it)
set -euo pipefail
cd "$(dirname "$0")"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
ff=(ffmpeg -nostdin -hide_banner -loglevel error -y -fflags +bitexact)
x264=(-c:v libx264 -preset veryfast -crf 45 -pix_fmt yuv420p -flags:v +bitexact)
aac=(-c:a aac -b:a 8k -flags:a +bitexact)

# 16x16, 6 pictures at 5 fps with a stereo 8 kHz tone; moov first.
"${ff[@]}" -f lavfi -i testsrc=size=16x16:rate=5:duration=1.2 \
    -f lavfi -i sine=frequency=440:sample_rate=8000:duration=1.2 -ac 2 \
    "${x264[@]}" "${aac[@]}" -movflags +faststart "$tmp/tiny_stereo.mp4"
# 32x16, 10 pictures at 10 fps with B-frames, video only; moov last.
"${ff[@]}" -f lavfi -i testsrc2=size=32x16:rate=10:duration=1.0 \
    "${x264[@]}" -bf 2 -g 3 "$tmp/tiny_bframes.mp4"
# 16x16, 11 pictures at 10 fps with a mono 22.05 kHz tone that outlasts the pictures.
"${ff[@]}" -f lavfi -i testsrc=size=16x16:rate=10:duration=1.1 \
    -f lavfi -i sine=frequency=300:sample_rate=22050:duration=1.3 -ac 1 \
    "${x264[@]}" "${aac[@]}" "$tmp/tiny_mono.mp4"

# The shape byte: 0x00 reads at most one byte per call, 0x83 3 KiB with two decoder threads.
{ printf '\x00'; cat "$tmp/tiny_stereo.mp4"; } >corpus/tiny_stereo
{ printf '\x83'; cat "$tmp/tiny_bframes.mp4"; } >corpus/tiny_bframes
{ printf '\x10'; cat "$tmp/tiny_mono.mp4"; } >corpus/tiny_mono
