// The pieces of the opening that FFmpeg calls back into or that vnv_next relies on: the custom
// I/O callbacks over the caller's file, the demuxer's interrupt callback, and the decoder set-up.
#ifndef VORNIK_VIDEO_OPEN_STEPS_H
#define VORNIK_VIDEO_OPEN_STEPS_H

#include <cstdint>

#include "ffmpeg_compat.h"
#include "vnv_decoder.h"

namespace vornik::video {

// Bytes in the custom I/O context's buffer.
constexpr int kIoBufferBytes = 32768;

// Rate of the audio blocks that vnv_next hands out.
constexpr int kOutputSampleRate = 31250;

// The microsecond time base that every time crossing the boundary uses.
constexpr AVRational kMicroseconds = {1, 1000000};

// Read callback of the custom I/O context (opaque: the handle). Stops with AVERROR_EXIT before
// asking the caller once the handle must stop; a result above size is AVERROR_INVALIDDATA, 0 is
// AVERROR_EOF, anything else is passed on.
int avio_read_cb(void* opaque, uint8_t* buffer, int size);

// Seek callback: the same stop test, then the caller's seek, its result unchanged.
int64_t avio_seek_cb(void* opaque, int64_t offset, int whence);

// Interrupt callback of the demuxer: 1 asks FFmpeg to stop.
int interrupt_cb(void* opaque);

// Opens the decoder for one stream with the handle's thread count and the stream's time base.
// Returns 0 with the context at *destination, or AVERROR_DECODER_NOT_FOUND, AVERROR(ENOMEM) or
// FFmpeg's error (nothing stored then).
int open_codec(vnv_decoder* decoder, int stream_index, AVCodecContext** destination);

// The 5.1 H.264 decoder reports full-range 4:2:0 as the deprecated YUVJ420P; it is the same
// layout as YUV420P with full range, and both are accepted.
inline bool is_8bit_yuv420(int format) {
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

// True for the transfer characteristics (PQ, HLG) and colour spaces (BT.2020) that are refused.
inline bool is_hdr_or_bt2020(int transfer, int colour_space) {
    return transfer == AVCOL_TRC_SMPTE2084 || transfer == AVCOL_TRC_ARIB_STD_B67 ||
           colour_space == AVCOL_SPC_BT2020_NCL || colour_space == AVCOL_SPC_BT2020_CL;
}

}  // namespace vornik::video

#endif  // VORNIK_VIDEO_OPEN_STEPS_H
