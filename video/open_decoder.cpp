// The opening shared by vnv_open and vnv_probe: from the file size to a handle whose demuxer
// stands at the start of the video and whose decoders and resampler are ready for vnv_next.
#include "open_decoder.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "decoder_handle.h"
#include "ffmpeg_compat.h"
#include "mp4_precheck.h"
#include "open_steps.h"
#include "vnv_decoder.h"
#include "vnv_messages.h"

namespace vornik::video {

namespace {

constexpr int64_t kMaxAnalyzeDurationUs = 2000000;
constexpr int32_t kMaxVideoPackets = 21600;
constexpr int64_t kMinVideoSpanUs = 1000000;
constexpr int64_t kHeaderSpanToleranceUs = 100000;
constexpr double kStreamRateSlack = 0.0001;
constexpr double kMeasuredRateSlack = 0.001;

AVStream* video_stream_of(const vnv_decoder* decoder) {
    return decoder->format_ctx->streams[decoder->video_stream];
}

// AAC-LC by its profile, or, when the demuxer gave none, by the audio object type 2 in the top
// five bits of the AudioSpecificConfig.
bool is_aac_lc(const AVCodecParameters* par) {
    if (par->profile == AV_PROFILE_AAC_LOW) {
        return true;
    }
    return par->profile == AV_PROFILE_UNKNOWN && par->extradata != nullptr &&
           par->extradata_size >= 2 && (par->extradata[0] & 0xF8) == 0x10;
}

// Takes the streams in index order; the first one that breaks a rule decides the message.
const char* apply_stream_rules(vnv_decoder* decoder) {
    AVFormatContext* format = decoder->format_ctx;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* par = format->streams[i]->codecpar;
        const int index = static_cast<int>(i);
        if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            const int channels = par->ch_layout.nb_channels;
            if (decoder->audio_stream >= 0 || par->codec_id != AV_CODEC_ID_AAC || !is_aac_lc(par) ||
                channels < 1 || channels > 2) {
                return kMsgBadAudio;
            }
            decoder->audio_stream = index;
        } else if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            if (decoder->video_stream >= 0 || par->codec_id != AV_CODEC_ID_H264) {
                return kMsgNeedOneH264Track;
            }
            decoder->video_stream = index;
        } else {
            return kMsgUnsupportedTrack;
        }
    }
    if (decoder->video_stream < 0) {
        return kMsgNoVideo;
    }
    return nullptr;
}

bool video_within_limits(const vnv_decoder* decoder, AVRational rate) {
    const AVCodecParameters* par = video_stream_of(decoder)->codecpar;
    const vnv_bounds& bounds = decoder->bounds;
    if (par->width < 1 || par->height < 1 || par->width > bounds.max_width ||
        par->height > bounds.max_height) {
        return false;
    }
    if (rate.num < 1 || rate.den < 1) {
        return false;
    }
    if (static_cast<double>(rate.num) / rate.den > bounds.max_fps + kStreamRateSlack) {
        return false;
    }
    return !is_hdr_or_bt2020(par->color_trc, par->color_space);
}

void fill_info(vnv_decoder* decoder, AVRational rate) {
    const AVCodecParameters* par = video_stream_of(decoder)->codecpar;
    const bool has_audio = decoder->audio_stream >= 0;
    vnv_info& info = decoder->info;
    info.size = sizeof(vnv_info);
    info.width = par->width;
    info.height = par->height;
    info.fps_num = rate.num;
    info.fps_den = rate.den;
    info.has_audio = has_audio ? 1 : 0;
    info.stream_mask = has_audio ? 3u : 1u;
    info.always_one = 1;
    info.duration_us = 0;
    info.start_us = 0;
    info.audio_start_us = 0;
}

// The span of the packets seen so far, or -1 when it does not fit in an int64 (a span that
// large breaks every bound anyway).
int64_t span_of(int64_t earliest, int64_t latest_end) {
    int64_t span = 0;
    if (__builtin_sub_overflow(latest_end, earliest, &span)) {
        return -1;
    }
    return span;
}

