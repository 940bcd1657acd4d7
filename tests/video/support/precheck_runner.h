// Runs the MP4 header pre-check on a file in memory, on a fresh handle.
#ifndef VORNIK_TESTS_VIDEO_PRECHECK_RUNNER_H
#define VORNIK_TESTS_VIDEO_PRECHECK_RUNNER_H

#include <cstdint>
#include <vector>

#include "support/memory_io.h"

struct PrecheckRun {
    int result;                  // of check_mp4_headers
    int64_t header_duration_us;  // the handle's header duration afterwards
    int32_t box_count;           // box headers a plain walk of the same file counts
};

// file_size -1 uses the size of the data.
PrecheckRun run_precheck(MemoryFile& file, int64_t file_size = -1);
PrecheckRun run_precheck(const std::vector<uint8_t>& bytes);

#endif  // VORNIK_TESTS_VIDEO_PRECHECK_RUNNER_H
