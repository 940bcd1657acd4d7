#include "native/decoders/93a/FrameDecoder93a.h"

#include "native/decoders/93a/Tables93a.h"
#include "native/dsp/DspTables.h"
#include "native/dsp/FixedPoint.h"

namespace dsp {
namespace {

constexpr uint8_t kBandCountBits = 0x1F;
constexpr int kSubTableShift = 5;
constexpr int kStartExponent = 26;
// A scale exponent at or above this is brought back into range once.
constexpr int kExponentWrap = 58;
constexpr int kExponentWrapAmount = 54;

// Scale of a band from its exponent r and the channel's gain (signed 16-bit). A negative exponent
// has no defined multiplier and gives 0; an exponent too large for a 32-bit shift (which no
// stream reaches) gives 0 as well.
int16_t VqScale(int r, uint16_t gain) {
    uint32_t multiplier = 0;
    if (r >= 0 && (r >> 2) < 32) {
        multiplier = (uint32_t{ScaleMantissas[r & 3]} << (r >> 2)) >> 16;
    }
    return Wrap16((multiplier * 2u * gain) >> 16);
}

// Adds a codebook value times the scale to an element, rounding the sum with the tie rule of the
// product (wraps, no saturation).
int16_t MixPairValue(int16_t element, int16_t value, int16_t scale) {
    int64_t acc = int64_t{element} * 65536;
    return DspMacRnd(acc, value, scale);
}

// The codebook choice of a band: its index bits, kVqSkipBand or kVqEndOfFrame.
uint16_t ReadBandCode(BitReader& reader, int subTable) {
    const VqBandCode& code = VqBandCodes93a[subTable][reader.PeekBits(4)];
    reader.ReadBits(code.length);
    return code.indexBits;
}

int ReadExponentChange(BitReader& reader) {
    const VqExponentEntry& entry = VqExponentTable93a[reader.PeekBits(4)];
    reader.ReadBits(entry.length);
    if (entry.value != kVqExponentEscape) {
        return entry.value;
    }
    const VqExponentEntry& second =
        VqExponentTable93a[entry.next + static_cast<int>(reader.PeekBits(4))];
    reader.ReadBits(second.length - 4);
    return second.value;
}

// The band's pairs: one codebook index each, its two values mixed into two positions.
void MixPairs(BitReader& reader, int indexBits, int pairs, int16_t scale, int16_t* accumulator,
              int& position) {
    const int codebook = 1 << indexBits;
    for (int k = 0; k < pairs; ++k) {
        const VqPair& pair = VqCodebooks93a[codebook + reader.ReadBits(indexBits)];
        accumulator[position] = MixPairValue(accumulator[position], pair.first, scale);
        accumulator[position + 1] = MixPairValue(accumulator[position + 1], pair.second, scale);
        position += 2;
    }
}

}  // namespace

int VqBandCount93a(uint8_t headerByte) {
    const int bands = headerByte & kBandCountBits;
    return bands > kVqBands93a ? kVqBands93a : bands;
}

void DecodeFrame93a(BitReader& reader, uint8_t headerByte, uint16_t gain, int16_t* accumulator) {
    const int bands = VqBandCount93a(headerByte);
    const int subTable = (headerByte >> kSubTableShift) & 3;
    int exponent = kStartExponent;
    int position = 0;
    for (int band = 0; band < bands; ++band) {
        const int pairs = VqBandPairs93a[band];
        const uint16_t indexBits = ReadBandCode(reader, subTable);
        if (indexBits == kVqEndOfFrame) {
            break;
        }
        if (indexBits == kVqSkipBand) {
            position += 2 * pairs;
            continue;
        }
        // The scale's exponent adds the codebook's index bits to the running exponent, which
        // carries on to the next band without them.
        int r = ReadExponentChange(reader) + exponent + 2 * indexBits - 1;
        if (r >= kExponentWrap) {
            r -= kExponentWrapAmount;
        }
        exponent = r - 2 * indexBits;
        MixPairs(reader, indexBits, pairs, VqScale(r, gain), accumulator, position);
    }
}

}  // namespace dsp
