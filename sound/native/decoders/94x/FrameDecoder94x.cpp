#include "native/decoders/94x/FrameDecoder94x.h"

#include <cstring>
#include <initializer_list>

#include "native/decoders/94x/Tables94x.h"
#include "native/dsp/FrameElements.h"

namespace dsp {
namespace {

constexpr int kMaxBands = 16;
constexpr int kMaxBandCoefficients = 32 + 8;  // a spare for the two-zeros store, zero lanes

inline bool IsEndOfBands(uint8_t headerByte) {
    return (headerByte & 0x7F) == 0x7F;
}

inline int BandGroup(int band) {
    return band < 3 ? 0 : (band < 6 ? 1 : 2);
}

// Walks the allocation code tree one bit at a time from the window, which holds at least the
// longest code; returns the delta of the band state.
inline int WalkAllocationTree(BitReader& reader) {
    int node = 0;
    while ((AllocationTree94x[node] & 0x8000) == 0) {
        const bool one = reader.Top(1) != 0;
        reader.Drop(1);
        node += one ? AllocationTree94x[node] : 1;
    }
    return (AllocationTree94x[node] & 0xFF) - kAllocationSymbolBias94x;
}

// The allocation codes by their first kAllocationPeek bits: the code's length and delta, or
// length 0 for the few codes that are longer, which the tree walk decodes.
constexpr int kAllocationPeek = 10;
constexpr int kLongestAllocationCode = 23;
struct AllocationCode {
    int8_t length;
    int8_t delta;
};
struct AllocationCodeTable {
    AllocationCode entry[1 << kAllocationPeek] = {};

    AllocationCodeTable() {
        for (int index = 0; index < (1 << kAllocationPeek); ++index) {
            int node = 0;
            int length = 0;
            while ((AllocationTree94x[node] & 0x8000) == 0 && length < kAllocationPeek) {
                const bool one = ((index >> (kAllocationPeek - 1 - length)) & 1) != 0;
                node += one ? AllocationTree94x[node] : 1;
                ++length;
            }
            if ((AllocationTree94x[node] & 0x8000) != 0) {
                entry[index].length = static_cast<int8_t>(length);
                entry[index].delta = static_cast<int8_t>((AllocationTree94x[node] & 0xFF) -
                                                         kAllocationSymbolBias94x);
            }
        }
    }
};
const AllocationCodeTable kAllocationCodes;

// Reads one allocation code; returns the delta of the band state.
inline int ReadAllocationDelta(BitReader& reader) {
    reader.Ensure(kLongestAllocationCode);
    const AllocationCode code = kAllocationCodes.entry[reader.Top(kAllocationPeek)];
    if (code.length == 0)
        return WalkAllocationTree(reader);
    reader.Drop(code.length);
    return code.delta;
}

// The code tables unpacked for the decode loop, one 32-bit word per index: the code length in
// bits 0 to 7, the number of coefficients the code stands for (1, or 2 for the two-zeros code)
// in bits 8 to 15, and the first coefficient's 16 bits in bits 16 to 31.
struct FastCodeTables {
    const uint32_t* table[7] = {};
    uint32_t storage[4 + 8 + 32 + 128 + 256 + 512];

    FastCodeTables() {
        uint32_t* next = storage;
        for (int c = 1; c <= 6; ++c) {
            table[c] = next;
            for (int i = 0; i < (1 << PeekWidths94x[c]); ++i) {
                const uint16_t entry = CoefficientTables94x[c][i];
                const bool twoZeros = (entry & kTwoZerosFlag94x) != 0;
                const uint32_t length = entry >> 8;
                const uint32_t step = twoZeros ? 2 : 1;
                const auto value =
                    static_cast<uint16_t>(twoZeros ? 0 : (entry & 0x7F) - (1 << (c - 1)));
                next[i] = length | step << 8 | uint32_t{value} << 16;
            }
            next += 1 << PeekWidths94x[c];
        }
    }
};
const FastCodeTables kFastCodes;

// For the short codes of bit counts 1 to 3, the two codes that begin with each index of twice
// the peek width (both always lie whole in it): the coefficients they stand for (2 to 4, the
// unused places zero) as four 16-bit values in memory order, and in a second word the two codes'
// length (bits 0 to 7), the number of coefficients (bits 8 to 15) and the second code's length
// (bits 16 to 23), from which the refill rule's reach follows.
constexpr int kMaxPairedBitCount = 3;
struct PairCodeTables {
    const uint64_t* values[kMaxPairedBitCount + 1] = {};
    const uint32_t* meta[kMaxPairedBitCount + 1] = {};
    uint64_t valueStorage[(1 << 4) + (1 << 6) + (1 << 10)];
    uint32_t metaStorage[(1 << 4) + (1 << 6) + (1 << 10)];

