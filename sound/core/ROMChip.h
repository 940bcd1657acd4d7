#pragma once

#include <cstdint>

// One chip socket (U2 to U9) of a sound ROM set. The image bytes are borrowed from the caller.
struct ROMChip {
    int32_t slot = 0;               // the slot's own index: chip number - 2
    const uint8_t* data = nullptr;  // first byte of the image; null = empty slot
    uint64_t size = 0;              // byte size of the image
    uint32_t mask = 0;              // applied to a ROM address to get the offset inside the chip
    bool placeholder = false;       // true when the slot holds the decoder's 0xFF placeholder
};
