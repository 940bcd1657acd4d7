// The handle's life outside the exported functions: its making (after the record checks that
// begin every opening), the stop test of every poll point, the end of a failed opening and its
// freeing. The exports and the inner stages both come here; no inner stage calls an export.
#ifndef VORNIK_VIDEO_DECODER_HANDLE_H
#define VORNIK_VIDEO_DECODER_HANDLE_H

#include <cstddef>

#include "vnv_decoder.h"
#include "vornik_video.h"

namespace vornik::video {

// Writes text into the caller's message buffer: at most message_size - 1 characters, always
// terminated. Writes nothing when message is null or message_size is 0.
void write_message(char* message, size_t message_size, const char* text);

// The first step of every opening: checks the records (io, bounds and out non-null, record
// sizes, callbacks non-null), then the bounds' ranges, then allocates the handle with its copies
// of io and bounds, its initial values and its preparation deadline (taken before the caller's
// callbacks are asked anything). out is only tested for null; the handle goes to *created.
// Returns 0; AVERROR_INVALIDDATA with the message written; or AVERROR(ENOMEM), no message.
int create_decoder(const vnv_io* io, const vnv_bounds* bounds, vnv_decoder* const* out,
                   char* message, size_t message_size, vnv_decoder** created);

// Frees the handle and every FFmpeg member that is not null, in a fixed order; a half-built
// handle can always be freed. A null handle is ignored.
void close_decoder(vnv_decoder* decoder);

// Ends a failed opening after create_decoder: closes the half-built handle, writes the message
// and returns AVERROR_INVALIDDATA.
int fail_opening(vnv_decoder* decoder, char* message, size_t message_size, const char* text);

// The stop test of every poll point: true once the handle is cancelled, or when a deadline is
// set and the monotonic clock has passed it. The clock is read only when a deadline is set.
bool must_stop(const vnv_decoder* decoder);

}  // namespace vornik::video

#endif  // VORNIK_VIDEO_DECODER_HANDLE_H
