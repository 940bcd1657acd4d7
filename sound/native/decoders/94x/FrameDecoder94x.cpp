#include "native/decoders/94x/FrameDecoder94x.h"

#include "native/decoders/94x/Tables94x.h"
#include "native/dsp/FrameElements.h"

namespace dsp {
namespace {

constexpr int kMaxBands = 16;
constexpr int kMaxBandCoefficients = 32 + 1;  // one spare for the two-zeros store

inline bool IsEndOfBands(uint8_t headerByte) {
    return (headerByte & 0x7F) == 0x7F;
}

inline int BandGroup(int band) {
    return band < 3 ? 0 : (band < 6 ? 1 : 2);
}

// Walks the allocation code tree one bit at a time; returns the delta of the band state.
inline int ReadAllocationDelta(BitReader& reader) {
    int node = 0;
    while ((AllocationTree94x[node] & 0x8000) == 0) {
        node += reader.ReadValid(1) != 0 ? AllocationTree94x[node] : 1;
    }
    return (AllocationTree94x[node] & 0xFF) - kAllocationSymbolBias94x;
}

// The code tables unpacked for the decode loop: per index the code length, the number of
// coefficients the code stands for (1, or 2 for the two-zeros code) and the first coefficient.
struct FastCode {
    uint8_t length;
    uint8_t step;
    int16_t value;
};
struct FastCodeTables {
    FastCode* table[7] = {};
    FastCode storage[4 + 8 + 32 + 128 + 256 + 512];

    FastCodeTables() {
        FastCode* next = storage;
        for (int c = 1; c <= 6; ++c) {
            table[c] = next;
            for (int i = 0; i < (1 << PeekWidths94x[c]); ++i) {
                const uint16_t entry = CoefficientTables94x[c][i];
                const bool twoZeros = (entry & kTwoZerosFlag94x) != 0;
                next[i].length = static_cast<uint8_t>(entry >> 8);
                next[i].step = twoZeros ? 2 : 1;
                next[i].value =
                    static_cast<int16_t>(twoZeros ? 0 : (entry & 0x7F) - (1 << (c - 1)));
            }
            next += 1 << PeekWidths94x[c];
        }
    }
};
const FastCodeTables kFastCodes;

// Reads `count` coefficients of a band with a coded bit count (1 to 6) into q, which has room
// for one element more than the band. Returns false when a two-zeros code meets the band's last
// coefficient; the band's reading ends there.
inline bool ReadCodedCoefficients(BitReader& reader, int bitCount, int count, int16_t* q) {
    const int peekWidth = PeekWidths94x[bitCount];
    const FastCode* table = kFastCodes.table[bitCount];
    int i = 0;
    while (i < count) {
        const FastCode code = table[reader.PeekValid(peekWidth)];
        reader.SkipPeeked(code.length);
        q[i] = code.value;
        q[i + 1] = 0;  // the second zero of a two-zeros code; overwritten otherwise
        i += code.step;
    }
    return i == count;  // a two-zeros code at the last coefficient overshoots
}

inline void MixBand(int16_t* accumulator, uint32_t position, int stride, int count,
                    const int16_t* q, uint16_t scale, uint16_t gain) {
    if (stride == 1) {
        // Blocks of eight with a fixed trip count, which the compiler turns into vector code.
        int16_t* target = accumulator + position;
        int i = 0;
        for (; i + 8 <= count; i += 8) {
            for (int k = 0; k < 8; ++k) {
                target[i + k] = MixedValue(target[i + k], q[i + k], scale, gain);
            }
        }
        for (; i < count; ++i)
            target[i] = MixedValue(target[i], q[i], scale, gain);
        return;
    }
    for (int i = 0; i < count; ++i) {
        MixCoefficient(accumulator, position + static_cast<uint32_t>(i * stride), q[i], scale,
                       gain);
    }
}

}  // namespace

bool DecodeFrame94x(BitReader& channelReader, const uint8_t* headerBytes, uint16_t* bandState,
                    uint16_t gain, int16_t* accumulator) {
    // Local copies: byte reads may alias anything, so state reached through pointers would be
    // stored and reloaded around every read instead of staying in registers.
    BitReader reader = channelReader;
    uint8_t header[kMaxBands];
    for (int b = 0; b < kMaxBands; ++b)
        header[b] = headerBytes[b];

    const int16_t elementOneBefore = accumulator[1];
    const bool typeOne = (header[0] & 0x80) != 0;

    int bands = 0;
    while (bands < kMaxBands && !IsEndOfBands(header[bands]))
        ++bands;

    // Scale offsets of bands 0 to 2 come from the band states before this frame's deltas; only
    // type-1 frames use them (type-0 states can exceed the 16-entry tables). -1 marks a state
    // outside the table.
    int offsets[3] = {0, 0, 0};
    if (typeOne) {
        const uint16_t* table = ScaleOffsets94x[((header[1] | header[2]) & 0x80) != 0 ? 1 : 0];
        for (int b = 0; b < 3; ++b) {
            offsets[b] = bandState[b] < kBandStates94x ? table[bandState[b]] : -1;
        }
    }

    for (int b = 0; b < bands; ++b) {
        bandState[b] = static_cast<uint16_t>(bandState[b] + ReadAllocationDelta(reader));
    }

    bool valid = true;
    uint32_t position = 1;
    int16_t q[kMaxBandCoefficients];
    for (int b = 0; b < bands; ++b) {
        const int width = BandWidths94x[b];
        const bool strided = (header[b] & 0x40) != 0;
        const int count = strided ? width / 2 : width;
        const int stride = strided ? 2 : 1;
        const uint32_t state = bandState[b];
        if (state == 0) {
            position += static_cast<uint32_t>(count);
            continue;
        }

        int bitCount;
        uint32_t scaleIndex = header[b] & 0x7F;
        if (!typeOne) {
            bitCount =
                state <= static_cast<uint32_t>(kMaxBitCount94x) ? static_cast<int>(state) : -1;
        } else if (state < static_cast<uint32_t>(kBandStates94x) && (b >= 3 || offsets[b] >= 0)) {
            const AllocationPair94x& pair = AllocationPairs94x[BandGroup(b)][state];
            bitCount = pair.bitCount;
            scaleIndex += static_cast<uint32_t>(pair.exponentOffset) +
                          (b < 3 ? static_cast<uint32_t>(offsets[b]) : 0u);
        } else {
            bitCount = -1;
        }

        if (bitCount <= 0) {
            // No bit count (0) or a state outside the tables (-1): nothing is read for the band.
            valid = false;
        } else if (bitCount <= 6) {
            if (!ReadCodedCoefficients(reader, bitCount, count, q))
                valid = false;
        } else {
            for (int i = 0; i < count; ++i) {
                q[i] = Wrap16(static_cast<uint32_t>(reader.ReadSignedValid(bitCount)));
            }
        }

        if (valid)
            MixBand(accumulator, position, stride, count, q, BandScale(scaleIndex), gain);
        position += static_cast<uint32_t>(count * stride);
    }

    FoldElementOne(accumulator, elementOneBefore);
    channelReader = reader;
    return valid;
}

}  // namespace dsp
