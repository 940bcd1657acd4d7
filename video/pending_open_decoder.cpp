// Stand-in for the opening and the decode loop until they land; this file is deleted then.
// It runs the opening's first steps (records, size, header pre-check) and stops where the
// FFmpeg demuxer would take over, with that step's message. It never yields a handle.
#include "decoder_boundary.h"
#include "ffmpeg_compat.h"
#include "mp4_precheck.h"
#include "open_decoder.h"
#include "vnv_messages.h"

int open_decoder(const vnv_io* io, const vnv_bounds* bounds, vnv_decoder** out, char* message,
                 size_t message_size) {
    vnv_decoder* decoder = nullptr;
    const int created = create_decoder(io, bounds, out, message, message_size, &decoder);
    if (created < 0) {
        return created;
    }
    const int64_t file_size = decoder->io.seek(decoder->io.user, 0, AVSEEK_SIZE);
    if (file_size < 1 || file_size > kMaxMp4FileBytes) {
        return fail_opening(decoder, message, message_size, kMsgFileTooLarge);
    }
    if (check_mp4_headers(decoder, static_cast<uint64_t>(file_size)) < 0) {
        return fail_opening(decoder, message, message_size, kMsgInvalidHeaders);
    }
    return fail_opening(decoder, message, message_size, kMsgDemuxerFailed);
}

extern "C" VNV_API int32_t vnv_next(vnv_decoder* decoder, vnv_frame* frame) {
    if (decoder == nullptr || frame == nullptr || frame->size != sizeof(vnv_frame)) {
        return AVERROR(EINVAL);
    }
    if (must_stop(decoder)) {
        return AVERROR_EXIT;
    }
    return AVERROR_INVALIDDATA;
}