// Reads every packet once: each video packet must carry a time and a positive duration, and
// the video span must be plausible and agree with the headers. Leaves the demuxer back at the
// earliest video time.
int scan_video_timing(vnv_decoder* decoder) {
    AVFormatContext* format = decoder->format_ctx;
    const AVStream* video = video_stream_of(decoder);
    AVPacket* packet = decoder->packet;
    const int64_t max_duration = decoder->bounds.max_duration_us;

    int result = av_read_frame(format, packet);
    if (result < 0) {
        return AVERROR_INVALIDDATA;
    }
    int64_t earliest = std::numeric_limits<int64_t>::max();
    int64_t latest_end = std::numeric_limits<int64_t>::min();
    int32_t count = 0;
    while (result >= 0) {
        if (packet->stream_index == decoder->video_stream) {
            bool valid = packet->pts != AV_NOPTS_VALUE && packet->duration > 0;
            if (valid) {
                const int64_t t = av_rescale_q(packet->pts, video->time_base, kMicroseconds);
                const int64_t d = av_rescale_q(packet->duration, video->time_base, kMicroseconds);
                valid = d > 0 && d <= max_duration && t <= std::numeric_limits<int64_t>::max() - d;
                if (valid) {
                    earliest = std::min(earliest, t);
                    latest_end = std::max(latest_end, t + d);
                    ++count;
                    const int64_t span = span_of(earliest, latest_end);
                    valid = count <= kMaxVideoPackets && span >= 0 && span <= max_duration;
                }
            }
            if (!valid) {
                av_packet_unref(packet);
                return AVERROR_INVALIDDATA;
            }
        }
        av_packet_unref(packet);
        if (must_stop(decoder)) {
            return AVERROR_EXIT;
        }
        result = av_read_frame(format, packet);
    }
    if (result != AVERROR_EOF || count < 1) {
        return AVERROR_INVALIDDATA;
    }
    const int64_t span = latest_end - earliest;
    if (span < kMinVideoSpanUs || span > max_duration) {
        return AVERROR_INVALIDDATA;
    }
    const int64_t header = decoder->header_duration_us;
    if (header > 0 &&
        (span > header + kHeaderSpanToleranceUs || span < header - kHeaderSpanToleranceUs)) {
        return AVERROR_INVALIDDATA;
    }
    if (count * 1000000.0 / static_cast<double>(span) >
        decoder->bounds.max_fps + kMeasuredRateSlack) {
        return AVERROR_INVALIDDATA;
    }

    decoder->info.duration_us = span;
    decoder->info.start_us = earliest;
    decoder->info.audio_start_us = earliest;
    if (decoder->audio_stream >= 0) {
        const AVStream* audio = format->streams[decoder->audio_stream];
        if (audio->start_time != AV_NOPTS_VALUE) {
            decoder->info.audio_start_us =
                av_rescale_q(audio->start_time, audio->time_base, kMicroseconds);
        }
    }
    return av_seek_frame(format, decoder->video_stream,
                         av_rescale_q(earliest, kMicroseconds, video->time_base),
                         AVSEEK_FLAG_BACKWARD);
}

