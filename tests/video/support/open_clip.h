// An open handle over an in-memory clip, for tests that drive vnv_next.
#ifndef VORNIK_TESTS_VIDEO_OPEN_CLIP_H
#define VORNIK_TESTS_VIDEO_OPEN_CLIP_H

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "support/memory_io.h"
#include "support/test_records.h"
#include "vornik_video.h"

// An open handle over an in-memory file that lives as long as the handle.
struct OpenClip {
    explicit OpenClip(std::vector<uint8_t> bytes, int32_t threads = 1) : file(std::move(bytes)) {
        const vnv_io io = file.io();
        vnv_bounds bounds = valid_bounds();
        bounds.threads = threads;
        char message[128] = "";
        result = vnv_open(&io, &bounds, &handle, message, sizeof message);
        EXPECT_EQ(result, 0) << message;
        frame.size = sizeof(vnv_frame);
    }
    ~OpenClip() { vnv_close(handle); }

    // Calls vnv_next until it returns 0 or an error (at most limit calls).
    int32_t run_to_end(int limit = 10000) {
        int32_t last = 0;
        for (int i = 0; i < limit; ++i) {
            last = vnv_next(handle, &frame);
            if (last <= 0) {
                return last;
            }
        }
        return last;
    }

    MemoryFile file;
    vnv_decoder* handle = nullptr;
    vnv_frame frame{};
    int32_t result = 0;
};

#endif  // VORNIK_TESTS_VIDEO_OPEN_CLIP_H
