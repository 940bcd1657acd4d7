/*
 * vornik_video: validates one short MP4 file (one H.264 video track, optionally one AAC-LC
 * audio track) read through the caller's own callbacks, and decodes it into RGBA pictures and
 * 31,250 Hz signed 16-bit stereo audio blocks.
 *
 * Every record begins with its own byte size, which the caller fills in and the library checks.
 * The records are a binary interface: sizes, offsets and padding are fixed (checked below).
 * Results are 0 or positive for success and negative FFmpeg error codes otherwise; the codes
 * that the library itself returns are, with their values:
 *   AVERROR(ENOMEM)       -12          an allocation failed
 *   AVERROR(EINVAL)       -22          vnv_next: a null handle or frame, or a wrong frame size
 *   AVERROR_INVALIDDATA   -1094995529  the file or a decoded unit breaks a rule
 *   AVERROR_EXIT          -1414092869  vnv_next: the handle was cancelled
 */
#ifndef VORNIK_VIDEO_H
#define VORNIK_VIDEO_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(VORNIK_VIDEO_BUILD)
#define VNV_API __declspec(dllexport)
#else
#define VNV_API __declspec(dllimport)
#endif
#elif defined(VORNIK_VIDEO_BUILD)
#define VNV_API __attribute__((visibility("default")))
#else
#define VNV_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Indexes accepted by vnv_struct_size. */
#define VNV_STRUCT_IO 0u
#define VNV_STRUCT_BOUNDS 1u
#define VNV_STRUCT_INFO 2u
#define VNV_STRUCT_FRAME 3u

/* vnv_frame.kind, and the vnv_next result that delivered the unit. */
#define VNV_KIND_VIDEO 1u
#define VNV_KIND_AUDIO 2u

/*
 * The caller's file. read copies up to size bytes and returns how many (1 to size), 0 at the
 * end of the file or a negative FFmpeg error. seek with whence 0 moves to an absolute offset and
 * returns it; with whence 0x10000 (AVSEEK_SIZE) it returns the file size without moving. Both
 * callbacks and user must stay usable until vnv_close; the record itself is copied.
 */
typedef struct vnv_io {
    uint32_t size; /* 32 */
    void* user;
    int32_t (*read)(void* user, uint8_t* buffer, int32_t size);
    int64_t (*seek)(void* user, int64_t offset, int32_t whence);
} vnv_io;

/* The caller's limits for one file; each field has an accepted range, checked on opening. */
typedef struct vnv_bounds {
    uint32_t size;                   /* 40 */
    int32_t max_width;               /* 1 to 1920 */
    int32_t max_height;              /* 1 to 1080 */
    uint32_t max_fps;                /* 1 to 60 */
    int32_t threads;                 /* 1 to 2, for both FFmpeg decoders */
    uint32_t probe_size;             /* 1 to 8,388,608 bytes */
    uint32_t preparation_timeout_ms; /* 1 to 5000, covers vnv_open and vnv_probe */
    int64_t max_duration_us;         /* 1,000,000 to 180,000,000 */
} vnv_bounds;

/* What the library learned about the file. All times are microseconds. */
typedef struct vnv_info {
    uint32_t size; /* 56 */
    int32_t width;
    int32_t height;
    int32_t fps_num;
    int32_t fps_den;
    int32_t has_audio;    /* 1 when an audio track is decoded */
    uint32_t stream_mask; /* bit 0 video (always), bit 1 audio */
    int32_t always_one;
    int64_t duration_us; /* exact video span */
    int64_t start_us;    /* earliest video packet; every reported time is relative to it */
    int64_t audio_start_us;
} vnv_info;

/*
 * One output unit. A picture is RGBA, top row first, rows without padding; an audio block is
 * interleaved signed 16-bit little-endian stereo, left then right. data points into the
 * handle's output buffer and is valid until the next vnv_next or vnv_close.
 */
typedef struct vnv_frame {
    uint32_t size; /* 48 */
    uint32_t kind; /* VNV_KIND_VIDEO or VNV_KIND_AUDIO */
    int32_t width;
    int32_t height;
    int32_t stride;
    uint32_t bytes;
    int64_t pts_us; /* relative to vnv_info.start_us */
    int64_t duration_us;
    uint8_t* data;
} vnv_frame;

/* Opaque decoding handle, from vnv_open until vnv_close. */
typedef struct vnv_decoder vnv_decoder;

/* Always 1. */
VNV_API int32_t vnv_abi_version(void);

/* Byte size of the record with the given VNV_STRUCT_* index, 0 for any other index. */
VNV_API int32_t vnv_struct_size(uint32_t index);

/*
 * Opens the file, copies what it learned into info and closes again. Returns 0 or one of two
 * negative values; whatever FFmpeg or the callbacks report on the way ends as the second:
 *   AVERROR(ENOMEM)      an allocation failed; no message is written.
 *   AVERROR_INVALIDDATA  a record, a bound or the file failed validation, or the preparation
 *                        time-out ran out; a one-line message saying which step failed goes
 *                        into message (when message is not null and message_size is not 0),
 *                        cut to fit and always terminated.
 * The message buffer is untouched on success.
 */
VNV_API int32_t vnv_probe(const vnv_io* io, const vnv_bounds* bounds, vnv_info* info, char* message,
                          size_t message_size);

/*
 * Opens the file for decoding. *out is set to null first and holds the handle on success.
 * Results and message as for vnv_probe.
 */
