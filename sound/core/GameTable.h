#pragma once

// The games whose sound ROMs the decoder recognises, identified by a regular expression
// searched for in the U2 signature text.

#include <cstddef>
#include <cstdint>

struct GameInfo {
    uint32_t id;          // game id, 1 to 34
    const char* title;    // shown to the user
    const char* pattern;  // ECMAScript regular expression, searched case-insensitively
};

constexpr size_t kGameTableRows = 35;

// Searched in row order; the first matching row identifies the game. Id 32 has two rows.
extern const GameInfo GameTable[kGameTableRows];
