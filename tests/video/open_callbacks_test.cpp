// The opening as the handle sees it: the state that a successful opening leaves, and the custom
// I/O callbacks through which FFmpeg reads the caller's file.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ffmpeg_compat.h"
#include "open_steps.h"
#include "support/clips.h"
#include "support/error_codes.h"
#include "support/memory_io.h"
#include "support/test_handle.h"
#include "support/test_records.h"
#include "vnv_decoder.h"

using vornik::video::avio_read_cb;
using vornik::video::avio_seek_cb;
using vornik::video::interrupt_cb;

namespace {

// An open handle stands at the start with fresh decoders and no deadline.
TEST(OpenValidation, LeavesTheHandleReadyForDecoding) {
    // The stereo clip has both a video and an audio track, so a successful opening is expected to
    // leave a video decoder, an audio decoder and a resampler on the handle.
    MemoryFile file(clip_bytes("stereo.mp4"));
    const vnv_io io = file.io();
    const vnv_bounds bounds = valid_bounds();
    vnv_decoder* handle = nullptr;
    ASSERT_EQ(vnv_open(&io, &bounds, &handle, nullptr, 0), 0);
    // A deadline of 0 means no deadline (see the last test below), so decoding after the opening
    // is never cut short by the preparation timeout.
    EXPECT_EQ(handle->deadline_us, 0);
    EXPECT_NE(handle->video_codec, nullptr);
    EXPECT_NE(handle->audio_codec, nullptr);
    EXPECT_NE(handle->resampler, nullptr);
    EXPECT_EQ(handle->scaler, nullptr);
    EXPECT_EQ(handle->out_buffer, nullptr);
    // The seven progress flags are added up so that one expectation covers them all: a flag that
    // the opening left set would make the sum nonzero.
    EXPECT_EQ(handle->input_ended + handle->video_flushed + handle->audio_flushed +
                  handle->video_drained + handle->audio_drained + handle->packet_pending +
                  handle->end_reported,
              0);
    vnv_close(handle);

    // With no audio track, the audio side starts out drained and the end already reported, unlike
    // the stereo clip above.
    MemoryFile silent(clip_bytes("video_only.mp4"));
    const vnv_io silent_io = silent.io();
    ASSERT_EQ(vnv_open(&silent_io, &bounds, &handle, nullptr, 0), 0);
    EXPECT_EQ(handle->audio_codec, nullptr);
    EXPECT_EQ(handle->audio_drained, 1);
    EXPECT_EQ(handle->end_reported, 1);
    vnv_close(handle);
}

// The custom I/O callbacks through which FFmpeg reads the caller's file.
class OpenCallbacks : public ::testing::Test {
protected:
    // The fixture's io is copied first so that tests can also drive the same MemoryFile directly
    // through io.seek, beside the handle's callbacks.
    void SetUp() override {
        io = file.io();
        handle = make_handle(io);
        ASSERT_NE(handle, nullptr);
    }
    void TearDown() override { vnv_close(handle); }

    // One hundred bytes of filler: only the size matters here, since it is what AVSEEK_SIZE
    // reports and where seeking to 100 hits the end.
    MemoryFile file{std::vector<uint8_t>(100, 7)};
    vnv_io io{};
    vnv_decoder* handle = nullptr;
    uint8_t buffer[16] = {};
};

TEST_F(OpenCallbacks, ReadTurnsTheCallersAnswersIntoFfmpegResults) {
    EXPECT_EQ(avio_read_cb(handle, buffer, 16), 16);
    file.read_overshoot = 1;
    EXPECT_EQ(avio_read_cb(handle, buffer, 16), AVERROR_INVALIDDATA);
    file.read_overshoot = 0;
    // The position is moved through the caller's seek directly, bypassing avio_seek_cb, so the
    // next read finds no bytes left and must become AVERROR_EOF.
    ASSERT_EQ(io.seek(io.user, 100, 0), 100);
    EXPECT_EQ(avio_read_cb(handle, buffer, 16), AVERROR_EOF);
    file.fail_read_after = 0;
    file.read_error = -5;
    EXPECT_EQ(avio_read_cb(handle, buffer, 16), -5);
}

TEST_F(OpenCallbacks, SeekPassesTheCallersAnswerOn) {
    EXPECT_EQ(avio_seek_cb(handle, 40, 0), 40);
    EXPECT_EQ(file.position(), 40);
    EXPECT_EQ(avio_seek_cb(handle, 0, AVSEEK_SIZE), 100);
    EXPECT_EQ(avio_seek_cb(handle, 0, 2), -22);  // the caller's own error, unchanged
}

TEST_F(OpenCallbacks, StopBeforeAskingTheCallerOnceCancelled) {
    EXPECT_EQ(interrupt_cb(handle), 0);
    vnv_cancel(handle);
    // The counts are taken after the handle was made, so only calls made after the cancel would
    // change them.
    const int32_t reads = file.read_calls;
    const int32_t seeks = file.seek_calls;
    EXPECT_EQ(avio_read_cb(handle, buffer, 16), kExit);
    EXPECT_EQ(avio_seek_cb(handle, 0, 0), kExit);
    EXPECT_EQ(interrupt_cb(handle), 1);
    EXPECT_EQ(file.read_calls, reads);
    EXPECT_EQ(file.seek_calls, seeks);
}

TEST_F(OpenCallbacks, StopOncePastTheDeadlineAndNeverWithoutOne) {
    // One microsecond before now on FFmpeg's monotonic clock is already past, so the deadline has
    // expired.
    handle->deadline_us = av_gettime_relative() - 1;
    EXPECT_EQ(interrupt_cb(handle), 1);
    EXPECT_EQ(avio_read_cb(handle, buffer, 16), kExit);
    EXPECT_EQ(avio_seek_cb(handle, 0, 0), kExit);
    handle->deadline_us = 0;
    EXPECT_EQ(interrupt_cb(handle), 0);
    EXPECT_EQ(avio_read_cb(handle, buffer, 16), 16);
}

}  // namespace