    explicit PairCodeTables(const FastCodeTables& single) {
        size_t used = 0;
        for (int c = 1; c <= kMaxPairedBitCount; ++c) {
            const int peek = PeekWidths94x[c];
            values[c] = valueStorage + used;
            meta[c] = metaStorage + used;
            for (uint32_t index = 0; index < (1u << (2 * peek)); ++index) {
                const uint32_t first = single.table[c][index >> peek];
                const uint32_t firstLength = first & 0xFF;
                const uint32_t second =
                    single.table[c][(index >> (peek - firstLength)) & ((1u << peek) - 1)];
                int16_t coefficients[4] = {};
                uint32_t made = 0;
                for (uint32_t code : {first, second}) {
                    coefficients[made] = static_cast<int16_t>(code >> 16);
                    made += (code >> 8) & 0xFF;
                }
                std::memcpy(&valueStorage[used + index], coefficients, sizeof coefficients);
                metaStorage[used + index] =
                    (firstLength + (second & 0xFF)) | made << 8 | (second & 0xFF) << 16;
            }
            used += size_t{1} << (2 * peek);
        }
    }
};
const PairCodeTables kPairCodes(kFastCodes);

// Stores a coefficient and a zero after it with one 32-bit store: the zero is the second one of
// a two-zeros code, and the next coefficient overwrites it otherwise.
inline void StoreWithZeroAfter(int16_t* q, uint32_t bits) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    bits <<= 16;
#endif
    std::memcpy(q, &bits, sizeof bits);
}

// Reads `count` coefficients of a band with a coded bit count (1 to 6) into q, which has room
// for one element more than the band. Returns false when a two-zeros code meets the band's last
// coefficient; the band's reading ends there. Each code is a peek of kPeek bits, so the refill
// rule's reach is the last code's start plus kPeek + 1, noted once for the band.
template <int kBitCount>
bool ReadCodedCoefficients(BitReader& reader, int count, int16_t* q) {
    constexpr int kPeek = PeekWidths94x[kBitCount];
    // Codes per refill test: every one of them is at most kPeek bits long, and each stands for
    // at least one coefficient.
    constexpr int kCodesPerFill = BitReader::kMaxAhead / kPeek;
    const uint32_t* table = kFastCodes.table[kBitCount];
    int i = 0;
    uint32_t lastLength = 0;
    if constexpr (kBitCount <= kMaxPairedBitCount) {
        // Two codes a lookup while at least four coefficients remain, so that no pair can run
        // past the band; the rest one code at a time.
        constexpr int kPairBits = 2 * kPeek;
        constexpr int kPairsPerFill = BitReader::kMaxAhead / kPairBits;
        const uint64_t* values = kPairCodes.values[kBitCount];
        const uint32_t* meta = kPairCodes.meta[kBitCount];
        while (count - i >= 4) {
            reader.Ensure(kPairsPerFill * kPairBits);
            for (int pair = 0; pair < kPairsPerFill && count - i >= 4; ++pair) {
                const uint32_t index = reader.Top(kPairBits);
                const uint32_t codes = meta[index];
                reader.Drop(static_cast<int>(codes & 0xFF));
                std::memcpy(q + i, &values[index], sizeof values[index]);
                i += static_cast<int>((codes >> 8) & 0xFF);
                lastLength = codes >> 16;
            }
        }
    }
    while (i < count) {
        reader.Ensure(kCodesPerFill * kPeek);
        const int chunkEnd = count - i < kCodesPerFill ? count : i + kCodesPerFill;
        while (i < chunkEnd) {
            const uint32_t code = table[reader.Top(kPeek)];
            lastLength = code & 0xFF;
            reader.Drop(static_cast<int>(lastLength));
            StoreWithZeroAfter(q + i, code >> 16);
            i += static_cast<int>((code >> 8) & 0xFF);
        }
    }
    reader.NoteReach(kPeek + 1 - static_cast<int>(lastLength));
    return i == count;  // a two-zeros code at the last coefficient overshoots
}

// Reads `count` raw signed fields of `bitCount` bits (7 to 24), keeping their low 16 bits. Each
// field's read reaches one bit past its end. The common widths get their own copy, whose shifts
// and fields per refill test are constants.
template <int kFixedBits>
inline void ReadRawCoefficients(BitReader& reader, int bitCount, int count, int16_t* q) {
    if constexpr (kFixedBits != 0)
        bitCount = kFixedBits;
    const int fieldsPerFill = BitReader::kMaxAhead / bitCount;
    const uint32_t sign = 1u << (bitCount - 1);
    int i = 0;
    while (i < count) {
        reader.Ensure(fieldsPerFill * bitCount);
        const int end = count - i < fieldsPerFill ? count : i + fieldsPerFill;
        for (; i < end; ++i) {
            const uint32_t field = reader.Top(bitCount);
            reader.Drop(bitCount);
            // Sign extension as in ReadSignedBits; only the low 16 bits are kept (wraps).
            q[i] = Wrap16((field ^ sign) - sign);
        }
    }
    reader.NoteReach(1);
}

bool ReadCoefficients(BitReader& reader, int bitCount, int count, int16_t* q) {
    switch (bitCount) {
        case 1:
            return ReadCodedCoefficients<1>(reader, count, q);
        case 2:
            return ReadCodedCoefficients<2>(reader, count, q);
        case 3:
            return ReadCodedCoefficients<3>(reader, count, q);
        case 4:
            return ReadCodedCoefficients<4>(reader, count, q);
        case 5:
            return ReadCodedCoefficients<5>(reader, count, q);
        case 6:
            return ReadCodedCoefficients<6>(reader, count, q);
        case 7:
            ReadRawCoefficients<7>(reader, bitCount, count, q);
            return true;
        case 8:
            ReadRawCoefficients<8>(reader, bitCount, count, q);
            return true;
        default:
            ReadRawCoefficients<0>(reader, bitCount, count, q);
            return true;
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
    // Each allocation code is read a bit at a time, so the last one reaches one bit past its end.
    if (bands > 0)
        reader.NoteReach(1);

    bool valid = true;
    uint32_t position = 1;
    alignas(16) int16_t q[kMaxBandCoefficients];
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
        } else if (!ReadCoefficients(reader, bitCount, count, q)) {
            valid = false;
        }

        if (valid) {
            // Zero lanes up to the next multiple of eight: the block mixing adds nothing there.
            for (int i = count; (i & 7) != 0; ++i)
                q[i] = 0;
            MixBand(accumulator, position, stride, count, q, BandScale(scaleIndex), gain);
        }
        position += static_cast<uint32_t>(count * stride);
    }

    FoldElementOne(accumulator, elementOneBefore);
    channelReader = reader;
    return valid;
}

}  // namespace dsp
