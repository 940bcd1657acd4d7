// The decode loop behind vnv_next and the pieces that deliver units into the handle's one output
// buffer.
#ifndef VORNIK_VIDEO_DECODE_LOOP_H
#define VORNIK_VIDEO_DECODE_LOOP_H

#include <cstdint>

#include "vnv_decoder.h"
#include "vornik_video.h"

namespace vornik::video {

// One pass of the pull loop, for a handle and a frame record that vnv_next has checked: 1 with a
// picture in *frame, 2 with an audio block, 0 at the end, or a negative error.
int next_unit(vnv_decoder* decoder, vnv_frame* frame);

// Grows the output buffer to hold at least bytes (it never shrinks). AVERROR_INVALIDDATA for a
// request above 48 MiB, AVERROR(ENOMEM) when it cannot grow (the old buffer is kept), else 0.
int ensure_out_buffer(vnv_decoder* decoder, uint32_t bytes);

// Where the samples of the next audio block come from.
enum class audio_source {
    decoded_frame,        // the frame that the audio decoder has just returned, after what the
                          // resampler still holds
    resampler_remainder,  // only what the resampler still holds, at the end of the file
};

// Turns the samples of the given source into one block of at most 7,812 samples. 2 with the
// block in *out, 0 when there is nothing to deliver, or a negative error.
int emit_audio(vnv_decoder* decoder, vnv_frame* out, audio_source source);

}  // namespace vornik::video

#endif  // VORNIK_VIDEO_DECODE_LOOP_H
