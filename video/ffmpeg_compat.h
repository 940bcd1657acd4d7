// The FFmpeg headers the library uses, plus the few names that newer FFmpeg generations spell
// differently from the oldest one we build against (Debian 12 ships FFmpeg 5.1). Every fallback
// is chosen by testing for the feature itself, never by comparing version numbers.
#ifndef VORNIK_VIDEO_FFMPEG_COMPAT_H
#define VORNIK_VIDEO_FFMPEG_COMPAT_H

#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/pixfmt.h>
#include <libavutil/time.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// Codec profiles moved from FF_PROFILE_* to AV_PROFILE_* (same values); both are macros.
#ifndef AV_PROFILE_UNKNOWN
#define AV_PROFILE_UNKNOWN FF_PROFILE_UNKNOWN
#endif
#ifndef AV_PROFILE_AAC_LOW
#define AV_PROFILE_AAC_LOW FF_PROFILE_AAC_LOW
#endif

// AVFrame.duration replaced AVFrame.pkt_duration. The build system tests for the member and
// defines VNV_HAVE_AVFRAME_DURATION to 1 or 0.
#ifndef VNV_HAVE_AVFRAME_DURATION
#error "VNV_HAVE_AVFRAME_DURATION must be set by the build (feature test on struct AVFrame)"
#endif

namespace vornik::video {

// Duration of a decoded frame in its stream's time base; 0 when unknown.
inline int64_t frame_duration(const AVFrame* frame) {
#if VNV_HAVE_AVFRAME_DURATION
    return frame->duration;
#else
    return frame->pkt_duration;
#endif
}

}  // namespace vornik::video

#endif  // VORNIK_VIDEO_FFMPEG_COMPAT_H
