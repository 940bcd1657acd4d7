#pragma once

#include <cstdint>

// What a track lookup learns about one track of the track index.
struct TrackInfo {
    uint32_t address = 0;        // 24-bit ROM address of the track header, as the index holds it
    uint32_t channel = 0;        // the header's channel byte, 0 to 7
    int32_t type = 0;            // 1 program, 2 deferred, 3 deferred indirect
    int16_t deferredValue = -1;  // types 2 and 3: the deferred value's bits; type 1: -1
    int32_t duration = 0;        // type 1: duration in frames; otherwise 0
    bool forever = false;        // type 1: the program never ends
};
