// vnv_next as the handle sees it: the flags at the end, the cancel flag set from another thread,
// the output buffer's growth, and the picture and audio time rules at their edges.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "decode_loop.h"
#include "support/clips.h"
#include "support/error_codes.h"
#include "support/open_clip.h"
#include "vnv_decoder.h"

using vornik::video::ensure_out_buffer;

namespace {

// The last audio blocks come out of the resampler once both decoders have drained, before
// the first 0.
TEST(DecodeLoop, ResamplerRemainderComesAfterBothDecodersDrained) {
    OpenClip clip(clip_bytes("stereo.mp4"));
    int32_t result = 0;
    bool saw_drained_block = false;
    while ((result = vnv_next(clip.handle, &clip.frame)) > 0) {
        if (clip.handle->video_drained && clip.handle->audio_drained) {
            EXPECT_EQ(result, VNV_KIND_AUDIO);
            saw_drained_block = true;
        }
    }
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(saw_drained_block);
    EXPECT_EQ(clip.handle->end_reported, 1);
}

// vnv_cancel from a second thread while the first one decodes: the loop stops with
// AVERROR_EXIT and stays stopped.
TEST(DecodeLoop, CancelFromAnotherThreadStopsDecoding) {
    for (int32_t threads : {1, 2}) {
        OpenClip clip(clip_bytes("stereo.mp4"), threads);
        ASSERT_EQ(clip.result, 0);
        // Slow, small reads keep the decoding busy long enough for the other thread.
        clip.file.max_read_bytes = 256;
        std::atomic<int> delivered{0};
        std::thread canceller([&] {
            while (delivered.load() < 3) {
                std::this_thread::yield();
            }
            vnv_cancel(clip.handle);
        });
        int32_t result = 0;
        for (int i = 0; i < 100000; ++i) {
            result = vnv_next(clip.handle, &clip.frame);
            if (result <= 0) {
                break;
            }
            delivered.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        canceller.join();
        EXPECT_LT(result, 0) << "the clip ended before the cancellation";
        EXPECT_EQ(vnv_next(clip.handle, &clip.frame), kExit);
        EXPECT_EQ(clip.handle->cancelled.load(), 1);
    }
}

TEST(DecodeLoop, OutputBufferGrowsOnlyUpToItsCap) {
    OpenClip clip(clip_bytes("video_only.mp4"));
    vnv_decoder* handle = clip.handle;
    EXPECT_EQ(ensure_out_buffer(handle, 1000), 0);
    EXPECT_EQ(handle->out_capacity, 1000u);
    uint8_t* const buffer = handle->out_buffer;
    EXPECT_EQ(ensure_out_buffer(handle, 10), 0);
    EXPECT_EQ(handle->out_buffer, buffer);
    EXPECT_EQ(handle->out_capacity, 1000u);
    EXPECT_EQ(ensure_out_buffer(handle, 0x3000001), kInvalidData);
    EXPECT_EQ(handle->out_capacity, 1000u);
    EXPECT_EQ(ensure_out_buffer(handle, 0x3000000), 0);
    EXPECT_EQ(handle->out_capacity, 0x3000000u);
}

}  // namespace

// The picture time rules at their edges: a time equal to the last one is accepted, an earlier
// one is refused and the call after it goes on with the next picture, and a time equal to the
// video's end is refused.
TEST(DecodeLoop, PictureTimesAtTheirEdges) {
    std::vector<int64_t> times;
    {
        OpenClip reference(clip_bytes("video_only.mp4"));
        while (vnv_next(reference.handle, &reference.frame) == VNV_KIND_VIDEO) {
            times.push_back(reference.frame.pts_us);
        }
    }
    ASSERT_GE(times.size(), 5u);

    OpenClip clip(clip_bytes("video_only.mp4"));
    ASSERT_EQ(vnv_next(clip.handle, &clip.frame), VNV_KIND_VIDEO);
    EXPECT_EQ(clip.frame.pts_us, times[0]);
    clip.handle->last_video_pts_us = times[1];  // the next picture's time, exactly
    ASSERT_EQ(vnv_next(clip.handle, &clip.frame), VNV_KIND_VIDEO);
    EXPECT_EQ(clip.frame.pts_us, times[1]);
    clip.handle->last_video_pts_us = times[3];  // the next picture lies before it
    vnv_frame untouched = clip.frame;
    EXPECT_EQ(vnv_next(clip.handle, &clip.frame), kInvalidData);
    EXPECT_EQ(std::memcmp(&untouched, &clip.frame, sizeof untouched), 0);
    ASSERT_EQ(vnv_next(clip.handle, &clip.frame), VNV_KIND_VIDEO);
    EXPECT_EQ(clip.frame.pts_us, times[3]);
    clip.handle->info.duration_us = times[4];  // the next picture starts at the end
    EXPECT_EQ(vnv_next(clip.handle, &clip.frame), kInvalidData);
}

// The running audio position against a frame's own time m, at the 100 ms edge either way. The
// same clip is decoded the same way each time; the first run learns m of the tenth block (late
// enough that 100 ms before it is still after the video's start) by leaving the running position
// unset for it.
TEST(DecodeLoop, AudioWithinOneHundredMillisecondsOfTheRunningPositionIsAccepted) {
    // Decodes up to the tenth audio block, with the running position set to offset(m) for it.
    auto tenth_block = [](int64_t (*place)(int64_t), int64_t m, int32_t* result) {
        OpenClip clip(clip_bytes("stereo.mp4"));
        int blocks = 0;
        for (int i = 0; i < 1000; ++i) {
            if (blocks == 9) {
                clip.handle->next_audio_pts_us = place(m);
            }
            *result = vnv_next(clip.handle, &clip.frame);
            if (*result == VNV_KIND_AUDIO && ++blocks == 10) {
                return clip.frame.pts_us;
            }
            if (*result <= 0) {
                return INT64_MIN;
            }
        }
        return INT64_MIN;
    };
    int32_t result = 0;
    const int64_t m = tenth_block([](int64_t) { return INT64_MIN; }, 0, &result);
    ASSERT_EQ(result, VNV_KIND_AUDIO);
    ASSERT_GT(m, 100000);
    EXPECT_EQ(tenth_block([](int64_t at) { return at + 100000; }, m, &result), m + 100000);
    EXPECT_EQ(tenth_block([](int64_t at) { return at - 100000; }, m, &result), m - 100000);
    tenth_block([](int64_t at) { return at + 100001; }, m, &result);
    EXPECT_EQ(result, kInvalidData);
    tenth_block([](int64_t at) { return at - 100001; }, m, &result);
    EXPECT_EQ(result, kInvalidData);
}
