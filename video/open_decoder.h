// The opening shared by vnv_open and vnv_probe, and what it builds on.
//
// open_decoder, in order:
//   1. create_decoder (decoder_handle.h): record and bounds checks, handle, deadline.
//   2. The file size from io.seek(user, 0, AVSEEK_SIZE), called directly, no stop test; it must
//      lie in 1 to kMaxMp4FileBytes, else kMsgFileTooLarge.
//   3. check_mp4_headers (mp4_precheck.h), else kMsgInvalidHeaders.
//   4. onwards: FFmpeg demuxer, stream rules, decoders (the rest of the opening).
// Every failure after step 1 goes through fail_opening (closes the handle, writes the message,
// returns AVERROR_INVALIDDATA); allocation failures close the handle and return AVERROR(ENOMEM)
// with no message. Messages are in vnv_messages.h.
#ifndef VORNIK_VIDEO_OPEN_DECODER_H
#define VORNIK_VIDEO_OPEN_DECODER_H

#include <cstddef>
#include <cstdint>

#include "decoder_handle.h"
#include "mp4_precheck.h"
#include "vnv_decoder.h"
#include "vnv_messages.h"
#include "vornik_video.h"

namespace vornik::video {

// Largest accepted file: 256 MiB.
constexpr int64_t kMaxMp4FileBytes = 268435456;

// Returns 0 with the new handle in *out, AVERROR(ENOMEM) with no message, or
// AVERROR_INVALIDDATA with a message. Stores into *out only on success.
int open_decoder(const vnv_io* io, const vnv_bounds* bounds, vnv_decoder** out, char* message,
                 size_t message_size);

}  // namespace vornik::video

#endif  // VORNIK_VIDEO_OPEN_DECODER_H
