#!/usr/bin/env bash
# Installs what the build needs, builds the system and lists the built programs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/deps.sh build
bash scripts/build.sh build/main -DCMAKE_BUILD_TYPE=Release -DVORNIK_TESTS=OFF
echo "Built programs and libraries:"
find build/main -maxdepth 3 -type f \( -perm -u+x -o -name '*.so' \) ! -path '*/CMakeFiles/*' | sort

# The main job: romsnd renders a sample stream (a fading three-tone chord written by
# make-sample-stream.sh) to raw samples.
sample=build/main/sample-chord.dcs
rendered=build/main/sample-chord.raw
frames=400
bash scripts/make-sample-stream.sh "$sample" "$frames"
build/main/tools/romsnd/romsnd "$sample" 0 "$frames" 0 >"$rendered"
echo "romsnd rendered $frames frames of $sample to $rendered ($(stat -c %s "$rendered") bytes:" \
    "mono signed 16-bit little-endian, 31,250 samples per second)."
echo "Listen with: aplay -f S16_LE -c 1 -r 31250 $rendered"
