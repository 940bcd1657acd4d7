#pragma once

#include <cstdint>

// The shape of one compressed stream, as decoding it to its last frame shows it.
struct StreamInfo {
    uint32_t frameCount = 0;  // the stream's count word
    // From the count word to the position after the last frame, counting the bytes the bit reader
    // took ahead. A stream running past its chip's end counts on as if zeros followed: in the 94x
    // format from its first byte on, in the 1993 formats (1.0a, 1.0b) only once the whole header
    // lies inside the chip, as their decoders read a header byte past the end as the end of the
    // band list.
    uint32_t byteCount = 0;
    uint32_t typeBit = 0;     // bit 7 of header byte 0
    uint32_t variant = 0;     // 3 at version index 4 or 5 when header byte 1 has bit 7 set, else 0
    uint8_t header[16] = {};  // as a channel copies it: after a 1-byte header, that byte and zeros
};
