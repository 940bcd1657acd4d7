#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/<area>/*_fuzz.cpp) with clang under the sanitizers and runs
# each for a short while, seeded from fuzz/<area>/corpus/<target> when that folder exists (the
# target's name without its area prefix), else from fuzz/<area>/corpus.
# Every target runs even after a finding; the script fails when any of them found something.
# Usage: fuzz.sh [--ci] [seconds per target]   (--ci: 30 seconds each, about 3 minutes in all)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
seconds=60
if [ "${1:-}" = "--ci" ]; then
    seconds=30
    shift
fi
seconds="${1:-$seconds}"

CC=clang CXX=clang++ cmake -S "$root" -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVORNIK_FUZZ=ON -DVORNIK_SANITIZE=ON -DVORNIK_TESTS=OFF -DVORNIK_LAUNCHER=OFF
cmake --build build/fuzz --parallel "$(nproc)"

found=0
failed=()
for target in build/fuzz/fuzz/*/*_fuzz; do
    [ -x "$target" ] || continue
    found=1
    area="$(basename "$(dirname "$target")")"
    name="$(basename "$target")"
    run_corpus="fuzz/corpus-run/$name"
    mkdir -p "$run_corpus"
    seeds=()
    if [ -d "fuzz/$area/corpus/${name#"${area}_"}" ]; then
        seeds=("fuzz/$area/corpus/${name#"${area}_"}")
    elif [ -d "fuzz/$area/corpus" ]; then
        seeds=("fuzz/$area/corpus")
    fi
    echo "== fuzzing $name for ${seconds}s"
    if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="fuzz/corpus-run/$name-" "$run_corpus" "${seeds[@]}"; then
        failed+=("$name")
    fi
done
if [ "$found" = 0 ]; then
    echo "no fuzz targets built"
fi
if [ "${#failed[@]}" != 0 ]; then
    echo "fuzz findings in: ${failed[*]} (inputs in fuzz/corpus-run/)"
    exit 1
fi
