// The seven exported functions: the library's whole boundary. Each checks what the caller hands
// over and passes the work on to the handle (decoder_handle.h), the opening (open_decoder.h) or
// the decode loop (decode_loop.h).
#include "vornik_video.h"

#include <cstring>

#include "decode_loop.h"
#include "decoder_handle.h"
#include "ffmpeg_compat.h"
#include "open_decoder.h"
#include "vnv_decoder.h"
#include "vnv_messages.h"

namespace {

namespace video = vornik::video;

// Returned by vnv_abi_version; the record layouts it stands for are pinned by the layout checks in
// vornik_video.h.
constexpr int32_t kAbiVersion = 1;

}  // namespace

extern "C" {

VNV_API int32_t vnv_abi_version(void) {
    return kAbiVersion;
}

// Lets a caller learn each record's byte size to fill in its size field; an unknown index gives 0,
// not an error code.
VNV_API int32_t vnv_struct_size(uint32_t index) {
    switch (index) {
        case VNV_STRUCT_IO:
            return sizeof(vnv_io);
        case VNV_STRUCT_BOUNDS:
            return sizeof(vnv_bounds);
        case VNV_STRUCT_INFO:
            return sizeof(vnv_info);
        case VNV_STRUCT_FRAME:
            return sizeof(vnv_frame);
        default:
            return 0;
    }
}

VNV_API int32_t vnv_probe(const vnv_io* io, const vnv_bounds* bounds, vnv_info* info, char* message,
                          size_t message_size) {
    // The info record is checked here because open_decoder never sees it, so a wrong size fails
    // before any file access.
    if (info == nullptr || info->size != sizeof(vnv_info)) {
        video::write_message(message, message_size, video::kMsgInfoAbiMismatch);
        return AVERROR_INVALIDDATA;
    }
    vnv_decoder* decoder = nullptr;
    int result = video::open_decoder(io, bounds, &decoder, message, message_size);
    if (result < 0) {
        return result;
    }
    // The copied size field already equals sizeof(vnv_info); the handle is closed at once because
    // probing keeps nothing.
    std::memcpy(info, &decoder->info, sizeof(vnv_info));
    video::close_decoder(decoder);
    return 0;
}

VNV_API int32_t vnv_open(const vnv_io* io, const vnv_bounds* bounds, vnv_decoder** out,
                         char* message, size_t message_size) {
    // Cleared first so every failure leaves null behind, since open_decoder stores only on
    // success.
    if (out != nullptr) {
        *out = nullptr;
    }
    return video::open_decoder(io, bounds, out, message, message_size);
}

VNV_API int32_t vnv_next(vnv_decoder* decoder, vnv_frame* frame) {
    if (decoder == nullptr || frame == nullptr || frame->size != sizeof(vnv_frame)) {
        return AVERROR(EINVAL);
    }
    return video::next_unit(decoder, frame);
}

VNV_API void vnv_cancel(vnv_decoder* decoder) {
    if (decoder == nullptr) {
        return;
    }
    // Only sets the flag; decoding stops at its next must_stop test, and repeated calls change
    // nothing.
    decoder->cancelled.exchange(1);
}

VNV_API void vnv_close(vnv_decoder* decoder) {
    // No null test here; ignoring a null handle is left to close_decoder.
    video::close_decoder(decoder);
}

}  // extern "C"
