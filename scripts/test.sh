#!/usr/bin/env bash
# Installs what the tests need, then builds and runs every test twice: a warning-free
# release build, and a debug build under AddressSanitizer and UndefinedBehaviorSanitizer.
# Then the Windows cross-build under wine, the video threads under ThreadSanitizer, the short
# fuzz runs, and the check that committed generated files equal what their generators write.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
jobs="$(nproc)"

bash scripts/deps.sh test

echo "== release build (-Wall -Wextra -Werror)"
bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORNIK_WERROR=ON \
    -DVORNIK_BENCH=ON
(cd build/release && ctest --output-on-failure --parallel "$jobs")

echo "== sanitizer build (address, undefined)"
bash scripts/build.sh build/asan -DCMAKE_BUILD_TYPE=Debug -DVORNIK_WERROR=ON -DVORNIK_SANITIZE=ON
(cd build/asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --output-on-failure --parallel "$jobs")

echo "== Windows cross-build under wine"
bash scripts/windows-test.sh

echo "== video threads under ThreadSanitizer"
bash scripts/tsan-video.sh

echo "== short fuzz runs"
bash scripts/fuzz.sh --ci

echo "== committed generated files"
bash scripts/check-generated.sh build/fuzz
echo "== all test stages passed"
