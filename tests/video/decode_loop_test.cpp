// vnv_next through the public interface: its arguments, its end and cancel sequences, audio
// that breaks the timing rules and damaged samples.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/clips.h"
#include "support/error_codes.h"
#include "support/memory_io.h"
#include "support/mp4_edit.h"
#include "support/open_clip.h"
#include "support/test_records.h"
#include "vornik_video.h"

namespace {

constexpr int32_t kBadArgument = -22;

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

}  // namespace
