#pragma once

#include <cstdint>

// A resolved ROM address: the chip slot it named and the byte position inside that chip.
// Read through it only with ROMReader, which knows where the chip ends.
struct ROMPointer {
    int32_t slot = 0;
    const uint8_t* data = nullptr;  // null = no data
};