// Decodes until the first picture comes out and checks that it is what the stream promised.
// A clip shorter than the decoder's delay gives its first picture only when drained, so at the
// end of the file the decoder gets the end-of-stream packet once. The decoder is reset
// afterwards and the demuxer put back at the start of the video.
int check_first_picture(vnv_decoder* decoder) {
    AVFormatContext* format = decoder->format_ctx;
    AVPacket* packet = decoder->packet;
    AVFrame* picture = decoder->decoded_frame;
    bool drained = false;
    for (;;) {
        int result = av_read_frame(format, packet);
        if (result == AVERROR_EOF && !drained) {
            drained = true;
            result = avcodec_send_packet(decoder->video_codec, nullptr);
            if (result < 0) {
                return result;
            }
        } else if (result < 0) {
            return AVERROR_INVALIDDATA;
        } else if (packet->stream_index != decoder->video_stream) {
            av_packet_unref(packet);
            continue;
        } else {
            result = avcodec_send_packet(decoder->video_codec, packet);
            av_packet_unref(packet);
            if (result < 0) {
                return result;
            }
        }
        result = avcodec_receive_frame(decoder->video_codec, picture);
        if (result == AVERROR(EAGAIN)) {
            continue;
        }
        if (result == AVERROR_EOF) {
            return AVERROR_INVALIDDATA;  // drained without a single picture
        }
        if (result < 0) {
            return result;
        }
        break;
    }
    const bool valid = is_8bit_yuv420(picture->format) &&
                       !is_hdr_or_bt2020(picture->color_trc, picture->colorspace) &&
                       picture->width == decoder->info.width &&
                       picture->height == decoder->info.height;
    av_frame_unref(picture);
    if (!valid) {
        return AVERROR_INVALIDDATA;
    }
    avcodec_flush_buffers(decoder->video_codec);
    const AVStream* video = video_stream_of(decoder);
    return av_seek_frame(format, decoder->video_stream,
                         av_rescale_q(decoder->info.start_us, kMicroseconds, video->time_base),
                         AVSEEK_FLAG_BACKWARD);
}

// The audio decoder as it stands after opening, then the resampler to 31,250 Hz s16 stereo.
int open_audio(vnv_decoder* decoder) {
    int result = open_codec(decoder, decoder->audio_stream, &decoder->audio_codec);
    if (result < 0) {
        return result;
    }
    AVCodecContext* audio = decoder->audio_codec;
    const int channels = audio->ch_layout.nb_channels;
    if ((audio->profile != AV_PROFILE_AAC_LOW && audio->profile != AV_PROFILE_UNKNOWN) ||
        channels < 1 || channels > 2 || audio->sample_rate <= 0) {
        return AVERROR_INVALIDDATA;
    }
    AVChannelLayout stereo{};
    av_channel_layout_from_mask(&stereo, AV_CH_LAYOUT_STEREO);
    result =
        swr_alloc_set_opts2(&decoder->resampler, &stereo, AV_SAMPLE_FMT_S16, kOutputSampleRate,
                            &audio->ch_layout, audio->sample_fmt, audio->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&stereo);
    if (result < 0) {
        return result;
    }
    decoder->resampler_in_rate = audio->sample_rate;
    decoder->resampler_in_format = audio->sample_fmt;
    decoder->resampler_in_channels = channels;
    return swr_init(decoder->resampler);
}

}  // namespace

int avio_read_cb(void* opaque, uint8_t* buffer, int size) {
    const vnv_decoder* decoder = static_cast<const vnv_decoder*>(opaque);
    if (must_stop(decoder)) {
        return AVERROR_EXIT;
    }
    const int32_t got = decoder->io.read(decoder->io.user, buffer, size);
    if (got > size) {
        return AVERROR_INVALIDDATA;
    }
    if (got == 0) {
        return AVERROR_EOF;
    }
    return got;
}

int64_t avio_seek_cb(void* opaque, int64_t offset, int whence) {
    const vnv_decoder* decoder = static_cast<const vnv_decoder*>(opaque);
    if (must_stop(decoder)) {
        return AVERROR_EXIT;
    }
    return decoder->io.seek(decoder->io.user, offset, whence);
}

int interrupt_cb(void* opaque) {
    return must_stop(static_cast<const vnv_decoder*>(opaque)) ? 1 : 0;
}

