// vnv_next's arguments, its end and error sequences, cancellation and the output buffer.
#include "decode_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "support/clips.h"
#include "support/error_codes.h"
#include "support/memory_io.h"
#include "support/mp4_edit.h"
#include "support/test_records.h"
#include "vnv_decoder.h"

using vornik::video::ensure_out_buffer;

namespace {

constexpr int32_t kBadArgument = -22;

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

TEST(DecodeLoop, RejectsBadArgumentsWithoutWritingTheFrame) {
    OpenClip clip(clip_bytes("video_only.mp4"));
    vnv_frame frame;
    std::memset(&frame, 0x5A, sizeof frame);
    frame.size = 47;
    vnv_frame before = frame;
    EXPECT_EQ(vnv_next(clip.handle, &frame), kBadArgument);
    EXPECT_EQ(std::memcmp(&frame, &before, sizeof frame), 0);
    EXPECT_EQ(vnv_next(clip.handle, nullptr), kBadArgument);
    frame.size = sizeof(vnv_frame);
    before = frame;
    EXPECT_EQ(vnv_next(nullptr, &frame), kBadArgument);
    EXPECT_EQ(std::memcmp(&frame, &before, sizeof frame), 0);
}

TEST(DecodeLoop, EndRepeatsUntilCancelledThenExitWins) {
    OpenClip clip(clip_bytes("stereo.mp4"));
    ASSERT_EQ(clip.run_to_end(), 0);
    const vnv_frame after_end = clip.frame;
    EXPECT_EQ(vnv_next(clip.handle, &clip.frame), 0);
    EXPECT_EQ(vnv_next(clip.handle, &clip.frame), 0);
    EXPECT_EQ(std::memcmp(&clip.frame, &after_end, sizeof after_end), 0);
    vnv_cancel(clip.handle);
    EXPECT_EQ(vnv_next(clip.handle, &clip.frame), kExit);
    EXPECT_EQ(vnv_next(clip.handle, &clip.frame), kExit);
}

TEST(DecodeLoop, ClipWithoutAudioGivesOnlyPictures) {
    OpenClip clip(clip_bytes("video_only.mp4"));
    int pictures = 0;
    int32_t result = 0;
    while ((result = vnv_next(clip.handle, &clip.frame)) > 0) {
        EXPECT_EQ(result, VNV_KIND_VIDEO);
        EXPECT_EQ(clip.frame.kind, VNV_KIND_VIDEO);
        EXPECT_EQ(clip.frame.stride, 160 * 4);
        EXPECT_EQ(clip.frame.bytes, 160u * 90u * 4u);
        ++pictures;
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(pictures, 25);
}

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

// An audio track without a single sample: no frame is ever decoded, so the decoder never
// learns its profile, and the end must still come.
TEST(DecodeLoop, AudioTrackWithoutSamplesEnds) {
    std::vector<uint8_t> file = clip_bytes("stereo.mp4");
    const std::string table = "moov/trak#1/mdia/minf/stbl/";
    mp4edit::set_be32(file, mp4edit::find(file, table + "stsz").payload + 8, 0);
    for (const char* box : {"stts", "stsc", "stco"}) {
        mp4edit::set_be32(file, mp4edit::find(file, table + box).payload + 4, 0);
    }
    OpenClip clip(file);
    ASSERT_EQ(clip.result, 0);
    int pictures = 0;
    int32_t result = 0;
    for (int i = 0; i < 1000 && (result = vnv_next(clip.handle, &clip.frame)) > 0; ++i) {
        EXPECT_EQ(result, VNV_KIND_VIDEO);
        ++pictures;
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(pictures, 30);
    EXPECT_EQ(vnv_next(clip.handle, &clip.frame), 0);
}

// Audio frames whose own times run at twice the real rate drift away from the running position:
// each one more than 100 ms off is refused, and the loop goes on to the end after it.
TEST(DecodeLoop, AudioFarOffTheRunningPositionIsRefusedAndSkipped) {
    std::vector<uint8_t> file = clip_bytes("stereo.mp4");
    const mp4edit::Box stts = mp4edit::find(file, "moov/trak#1/mdia/minf/stbl/stts");
    ASSERT_EQ(mp4edit::be32(file, stts.payload + 12), 1024u);  // first entry's delta
    mp4edit::set_be32(file, stts.payload + 12, 2048);
    OpenClip clip(file);
    ASSERT_EQ(clip.result, 0);
    int refused = 0;
    int64_t next_block_pts = -1;
    int32_t result = 0;
    for (int i = 0; i < 10000; ++i) {
        result = vnv_next(clip.handle, &clip.frame);
        if (result == kInvalidData) {
            ++refused;
            continue;
        }
        if (result <= 0) {
            break;
        }
        if (result == VNV_KIND_AUDIO) {
            // Accepted blocks keep to the running position, refused frames leave it alone.
            if (next_block_pts >= 0) {
                EXPECT_EQ(clip.frame.pts_us, next_block_pts);
            }
            next_block_pts = clip.frame.pts_us + clip.frame.duration_us;
        }
    }
    EXPECT_EQ(result, 0);
    EXPECT_GT(refused, 0);
    EXPECT_GT(next_block_pts, 0);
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

// Damaged sample data: whatever the decoders make of it, every call answers with a unit, the
// end or an error code, and the loop still comes to its end.
TEST(DecodeLoop, DamagedSamplesGetAnswersNotCrashes) {
    const std::vector<uint8_t> original = clip_bytes("stereo.mp4");
    const mp4edit::Box mdat = mp4edit::find(original, "mdat");
    struct Damage {
        size_t every;  // flip every n-th byte of the samples
        size_t from;   // from this offset into the samples
        uint8_t mask;
    };
    const Damage damages[] = {
        {97, 0, 0x5A}, {13, 0, 0xFF}, {1, mdat.size / 2, 0xFF}, {3, 200, 0x80}};
    int opened = 0;
    for (const Damage& damage : damages) {
        std::vector<uint8_t> file = original;
        for (size_t i = mdat.payload + damage.from; i < mdat.offset + mdat.size;
             i += damage.every) {
            file[i] ^= damage.mask;
        }
        MemoryFile memory(file);
        const vnv_io io = memory.io();
        const vnv_bounds bounds = valid_bounds();
        vnv_decoder* handle = nullptr;
        if (vnv_open(&io, &bounds, &handle, nullptr, 0) != 0) {
            continue;  // refused at the opening: an answer too
        }
        ++opened;
        vnv_frame frame{};
        frame.size = sizeof(vnv_frame);
        int32_t result = -1;
        for (int i = 0; i < 5000 && result != 0; ++i) {
            result = vnv_next(handle, &frame);
            EXPECT_LE(result, 2);
            if (result == VNV_KIND_VIDEO) {
                EXPECT_EQ(frame.bytes, 320u * 240u * 4u);
            }
        }
        EXPECT_EQ(result, 0) << "every " << damage.every << " from " << damage.from;
        vnv_close(handle);
    }
    EXPECT_GT(opened, 0);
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
