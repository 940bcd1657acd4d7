// The decoding handle behind the opaque vnv_decoder pointer (named by the public header, so it
// stays outside the library's namespace). Everything the library keeps lives
// here; separate handles share nothing.
//
// Handles are made only by create_decoder (decoder_handle.h): zero-filled memory from FFmpeg's
// allocator, with the object constructed in place and the initial values below set. They are
// freed only by close_decoder, which releases every FFmpeg member that is not null, so a
// half-built handle can always be closed.
#ifndef VORNIK_VIDEO_VNV_DECODER_H
#define VORNIK_VIDEO_VNV_DECODER_H

#include <atomic>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "vornik_video.h"

struct AVFormatContext;
struct AVIOContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;
struct SwsContext;
struct SwrContext;

namespace vornik::video {

// Value of last_video_pts_us and next_audio_pts_us before anything set them.
constexpr int64_t kUnsetTimeUs = std::numeric_limits<int64_t>::min();

}  // namespace vornik::video

struct vnv_decoder {
    vnv_io io;          // copy of the caller's record
    vnv_bounds bounds;  // copy of the caller's record, all 40 bytes
    vnv_info info;      // what vnv_probe copies out

    AVFormatContext* format_ctx;  // null until allocated; null again after a failed open_input
    AVIOContext* avio_ctx;        // custom I/O over the caller's callbacks (32,768-byte buffer)
    AVCodecContext* video_codec;  // H.264 decoder
    AVCodecContext* audio_codec;  // AAC decoder; null without audio
    AVPacket* packet;             // the one packet buffer
    AVFrame* decoded_frame;       // the one decoded frame, shared by video and audio
    SwsContext* scaler;           // cached YUV-to-RGBA converter; null until the first picture
    SwrContext* resampler;        // to 31,250 Hz s16 stereo; null without audio
    uint8_t* out_buffer;          // the one output buffer, shared by pictures and audio
    uint32_t out_capacity;        // bytes in out_buffer

    // What the resampler was set up to read; every audio frame is checked against these.
    int32_t resampler_in_rate;
    int32_t resampler_in_format;
    int32_t resampler_in_channels;

    int32_t video_stream;    // -1 until found
    int32_t audio_stream;    // -1 when there is none
    int32_t input_ended;     // the demuxer reported the end of the file
    int32_t video_flushed;   // end-of-stream packet sent to the video decoder
    int32_t audio_flushed;   // end-of-stream packet sent to the audio decoder
    int32_t video_drained;   // the video decoder reported its end
    int32_t audio_drained;   // the audio decoder reported its end; 1 from the opening without audio
    int32_t packet_pending;  // packet holds a read packet that its decoder has not yet accepted
    int32_t end_reported;    // final resampler flush done and the end returned; 1 without audio

    int64_t deadline_us;         // preparation deadline on av_gettime_relative(); 0 means none
    int64_t last_video_pts_us;   // time of the last delivered picture; kUnsetTimeUs at first
    int64_t next_audio_pts_us;   // expected time of the next audio block; kUnsetTimeUs = unset
    int64_t header_duration_us;  // video duration from the MP4 headers; 0 when they give none

    // Set to 1 by vnv_cancel (from any thread), never cleared. Read only through must_stop().
    std::atomic<int32_t> cancelled;
};

static_assert(std::atomic<int32_t>::is_always_lock_free, "vnv_cancel needs a lock-free flag");
static_assert(std::is_trivially_destructible<vnv_decoder>::value,
              "close_decoder frees the handle's memory without running a destructor");

#endif  // VORNIK_VIDEO_VNV_DECODER_H
