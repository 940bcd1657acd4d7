#!/usr/bin/env bash
# Checks that every committed generated file equals what its generator writes today. Each
# generator runs in a scratch folder laid out like its own; every file it writes there must equal
# its namesake in the committed folder. The 1993 transform's expected frame is compared by value,
# as the test holds it in its own layout.
# Usage: check-generated.sh FUZZ_BUILD   (a build tree of scripts/fuzz.sh, which holds the
#                                          sound seed writer)
set -euo pipefail
shopt -s inherit_errexit
root="$(cd "$(dirname "$0")/.." && pwd)"
fuzz_build="$(realpath "${1:?usage: check-generated.sh FUZZ_BUILD}")"
cd "$root"

# Every generator and where its committed output lies, named only here.
dsp_tables=sound/native/dsp/make_dsp_tables.py        # writes DspTables.cpp where it runs
icon=launcher/icon/make_icon.py                       # writes vornik.ico where it runs
fixtures=tests/video/fixtures/make_fixtures.sh        # --committed: the clips beside it
video_seeds=fuzz/video/make_seeds.sh                  # the tiny_* clips in corpus/ beside it
sound_seeds="$fuzz_build/fuzz/sound/make_sound_seeds" # OUTDIR/<target>/<seed>
sound_corpus=fuzz/sound/corpus
transform93=tests/sound/data/transform93_reference.py # prints the expected arrays
transform93_test=tests/sound/native_93_transform_test.cpp

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failed=0

# same_files WHAT WRITTEN COMMITTED: every file under WRITTEN equals its namesake under COMMITTED.
same_files() {
    local what="$1" written="$2" committed="$3" file count=0
    while IFS= read -r -d '' file; do
        count=$((count + 1))
        if ! cmp -s "$written/$file" "$committed/$file"; then
            echo "check-generated: $committed/${file#./} is not what $what writes today" >&2
            failed=1
        fi
    done < <(cd "$written" && find . -type f -print0)
    if [ "$count" = 0 ]; then
        echo "check-generated: $what wrote nothing" >&2
        failed=1
    fi
}

# in_copy_of SCRIPT [ARGS...]: runs a script that writes beside itself from a copy in a fresh
# scratch folder (its subfolders copied empty), and prints that folder without the copy.
in_copy_of() {
    local script="$1" dir
    shift
    dir="$(mktemp -d "$scratch/XXXXXX")"
    (cd "$(dirname "$script")" && find . -mindepth 1 -type d -exec mkdir -p "$dir/{}" \;)
    cp "$script" "$dir/"
    bash "$dir/$(basename "$script")" "$@" >&2
    rm "$dir/$(basename "$script")"
    echo "$dir"
}

# in_scratch COMMAND...: runs a command that writes where it runs in a fresh scratch folder, and
# prints that folder.
in_scratch() {
    local dir
    dir="$(mktemp -d "$scratch/XXXXXX")"
    (cd "$dir" && "$@" >&2)
    echo "$dir"
}

# array_values FILE NAME: the declared size and the numbers of the C array NAME in FILE.
array_values() {
    awk -v name="$2" '
        !on && index($0, " " name "[") && index($0, "{") {
            on = 1
            size = substr($0, index($0, name "["))
            sub(/\].*/, "]", size)
            print size
            sub(/^[^{]*\{/, "")
        }
        on {
            line = $0
            last = sub(/\}.*/, "", line)
            gsub(/[^-0-9]+/, " ", line)
            n = split(line, values, " ")
            for (i = 1; i <= n; i++) print values[i]
            if (last) exit
        }' "$1"
}

echo "-- $dsp_tables"
out="$(in_scratch python3 "$root/$dsp_tables")"
same_files "$dsp_tables" "$out" "$(dirname "$dsp_tables")"

echo "-- $icon"
out="$(in_scratch python3 "$root/$icon")"
same_files "$icon" "$out" "$(dirname "$icon")"

echo "-- $fixtures --committed"
out="$(in_copy_of "$fixtures" --committed)"
same_files "$fixtures" "$out" "$(dirname "$fixtures")"

echo "-- $video_seeds"
out="$(in_copy_of "$video_seeds")"
same_files "$video_seeds" "$out" "$(dirname "$video_seeds")"

echo "-- make_sound_seeds"
sound_out="$(mktemp -d "$scratch/XXXXXX")"
(cd "$sound_corpus" && find . -mindepth 1 -type d -exec mkdir -p "$sound_out/{}" \;)
"$sound_seeds" "$sound_out"
same_files make_sound_seeds "$sound_out" "$sound_corpus"

echo "-- $transform93"
python3 "$transform93" >"$scratch/transform93.txt"
names="$(sed -n 's/^const int16_t \([A-Za-z0-9_]*\)\[.*/\1/p' "$scratch/transform93.txt")"
[ -n "$names" ] || { echo "check-generated: $transform93 printed no array" >&2; failed=1; }
for name in $names; do
    if ! cmp -s <(array_values "$scratch/transform93.txt" "$name") \
        <(array_values "$transform93_test" "$name"); then
        echo "check-generated: $name in $transform93_test is not what $transform93 prints today" >&2
        failed=1
    fi
done

if [ "$failed" != 0 ]; then
    echo "check-generated: run the generators named above and commit what they write" >&2
    exit 1
fi
echo "-- committed generated files match their generators"