VNV_API int32_t vnv_open(const vnv_io* io, const vnv_bounds* bounds, vnv_decoder** out,
                         char* message, size_t message_size);

/*
 * Delivers the next unit: 1 (VNV_KIND_VIDEO) a picture, 2 (VNV_KIND_AUDIO) an audio block, 0 the
 * end (again on every later call), or a negative error:
 *   AVERROR(EINVAL)      decoder or frame is null, or frame->size is not 48.
 *   AVERROR_EXIT         the handle was cancelled (tested on entry and before every step).
 *   AVERROR_INVALIDDATA  a picture without a time, not 8-bit YUV 4:2:0, of another size, HDR or
 *                        BT.2020, timed before the start, before the previous picture or at or
 *                        after the end, or of no duration; an audio frame that is not AAC-LC,
 *                        has no time, changes its sample format, rate or channel count, or lies
 *                        more than 100 ms off the running audio position;
 *                        or, at the end, a decoder that did not report its end.
 *   AVERROR(ENOMEM)      the output buffer or the colour converter could not be had.
 *   any other negative   FFmpeg's own code from reading a packet, decoding or resampling,
 *                        passed on unchanged (the read callback's own errors among them).
 * frame is written only for results 1 and 2. An error does not end the handle: the next call
 * goes on with the next unit.
 */
VNV_API int32_t vnv_next(vnv_decoder* decoder, vnv_frame* frame);

/* Stops the handle for good; may be called from another thread until vnv_close. */
VNV_API void vnv_cancel(vnv_decoder* decoder);

/* Frees the handle. A null handle is ignored. */
VNV_API void vnv_close(vnv_decoder* decoder);

#ifdef __cplusplus
}
#endif

/* The records are a binary interface: their layout must never drift. */
#ifdef __cplusplus
#define VNV_LAYOUT_CHECK(cond) static_assert(cond, #cond)
#else
#define VNV_LAYOUT_CHECK(cond) _Static_assert(cond, #cond)
#endif

VNV_LAYOUT_CHECK(sizeof(vnv_io) == 32);
VNV_LAYOUT_CHECK(offsetof(vnv_io, size) == 0);
VNV_LAYOUT_CHECK(offsetof(vnv_io, user) == 8);
VNV_LAYOUT_CHECK(offsetof(vnv_io, read) == 16);
VNV_LAYOUT_CHECK(offsetof(vnv_io, seek) == 24);

VNV_LAYOUT_CHECK(sizeof(vnv_bounds) == 40);
VNV_LAYOUT_CHECK(offsetof(vnv_bounds, size) == 0);
VNV_LAYOUT_CHECK(offsetof(vnv_bounds, max_width) == 4);
VNV_LAYOUT_CHECK(offsetof(vnv_bounds, max_height) == 8);
VNV_LAYOUT_CHECK(offsetof(vnv_bounds, max_fps) == 12);
VNV_LAYOUT_CHECK(offsetof(vnv_bounds, threads) == 16);
VNV_LAYOUT_CHECK(offsetof(vnv_bounds, probe_size) == 20);
VNV_LAYOUT_CHECK(offsetof(vnv_bounds, preparation_timeout_ms) == 24);
VNV_LAYOUT_CHECK(offsetof(vnv_bounds, max_duration_us) == 32);

VNV_LAYOUT_CHECK(sizeof(vnv_info) == 56);
VNV_LAYOUT_CHECK(offsetof(vnv_info, size) == 0);
VNV_LAYOUT_CHECK(offsetof(vnv_info, width) == 4);
VNV_LAYOUT_CHECK(offsetof(vnv_info, height) == 8);
VNV_LAYOUT_CHECK(offsetof(vnv_info, fps_num) == 12);
VNV_LAYOUT_CHECK(offsetof(vnv_info, fps_den) == 16);
VNV_LAYOUT_CHECK(offsetof(vnv_info, has_audio) == 20);
VNV_LAYOUT_CHECK(offsetof(vnv_info, stream_mask) == 24);
VNV_LAYOUT_CHECK(offsetof(vnv_info, always_one) == 28);
VNV_LAYOUT_CHECK(offsetof(vnv_info, duration_us) == 32);
VNV_LAYOUT_CHECK(offsetof(vnv_info, start_us) == 40);
VNV_LAYOUT_CHECK(offsetof(vnv_info, audio_start_us) == 48);

VNV_LAYOUT_CHECK(sizeof(vnv_frame) == 48);
VNV_LAYOUT_CHECK(offsetof(vnv_frame, size) == 0);
VNV_LAYOUT_CHECK(offsetof(vnv_frame, kind) == 4);
VNV_LAYOUT_CHECK(offsetof(vnv_frame, width) == 8);
VNV_LAYOUT_CHECK(offsetof(vnv_frame, height) == 12);
VNV_LAYOUT_CHECK(offsetof(vnv_frame, stride) == 16);
VNV_LAYOUT_CHECK(offsetof(vnv_frame, bytes) == 20);
VNV_LAYOUT_CHECK(offsetof(vnv_frame, pts_us) == 24);
VNV_LAYOUT_CHECK(offsetof(vnv_frame, duration_us) == 32);
VNV_LAYOUT_CHECK(offsetof(vnv_frame, data) == 40);

#undef VNV_LAYOUT_CHECK

#endif /* VORNIK_VIDEO_H */
