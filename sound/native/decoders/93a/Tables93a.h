// Constant tables of the 1993 vector-quantised format (operating-system version 1.0a streams
// whose one-byte header has bit 7 set).
#pragma once

#include <array>
#include <cstdint>

namespace dsp {

// Bands of a vector-quantised frame; band i has VqBandPairs93a[i] pairs of positions and begins
// at twice the sum of the entries before it.
constexpr int kVqBands93a = 18;
extern const int32_t VqBandPairs93a[kVqBands93a];

// Codebook choice: `indexBits` selects the codebook, kVqSkipBand skips the band and
// kVqEndOfFrame ends the frame; `length` is the code's own length in bits.
struct VqBandCode {
    uint16_t indexBits;
    uint16_t zero;
    int32_t length;
};
constexpr uint16_t kVqSkipBand = 0;
constexpr uint16_t kVqEndOfFrame = 0xFFFF;
// Indexed by the header's sub-table number (0 to 3) and the next 4 stream bits.
extern const VqBandCode VqBandCodes93a[4][16];

// Exponent change: entries 0 to 15 are looked up with the next 4 bits; a value of
// kVqExponentEscape continues at entry `next` plus the 4 bits after those, whose length counts
// the first 4 bits too.
struct VqExponentEntry {
    int32_t value;
    int32_t length;
    int32_t next;
};
constexpr int32_t kVqExponentEscape = 0xFFFF;
constexpr int kVqExponentTable93aSize = 80;
extern const VqExponentEntry VqExponentTable93a[kVqExponentTable93aSize];

// Value pairs; the codebook of n index bits (1 to 9) is pairs 2^n to 2^(n+1) - 1, and index x of
// it is pair 2^n + x.
struct VqPair {
    int16_t first;
    int16_t second;
};
constexpr int kVqCodebookPairs93a = 1024;
extern const std::array<VqPair, kVqCodebookPairs93a> VqCodebooks93a;

}  // namespace dsp
