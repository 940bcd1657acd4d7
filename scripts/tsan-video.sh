#!/usr/bin/env bash
# Builds the video library's tests under ThreadSanitizer and runs the ones where a second thread
# is involved: cancellation from another thread while decoding, and FFmpeg's two decoder threads.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
tsan=-fsanitize=thread
cmake -S "$root" -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVORNIK_SOUND=OFF -DVORNIK_LAUNCHER=OFF \
    -DCMAKE_C_FLAGS="$tsan" -DCMAKE_CXX_FLAGS="$tsan" \
    -DCMAKE_EXE_LINKER_FLAGS="$tsan" -DCMAKE_SHARED_LINKER_FLAGS="$tsan"
cmake --build build/tsan --parallel "$(nproc)" --target video_tests
TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tests/video/tsan_ffmpeg.supp" \
    build/tsan/tests/video/video_tests \
    --gtest_filter='DecodeLoop.Cancel*:Clips/DecodeOutput.OneAndTwoThreads*'
