#!/usr/bin/env bash
# Writes a small compressed sound stream for romsnd to render: a chord of three tones (rendered
# at about 390, 650 and 780 Hz at 31,250 samples per second) that fades in and out.
# Usage: make-sample-stream.sh OUT [FRAMES]   (FRAMES 40 to 10000, default 400)
#
# Layout: big-endian frame count, 16 header bytes, then the frames as one bit string. Header:
# band 0 at scale index 0, band 1 at scale index 32 (scale 256), band 2 ends the band list.
# Each frame holds one allocation code per band (band 0 stays at state 0 and is skipped; band 1
# goes to state 8 in the first frame, so its coefficients are 8-bit raw fields), then band 1's
# eight coefficients: the real parts of bins 4, 5 and 6 at the even positions.
set -euo pipefail
out="${1:?usage: make-sample-stream.sh OUT [FRAMES]}"
frames="${2:-400}"
if ! [[ "$frames" =~ ^[0-9]+$ ]] || ((frames < 40 || frames > 10000)); then
    echo "make-sample-stream.sh: FRAMES must be 40 to 10000" >&2
    exit 2
fi

bits=""
put() {  # value width: appends the low `width` bits of value, most significant first
    local value=$1 width=$2 i
    for ((i = width - 1; i >= 0; i--)); do
        bits+=$(((value >> i) & 1))
    done
}

peak=70
attack=20
release=$((frames / 4))
for ((f = 0; f < frames; f++)); do
    if ((f == 0)); then
        bits+="1"              # band 0: delta 0
        bits+="0101000001001"  # band 1: delta +8
    else
        bits+="11"             # both bands: delta 0
    fi
    q=$peak
    if ((f < attack)); then
        q=$((peak * f / attack))
    elif ((f >= frames - release)); then
        q=$((peak * (frames - 1 - f) / release))
    fi
    for ((i = 0; i < 8; i++)); do
        if ((i == 0 || i == 2 || i == 4)); then put "$q" 8; else put 0 8; fi
    done
done

while ((${#bits} % 8 != 0)); do
    bits+="0"
done
data=""
printf -v data '\\x%02x\\x%02x' $((frames >> 8)) $((frames & 255))
header=(0x00 0x20 0x7F 0 0 0 0 0 0 0 0 0 0 0 0 0)
for b in "${header[@]}"; do
    printf -v esc '\\x%02x' $((b))
    data+="$esc"
done
for ((i = 0; i < ${#bits}; i += 8)); do
    printf -v esc '\\x%02x' $((2#${bits:i:8}))
    data+="$esc"
done
printf "$data" >"$out"
