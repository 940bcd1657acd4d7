// The pull loop behind vnv_next: drives the demuxer and the two decoders just far enough to hand
// out one RGBA picture or one 31,250 Hz stereo audio block, or the end of the file.
#include "decode_loop.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "decoder_handle.h"
#include "ffmpeg_compat.h"
#include "open_steps.h"
#include "vnv_decoder.h"
#include "vornik_video.h"

namespace vornik::video {

namespace {

constexpr int64_t kOutputSampleUs = 32;  // 1,000,000 / 31,250, exactly
constexpr int kMaxBlockSamples = 7812;
constexpr int kStereoSampleBytes = 4;
constexpr int64_t kAudioDriftToleranceUs = 100000;
constexpr uint32_t kMaxOutBufferBytes = 0x3000000;
constexpr int kRgbaBytes = 4;
// The x86 RGBA converter works in runs of 8 pixels and skips the row's tail when the stride has
// no room for a whole run, so pictures are converted with rows padded to 16 pixels, then packed.
constexpr int kConvertRowAlignPixels = 16;

// a - b, false when that does not fit in an int64.
bool checked_sub(int64_t a, int64_t b, int64_t* out) {
    return !__builtin_sub_overflow(a, b, out);
}
bool checked_add(int64_t a, int64_t b, int64_t* out) {
    return !__builtin_add_overflow(a, b, out);
}

// Releases the decoded frame whichever way the picture delivery leaves.
struct FrameRelease {
    AVFrame* frame;
    ~FrameRelease() { av_frame_unref(frame); }
};

int deliver_picture(vnv_decoder* decoder, vnv_frame* out) {
    AVFrame* picture = decoder->decoded_frame;
    FrameRelease release{picture};
    const vnv_info& info = decoder->info;
    if (picture->best_effort_timestamp == AV_NOPTS_VALUE || !is_8bit_yuv420(picture->format) ||
        picture->width != info.width || picture->height != info.height ||
        is_hdr_or_bt2020(picture->color_trc, picture->colorspace)) {
        return AVERROR_INVALIDDATA;
    }
    const AVRational time_base = decoder->format_ctx->streams[decoder->video_stream]->time_base;
    int64_t t = 0;
    if (!checked_sub(av_rescale_q(picture->best_effort_timestamp, time_base, kMicroseconds),
                     info.start_us, &t) ||
        t < 0 || t < decoder->last_video_pts_us || t >= info.duration_us) {
        return AVERROR_INVALIDDATA;
    }
    decoder->last_video_pts_us = t;

    const int width = info.width;
    const int height = info.height;
    const int packed_stride = width * kRgbaBytes;
    const int padded_stride = (width + kConvertRowAlignPixels - 1) / kConvertRowAlignPixels *
                              kConvertRowAlignPixels * kRgbaBytes;
    if (ensure_out_buffer(
            decoder, static_cast<uint32_t>(padded_stride) * static_cast<uint32_t>(height)) < 0) {
        return AVERROR(ENOMEM);
    }
    // YUVJ420P is YUV420P with full range; the scaler is always given the latter so that the
    // range below is the only one in force.
    const bool full_range =
        picture->color_range == AVCOL_RANGE_JPEG || picture->format == AV_PIX_FMT_YUVJ420P;
    decoder->scaler =
        sws_getCachedContext(decoder->scaler, width, height, AV_PIX_FMT_YUV420P, width, height,
                             AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (decoder->scaler == nullptr) {
        return AVERROR(ENOMEM);
    }
    const int* coefficients = sws_getCoefficients(
        picture->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT);
    sws_setColorspaceDetails(decoder->scaler, coefficients, full_range ? 1 : 0, coefficients, 1, 0,
                             1 << 16, 1 << 16);
    uint8_t* const destination[4] = {decoder->out_buffer, nullptr, nullptr, nullptr};
    const int destination_stride[4] = {padded_stride, 0, 0, 0};
    sws_scale(decoder->scaler, picture->data, picture->linesize, 0, height, destination,
              destination_stride);
    for (int row = 1; row < height; ++row) {
        std::memmove(decoder->out_buffer + static_cast<size_t>(row) * packed_stride,
                     decoder->out_buffer + static_cast<size_t>(row) * padded_stride,
                     static_cast<size_t>(packed_stride));
    }

    const int64_t duration = frame_duration(picture);
    const int64_t duration_us = duration > 0 ? av_rescale_q(duration, time_base, kMicroseconds) : 0;
    if (duration_us == 0) {
        return AVERROR_INVALIDDATA;
    }
    out->size = sizeof(vnv_frame);
    out->kind = VNV_KIND_VIDEO;
    out->width = width;
    out->height = height;
    out->stride = packed_stride;
    out->bytes = static_cast<uint32_t>(packed_stride) * static_cast<uint32_t>(height);
    out->pts_us = t;
    out->duration_us = duration_us;
    out->data = decoder->out_buffer;
    return VNV_KIND_VIDEO;
}

// The audio frame must match what the resampler was set up for: it reads as many planes and
// samples as it was told, so a frame whose layout changed mid-stream would be read past its end.
bool frame_matches_resampler(const AVFrame* frame, const vnv_decoder* decoder) {
    return frame->sample_rate == decoder->resampler_in_rate &&
           frame->format == decoder->resampler_in_format &&
           frame->ch_layout.nb_channels == decoder->resampler_in_channels;
}

// The block's time for a decoded frame: its own time, less the samples that the resampler
// still held, checked against the running position when there is one.
int audio_block_time(const vnv_decoder* decoder, int64_t delay, int rate, int64_t* pos) {
    const AVFrame* frame = decoder->decoded_frame;
    if (frame->best_effort_timestamp == AV_NOPTS_VALUE) {
        return AVERROR_INVALIDDATA;
    }
    const AVRational time_base = decoder->format_ctx->streams[decoder->audio_stream]->time_base;
    int64_t m = 0;
    if (!checked_sub(av_rescale_q(frame->best_effort_timestamp, time_base, kMicroseconds),
                     decoder->info.start_us, &m) ||
        !checked_sub(m, av_rescale(delay, 1000000, rate), &m) ||
        m == std::numeric_limits<int64_t>::min()) {
        return AVERROR_INVALIDDATA;
    }
    const int64_t running = decoder->next_audio_pts_us;
    if (running == kUnsetTimeUs) {
        *pos = m;
        return 0;
    }
    int64_t drift = 0;
    if (!checked_sub(m, running, &drift) || drift > kAudioDriftToleranceUs ||
        drift < -kAudioDriftToleranceUs) {
        return AVERROR_INVALIDDATA;
    }
    *pos = running;
    return 0;
}

}  // namespace

int ensure_out_buffer(vnv_decoder* decoder, uint32_t bytes) {
    if (bytes > kMaxOutBufferBytes) {
        return AVERROR_INVALIDDATA;
    }
    if (bytes <= decoder->out_capacity) {
        return 0;
    }
    void* grown = av_realloc(decoder->out_buffer, bytes);
    if (grown == nullptr) {
        return AVERROR(ENOMEM);
    }
    decoder->out_buffer = static_cast<uint8_t*>(grown);
    decoder->out_capacity = bytes;
    return 0;
}

namespace {

// Where the samples of the next audio block come from.
enum class audio_source {
    decoded_frame,        // the frame that the audio decoder has just returned, after what the
                          // resampler still holds
    resampler_remainder,  // only what the resampler still holds, at the end of the file
};

// Turns the samples of the given source into one block of at most 7,812 samples. 2 with the
// block in *out, 0 when there is nothing to deliver, or a negative error.
int emit_audio(vnv_decoder* decoder, vnv_frame* out, audio_source source) {
    const bool flush = source == audio_source::resampler_remainder;
    const AVCodecContext* audio = decoder->audio_codec;
    const AVFrame* frame = decoder->decoded_frame;
    const int rate = audio->sample_rate;
    const int64_t delay = swr_get_delay(decoder->resampler, rate);
    // A track that never produced a sample leaves the profile unknown; with nothing held there
    // is nothing to flush, and the end must still be reached.
    if (flush && delay <= 0) {
        return 0;
    }
    if (audio->profile != AV_PROFILE_AAC_LOW) {
        return AVERROR_INVALIDDATA;
    }
    if (!flush && !frame_matches_resampler(frame, decoder)) {
        return AVERROR_INVALIDDATA;
    }
    const int incoming = flush ? 0 : frame->nb_samples;
    const int64_t due = av_rescale_rnd(delay + incoming, kOutputSampleRate, rate, AV_ROUND_UP);
    if (due <= 0) {
        return 0;
    }
    const int cap = due < kMaxBlockSamples ? static_cast<int>(due) : kMaxBlockSamples;
    if (ensure_out_buffer(decoder, static_cast<uint32_t>(cap) * kStereoSampleBytes) < 0) {
        return AVERROR(ENOMEM);
    }
    uint8_t* destination[1] = {decoder->out_buffer};
    const int got = flush
                        ? swr_convert(decoder->resampler, destination, cap, nullptr, 0)
                        : swr_convert(decoder->resampler, destination, cap,
                                      const_cast<const uint8_t**>(frame->extended_data), incoming);
    if (got <= 0) {
        return got;
    }

    int64_t pos = decoder->next_audio_pts_us;
    if (flush) {
        // Samples with no running position have no defined time; they are dropped.
        if (pos == kUnsetTimeUs) {
            return 0;
        }
    } else {
        const int result = audio_block_time(decoder, delay, rate, &pos);
        if (result < 0) {
            return result;
        }
    }
    int64_t next = 0;
    if (!checked_add(pos, got * kOutputSampleUs, &next)) {
        return AVERROR_INVALIDDATA;
    }
    decoder->next_audio_pts_us = next;

    int kept = got;
    if (pos < 0) {
        const int64_t cut = av_rescale_rnd(-pos, kOutputSampleRate, 1000000, AV_ROUND_UP);
        if (cut >= got) {
            return 0;
        }
        kept = got - static_cast<int>(cut);
        std::memmove(decoder->out_buffer, decoder->out_buffer + cut * kStereoSampleBytes,
                     static_cast<size_t>(kept) * kStereoSampleBytes);
        pos += cut * kOutputSampleUs;
    }
    out->size = sizeof(vnv_frame);
    out->kind = VNV_KIND_AUDIO;
    out->width = 0;
    out->height = 0;
    out->stride = kStereoSampleBytes;
    out->bytes = static_cast<uint32_t>(kept) * kStereoSampleBytes;
    out->pts_us = pos;
    out->duration_us = kept * kOutputSampleUs;
    out->data = decoder->out_buffer;
    return VNV_KIND_AUDIO;
}

}  // namespace

int next_unit(vnv_decoder* decoder, vnv_frame* frame) {
    for (;;) {
        if (must_stop(decoder)) {
            return AVERROR_EXIT;
        }
        // A ready picture always goes before audio.
        int result = avcodec_receive_frame(decoder->video_codec, decoder->decoded_frame);
        if (result >= 0) {
            return deliver_picture(decoder, frame);
        }
        if (result == AVERROR_EOF) {
            decoder->video_drained = 1;
        } else if (result != AVERROR(EAGAIN)) {
            return result;
        }

        if (decoder->audio_codec != nullptr && !decoder->audio_drained) {
            result = avcodec_receive_frame(decoder->audio_codec, decoder->decoded_frame);
            if (result >= 0) {
                result = emit_audio(decoder, frame, audio_source::decoded_frame);
                av_frame_unref(decoder->decoded_frame);
                if (result != 0) {
                    return result;
                }
                continue;
            }
            if (result == AVERROR_EOF) {
                decoder->audio_drained = 1;
            } else if (result != AVERROR(EAGAIN)) {
                return result;
            }
        }

        if (decoder->input_ended) {
            if (!decoder->video_flushed) {
                result = avcodec_send_packet(decoder->video_codec, nullptr);
                if (result < 0 && result != AVERROR_EOF) {
                    return result;
                }
                decoder->video_flushed = 1;
                continue;
            }
            if (decoder->audio_codec != nullptr && !decoder->audio_flushed) {
                result = avcodec_send_packet(decoder->audio_codec, nullptr);
                if (result < 0 && result != AVERROR_EOF) {
                    return result;
                }
                decoder->audio_flushed = 1;
                continue;
            }
            if (!decoder->video_drained || !decoder->audio_drained) {
                return AVERROR_INVALIDDATA;
            }
            if (decoder->end_reported) {
                return 0;
            }
            result = emit_audio(decoder, frame, audio_source::resampler_remainder);
            if (result != 0) {
                return result;
            }
            decoder->end_reported = 1;
            return 0;
        }

        AVPacket* packet = decoder->packet;
        if (decoder->packet_pending) {
            AVCodecContext* target = packet->stream_index == decoder->video_stream
                                         ? decoder->video_codec
                                         : decoder->audio_codec;
            result = avcodec_send_packet(target, packet);
            if (result == AVERROR(EAGAIN)) {
                continue;
            }
            av_packet_unref(packet);
            decoder->packet_pending = 0;
            if (result < 0) {
                return result;
            }
            continue;
        }

        result = av_read_frame(decoder->format_ctx, packet);
        if (result == AVERROR_EOF) {
            decoder->input_ended = 1;
        } else if (result < 0) {
            return result;
        } else if (packet->stream_index == decoder->video_stream ||
                   (decoder->audio_codec != nullptr &&
                    packet->stream_index == decoder->audio_stream)) {
            decoder->packet_pending = 1;
        } else {
            av_packet_unref(packet);
        }
    }
}

}  // namespace vornik::video
