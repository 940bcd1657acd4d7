// The handle: its initial state, the stop test, cancellation and closing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "decoder_handle.h"
#include "ffmpeg_compat.h"
#include "support/memory_io.h"
#include "support/test_handle.h"
#include "support/test_records.h"
#include "vnv_decoder.h"

using vornik::video::must_stop;

namespace {

// The result vnv_next returns once the handle must stop.
constexpr int32_t kExit = -1414092869;
constexpr int32_t kBadArgument = -22;

TEST(BoundaryHandle, StartsWithItsInitialValuesAndOwnCopiesOfTheRecords) {
    MemoryFile file;
    vnv_io io = file.io();
    vnv_bounds bounds = valid_bounds();
    bounds.preparation_timeout_ms = 1234;
    const int64_t before = av_gettime_relative();
    // The handle is made between two clock reads, so the deadline can be bounded from both sides.
    vnv_decoder* decoder = make_handle(io, bounds);
    const int64_t after = av_gettime_relative();
    ASSERT_NE(decoder, nullptr);

    // The caller's records may change or die once the opening has them.
    const vnv_io io_copy = io;
    const vnv_bounds bounds_copy = bounds;
    // The caller's records are wiped after opening; the handle's copies must still match the
    // originals.
    std::memset(&io, 0, sizeof io);
    std::memset(&bounds, 0, sizeof bounds);
    EXPECT_EQ(std::memcmp(&decoder->io, &io_copy, sizeof io_copy), 0);
    EXPECT_EQ(std::memcmp(&decoder->bounds, &bounds_copy, sizeof bounds_copy), 0);

    EXPECT_EQ(decoder->video_stream, -1);
    EXPECT_EQ(decoder->audio_stream, -1);
    EXPECT_EQ(decoder->last_video_pts_us, INT64_MIN);
    EXPECT_EQ(decoder->next_audio_pts_us, INT64_MIN);
    // The deadline is the start time plus the timeout in microseconds: 1234 ms gives 1234000.
    EXPECT_GE(decoder->deadline_us, before + 1234000);
    EXPECT_LE(decoder->deadline_us, after + 1234000);
    EXPECT_EQ(decoder->format_ctx, nullptr);
    EXPECT_EQ(decoder->avio_ctx, nullptr);
    EXPECT_EQ(decoder->out_buffer, nullptr);
    EXPECT_EQ(decoder->out_capacity, 0u);
    EXPECT_EQ(decoder->header_duration_us, 0);
    // Summing the flags checks all seven in one expectation.
    EXPECT_EQ(decoder->input_ended + decoder->video_flushed + decoder->audio_flushed +
                  decoder->video_drained + decoder->audio_drained + decoder->packet_pending +
                  decoder->end_reported,
              0);
    EXPECT_EQ(decoder->cancelled.load(), 0);
    EXPECT_EQ(decoder->info.size, 0u);
    // Making the handle asks the caller's callbacks nothing.
    EXPECT_EQ(file.seek_calls + file.read_calls, 0);
    vnv_close(decoder);
}

TEST(BoundaryHandle, StopTestFollowsCancelThenDeadline) {
    MemoryFile file;
    vnv_decoder* decoder = make_handle(file.io());
    ASSERT_NE(decoder, nullptr);
    EXPECT_FALSE(must_stop(decoder));  // deadline seconds away
    // A deadline of 1 µs lies in the past on the relative clock.
    decoder->deadline_us = 1;
    EXPECT_TRUE(must_stop(decoder));  // deadline passed
    // A deadline of 0 turns the deadline check off.
    decoder->deadline_us = 0;
    EXPECT_FALSE(must_stop(decoder));  // no deadline: only cancelling stops the handle
    vnv_cancel(decoder);
    EXPECT_TRUE(must_stop(decoder));
    vnv_cancel(decoder);  // a second cancel changes nothing
    EXPECT_TRUE(must_stop(decoder));
    EXPECT_EQ(decoder->cancelled.load(), 1);
    vnv_close(decoder);
}

TEST(BoundaryHandle, CancelFromAnotherThreadStopsTheHandle) {
    MemoryFile file;
    vnv_decoder* decoder = make_handle(file.io());
    ASSERT_NE(decoder, nullptr);
    decoder->deadline_us = 0;
    std::thread canceller([decoder] { vnv_cancel(decoder); });
    // join orders the other thread's cancel before the checks that follow.
    canceller.join();
    EXPECT_TRUE(must_stop(decoder));
    vnv_frame frame{};
    frame.size = sizeof frame;
    // A cancelled handle stops vnv_next, which returns kExit.
    EXPECT_EQ(vnv_next(decoder, &frame), kExit);
    vnv_close(decoder);
}

TEST(BoundaryHandle, NextRejectsMissingOrWrongRecordsBeforeAnything) {
    MemoryFile file;
    vnv_decoder* decoder = make_handle(file.io());
    ASSERT_NE(decoder, nullptr);
    // The handle is cancelled first: getting kBadArgument rather than kExit shows the record
    // checks run before the stop test.
    vnv_cancel(decoder);
    vnv_frame frame;
    std::memset(&frame, 0x5A, sizeof frame);
    // One byte short of the 48-byte frame record. The 0x5A fill and the memcmp below show vnv_next
    // wrote nothing.
    frame.size = 47;
    const vnv_frame before = frame;
    EXPECT_EQ(vnv_next(nullptr, &frame), kBadArgument);
    EXPECT_EQ(vnv_next(decoder, nullptr), kBadArgument);
    EXPECT_EQ(vnv_next(decoder, &frame), kBadArgument);
    EXPECT_EQ(std::memcmp(&frame, &before, sizeof frame), 0);
    vnv_close(decoder);
}

TEST(BoundaryHandle, CloseFreesWhatAHalfBuiltHandleHolds) {
    // Leak and double-free checking comes from the sanitizer build.
    MemoryFile file;
    vnv_decoder* decoder = make_handle(file.io());
    ASSERT_NE(decoder, nullptr);
    // These fields are filled by hand, as an opening that stopped partway would leave them.
    decoder->packet = av_packet_alloc();
    decoder->decoded_frame = av_frame_alloc();
    decoder->format_ctx = avformat_alloc_context();
    auto* io_buffer = static_cast<uint8_t*>(av_malloc(32768));
    ASSERT_NE(io_buffer, nullptr);
    // A read-only context (write flag 0) with the handle as its opaque pointer and no callbacks.
    decoder->avio_ctx = avio_alloc_context(io_buffer, 32768, 0, decoder, nullptr, nullptr, nullptr);
    ASSERT_NE(decoder->avio_ctx, nullptr);
    // FFmpeg may replace the I/O buffer; close must free the one held at the end.
    auto* replacement = static_cast<uint8_t*>(av_malloc(1024));
    ASSERT_NE(replacement, nullptr);
    // The old buffer is freed here, so the replacement is the only buffer still held.
    av_free(decoder->avio_ctx->buffer);
    decoder->avio_ctx->buffer = replacement;
    decoder->out_buffer = static_cast<uint8_t*>(av_malloc(64));
    decoder->out_capacity = 64;
    // Close must free the packet, the frame, both contexts, the replacement I/O buffer and
    // out_buffer.
    vnv_close(decoder);
}

}  // namespace
