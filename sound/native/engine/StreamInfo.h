#pragma once

#include <cstdint>

// The shape of one compressed stream, as decoding it to its last frame shows it.
struct StreamInfo {
    uint32_t frameCount = 0;  // the stream's count word
    // From the count word to the position after the last frame, counting the bytes the bit reader
    // took ahead; a stream running past its chip's end counts on as if zeros followed.
    uint32_t byteCount = 0;
    uint32_t typeBit = 0;     // bit 7 of header byte 0
    uint32_t variant = 0;     // 3 at version index 4 or 5 when header byte 1 has bit 7 set, else 0
    uint8_t header[16] = {};  // as a channel copies it: after a 1-byte header, that byte and zeros
};