int open_codec(vnv_decoder* decoder, int stream_index, AVCodecContext** destination) {
    const AVStream* stream = decoder->format_ctx->streams[stream_index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) {
        return AVERROR_DECODER_NOT_FOUND;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (context == nullptr) {
        return AVERROR(ENOMEM);
    }
    int result = avcodec_parameters_to_context(context, stream->codecpar);
    context->thread_count = decoder->bounds.threads;
    context->pkt_timebase = stream->time_base;
    if (result >= 0) {
        result = avcodec_open2(context, codec, nullptr);
    }
    if (result < 0) {
        avcodec_free_context(&context);
        return result;
    }
    *destination = context;
    return 0;
}

int open_decoder(const vnv_io* io, const vnv_bounds* bounds, vnv_decoder** out, char* message,
                 size_t message_size) {
    vnv_decoder* decoder = nullptr;
    int result = create_decoder(io, bounds, out, message, message_size, &decoder);
    if (result < 0) {
        return result;
    }

    // The size query and the pre-check talk to the caller directly, before FFmpeg is involved.
    const int64_t file_size = decoder->io.seek(decoder->io.user, 0, AVSEEK_SIZE);
    if (file_size < 1 || file_size > kMaxMp4FileBytes) {
        return fail_opening(decoder, message, message_size, kMsgFileTooLarge);
    }
    if (check_mp4_headers(decoder, static_cast<uint64_t>(file_size)) < 0) {
        return fail_opening(decoder, message, message_size, kMsgInvalidHeaders);
    }

    decoder->format_ctx = avformat_alloc_context();
    uint8_t* io_buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
    if (decoder->format_ctx != nullptr && io_buffer != nullptr) {
        decoder->avio_ctx = avio_alloc_context(io_buffer, kIoBufferBytes, 0, decoder, avio_read_cb,
                                               nullptr, avio_seek_cb);
    }
    if (decoder->avio_ctx == nullptr) {
        av_free(io_buffer);
        close_decoder(decoder);
        return AVERROR(ENOMEM);
    }
    // The I/O context and the flag that says it is ours go in together, before anything can
    // fail: closing the demuxer then leaves the context alone, and close_decoder frees it once.
    AVFormatContext* format = decoder->format_ctx;
    format->pb = decoder->avio_ctx;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->interrupt_callback.callback = interrupt_cb;
    format->interrupt_callback.opaque = decoder;
    format->probesize = decoder->bounds.probe_size;
    format->max_analyze_duration = kMaxAnalyzeDurationUs;

    // A failed open frees the context and nulls the pointer, as close_decoder expects.
    if (avformat_open_input(&decoder->format_ctx, nullptr, av_find_input_format("mov"), nullptr) <
        0) {
        return fail_opening(decoder, message, message_size, kMsgDemuxerFailed);
    }

    if (const char* broken_rule = apply_stream_rules(decoder)) {
        return fail_opening(decoder, message, message_size, broken_rule);
    }
    const AVRational rate =
        av_guess_frame_rate(decoder->format_ctx, video_stream_of(decoder), nullptr);
    if (!video_within_limits(decoder, rate)) {
        return fail_opening(decoder, message, message_size, kMsgVideoLimits);
    }
    fill_info(decoder, rate);

    decoder->packet = av_packet_alloc();
    decoder->decoded_frame = av_frame_alloc();
    if (decoder->packet == nullptr || decoder->decoded_frame == nullptr) {
        close_decoder(decoder);
        return AVERROR(ENOMEM);
    }

    result = open_codec(decoder, decoder->video_stream, &decoder->video_codec);
    if (result >= 0) {
        result = scan_video_timing(decoder);
    }
    if (result >= 0) {
        result = check_first_picture(decoder);
    }
    if (result < 0) {
        return fail_opening(decoder, message, message_size, kMsgVideoUnverified);
    }

    if (decoder->audio_stream < 0) {
        decoder->audio_drained = 1;
        decoder->end_reported = 1;
    } else if (open_audio(decoder) < 0) {
        return fail_opening(decoder, message, message_size, kMsgAudioSetupFailed);
    }
    decoder->deadline_us = 0;
    *out = decoder;
    return 0;
}

}  // namespace vornik::video
