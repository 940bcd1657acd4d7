#pragma once

#include <cstdint>
#include <string>

// One event of a track program as the listing walk sees it.
struct OpInfo {
    uint32_t offset = 0;          // from the first byte of the track header
    uint32_t loopDepth = 0;       // loops open when the walk reaches the event
    int32_t loopStartIndex = -1;  // record after the innermost open loop's Loop record; -1 = none
    uint16_t delay = 0;           // frames; 0xFFFF = wait forever
    uint8_t opcode = 0;
    int32_t argCount = 0;  // argument bytes taken, 0 to 5
    uint8_t args[8] = {};  // the first argCount are the stored bytes, the rest 0
    std::string description;
    std::string hex;
};
