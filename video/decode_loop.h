// The decode loop behind vnv_next, and the growth of the handle's one output buffer that pictures
// and audio blocks share.
#ifndef VORNIK_VIDEO_DECODE_LOOP_H
#define VORNIK_VIDEO_DECODE_LOOP_H

#include <cstdint>

#include "vnv_decoder.h"
#include "vornik_video.h"

namespace vornik::video {

// The pull loop, for a handle and a frame record that vnv_next has checked: runs until it has 1
// with a picture in *frame, 2 with an audio block, 0 at the end, or a negative error.
int next_unit(vnv_decoder* decoder, vnv_frame* frame);

// Grows the output buffer to hold at least bytes (it never shrinks). AVERROR_INVALIDDATA for a
// request above 48 MiB, AVERROR(ENOMEM) when it cannot grow (the old buffer is kept), else 0.
int ensure_out_buffer(vnv_decoder* decoder, uint32_t bytes);

}  // namespace vornik::video

#endif  // VORNIK_VIDEO_DECODE_LOOP_H
