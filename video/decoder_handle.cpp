// The handle's making, stop test and freeing, shared by the exported functions and the opening.
#include "decoder_handle.h"

#include <cstring>
#include <new>

#include "ffmpeg_compat.h"
#include "vnv_decoder.h"
#include "vnv_messages.h"

namespace vornik::video {

namespace {

// Inclusive at both ends, so in_range(60, 1, 60) holds and in_range(61, 1, 60) does not.
template <typename T>
bool in_range(T value, T low, T high) {
    return value >= low && value <= high;
}

// Tested in this order; zero and negative values are outside every range.
bool bounds_in_range(const vnv_bounds& b) {
    // max_duration_us is in microseconds, so it allows 1 s to 180 s. Fields of type uint32_t
    // cannot be negative, so only 0 fails their lower limit.
    return in_range<int32_t>(b.max_width, 1, 1920) && in_range<int32_t>(b.max_height, 1, 1080) &&
           in_range<uint32_t>(b.max_fps, 1, 60) && in_range<int32_t>(b.threads, 1, 2) &&
           in_range<int64_t>(b.max_duration_us, 1000000, 180000000) &&
           in_range<uint32_t>(b.probe_size, 1, 8388608) &&
           in_range<uint32_t>(b.preparation_timeout_ms, 1, 5000);
}

}  // namespace

void write_message(char* message, size_t message_size, const char* text) {
    if (message == nullptr || message_size == 0) {
        return;
    }
    // If the text is too long, it is cut short: with message_size 8 and a 20-character text, 7
    // characters are copied and the terminator goes at index 7.
    size_t length = std::strlen(text);
    if (length > message_size - 1) {
        length = message_size - 1;
    }
    std::memcpy(message, text, length);
    message[length] = '\0';
}

int create_decoder(const vnv_io* io, const vnv_bounds* bounds, vnv_decoder* const* out,
                   char* message, size_t message_size, vnv_decoder** created) {
    *created = nullptr;
    // The record sizes must equal this build's struct sizes. A caller built against a different
    // layout is rejected before any field after size is copied.
    if (io == nullptr || bounds == nullptr || out == nullptr || io->size != sizeof(vnv_io) ||
        bounds->size != sizeof(vnv_bounds) || io->read == nullptr || io->seek == nullptr) {
        write_message(message, message_size, kMsgDecoderAbiMismatch);
        return AVERROR_INVALIDDATA;
    }
    if (!bounds_in_range(*bounds)) {
        write_message(message, message_size, kMsgInvalidBounds);
        return AVERROR_INVALIDDATA;
    }
    void* memory = av_mallocz(sizeof(vnv_decoder));
    if (memory == nullptr) {
        return AVERROR(ENOMEM);
    }
    // Value-initialising keeps the memory zero-filled and starts the object's (and its atomic
    // flag's) lifetime properly.
    vnv_decoder* decoder = new (memory) vnv_decoder();
    std::memcpy(&decoder->io, io, sizeof(vnv_io));
    std::memcpy(&decoder->bounds, bounds, sizeof(vnv_bounds));
    // -1 means no stream has been chosen yet. Without it, the zero fill would read as stream 0.
    decoder->video_stream = -1;
    decoder->audio_stream = -1;
    decoder->last_video_pts_us = kUnsetTimeUs;
    decoder->next_audio_pts_us = kUnsetTimeUs;
    // The timeout is in milliseconds and the clock counts microseconds. A timeout of 5000 ms puts
    // the deadline 5,000,000 µs after now.
    decoder->deadline_us =
        av_gettime_relative() + static_cast<int64_t>(bounds->preparation_timeout_ms) * 1000;
    *created = decoder;
    return 0;
}

void close_decoder(vnv_decoder* decoder) {
    if (decoder == nullptr) {
        return;
    }
    av_packet_free(&decoder->packet);
    av_frame_free(&decoder->decoded_frame);
    avcodec_free_context(&decoder->video_codec);
    avcodec_free_context(&decoder->audio_codec);
    // sws_freeContext takes the pointer by value and cannot clear it, so the member is set to null
    // here. The other free calls take its address and clear it themselves.
    sws_freeContext(decoder->scaler);
    decoder->scaler = nullptr;
    swr_free(&decoder->resampler);
    if (decoder->format_ctx != nullptr) {
        avformat_close_input(&decoder->format_ctx);
    }
    if (decoder->avio_ctx != nullptr) {
        // FFmpeg may have swapped the buffer since allocation; free the one it holds now.
        av_freep(&decoder->avio_ctx->buffer);
        avio_context_free(&decoder->avio_ctx);
    }
    av_freep(&decoder->out_buffer);
    av_free(decoder);
}

int fail_opening(vnv_decoder* decoder, char* message, size_t message_size, const char* text) {
    close_decoder(decoder);
    write_message(message, message_size, text);
    return AVERROR_INVALIDDATA;
}

bool must_stop(const vnv_decoder* decoder) {
    if (decoder->cancelled.load() != 0) {
        return true;
    }
    // A deadline_us of 0 means there is no deadline. The test is strict, so a poll that reads
    // exactly the deadline does not stop.
    return decoder->deadline_us != 0 && av_gettime_relative() > decoder->deadline_us;
}

}  // namespace vornik::video
