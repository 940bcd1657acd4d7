#include "native/decoders/93/FrameDecoder93.h"

#include "native/decoders/93/Tables93.h"
#include "native/dsp/FixedPoint.h"
#include "native/dsp/FrameElements.h"

namespace dsp {
namespace {

constexpr int kBands = 16;
constexpr int kAccumulatorSize = 512;
constexpr uint8_t kStrideTwoBit = 0x40;
constexpr uint8_t kTypeOneBit = 0x80;
// The bit reader supports no wider field.
constexpr int kMaxValueWidth = BitReader::kMaxWidth;
// A leaf of the allocation code tree; the fallback leaf keeps a damaged table in bounds.
constexpr uint32_t kLeafBit = 0x8000;
constexpr uint32_t kFallbackLeaf = 0x800F;
// Symbols up to this one change the bit count only; the ones above also toggle the predictor.
constexpr int kLastPlainSymbol = 29;
constexpr int kPlainSymbolBias = 15;
constexpr int kToggleSymbolBias = 46;

enum PredictorState { kPlain = 0, kRunningSum = 1, kSecondOrder = 2 };

// Per-frame predictor: turns decoded values into spectral values. Sums wrap modulo 2^16.
struct Predictor {
    int state = kPlain;
    uint16_t value = 0;  // last spectral value
    uint16_t step = 0;   // last difference between successive spectral values
};

// Where a band's elements lie and how far the position moves past the band.
struct BandGeometry {
    int count;
    int stride;
    int firstOffset;        // first element at position + firstOffset
    int advance;            // decoded band, or empty band in a summing state
    int emptyPlainAdvance;  // empty band in the plain state
};

BandGeometry GeometryOf(bool typeOne, bool strideTwo, int band) {
    if (!typeOne) {
        return strideTwo ? BandGeometry{16, 2, 1, 32, 32} : BandGeometry{16, 1, 0, 16, 16};
    }
    if (strideTwo) {
        return BandGeometry{8, 2, 0, 16, 8};
    }
    const int count = band == 0 ? 15 : 16;
    return BandGeometry{count, 1, 0, count, count};
}

// One band of the frame being decoded: where its elements go and how they are scaled.
struct Band {
    BandGeometry geometry;
    int first;  // accumulator position of element 0
    uint16_t scale;
    uint16_t gain;

    int PositionOf(int element) const { return first + element * geometry.stride; }
};

// Mixes one value into the accumulator. A type-0 frame whose bands all use stride 2 reaches
// position 512; nothing at 256 and above reaches the output, so such a write is dropped.
void MixAt(int16_t* accumulator, int position, int16_t value, uint16_t scale, uint16_t gain) {
    if (position < kAccumulatorSize) {
        MixCoefficient(accumulator, static_cast<uint32_t>(position), value, scale, gain);
    }
}

// Type 0: an optional switch of the predictor state, then the 4-bit bit count; values are one
// bit wider than the count, and a count of 0 makes the band empty.
int ReadTypeZeroWidth(BitReader& reader, Predictor& predictor) {
    if (reader.ReadBits(1) == 1) {
        const uint32_t stateBit = reader.ReadBits(1);
        predictor.state = PredictorStateTable93[stateBit][predictor.state];
    }
    const int bitCount = static_cast<int>(reader.ReadBits(4));
    return bitCount == 0 ? 0 : bitCount + 1;
}

// Type 1: the band's bit count changes by the coded amount and is the width of its values.
int ReadTypeOneWidth(BitReader& reader, Predictor& predictor, uint16_t& bandState) {
    const int delta = ReadAllocationDelta93(reader, predictor.state);
    bandState = static_cast<uint16_t>(bandState + delta);
    return bandState;
}

// A band with values: reads them all, turns them into spectral values and mixes those in.
void DecodeBand(BitReader& reader, int width, const Band& band, Predictor& predictor,
                int16_t* accumulator) {
    const int count = band.geometry.count;
    uint16_t q[16];
    for (int j = 0; j < count; ++j) {
        q[j] = static_cast<uint16_t>(reader.ReadSignedBits(width));
    }
    for (int j = 0; j < count; ++j) {
        switch (predictor.state) {
            case kPlain:
                predictor.value = q[j];
                break;
            case kRunningSum:
                predictor.value = static_cast<uint16_t>(predictor.value + q[j]);
                break;
            default:
                predictor.step = static_cast<uint16_t>(predictor.step + q[j]);
                predictor.value = static_cast<uint16_t>(predictor.value + predictor.step);
                break;
        }
        MixAt(accumulator, band.PositionOf(j), Wrap16(predictor.value), band.scale, band.gain);
    }
    const int last = count - 1;
    if (predictor.state == kPlain) {
        predictor.step = static_cast<uint16_t>(q[last] - q[last - 1]);
    } else if (predictor.state == kRunningSum) {
        predictor.step = q[last];
    }
}

// A constant run: the last value again for every element, the low half of each sum carrying
// into the next element.
void MixConstantRun(const Band& band, uint16_t value, int16_t* accumulator) {
    const int16_t t = Wrap16(static_cast<uint32_t>(int32_t{Wrap16(value)} * int32_t{band.scale}));
    const uint32_t added = static_cast<uint32_t>(int32_t{band.gain} * int32_t{t});
    uint32_t carry = static_cast<uint16_t>(t);
    for (int j = 0; j < band.geometry.count; ++j) {
        const int at = band.PositionOf(j);
        if (at >= kAccumulatorSize) {
            break;
        }
        const uint32_t z =
            (static_cast<uint32_t>(static_cast<uint16_t>(accumulator[at])) << 16) + carry + added;
        accumulator[at] = Wrap16(z >> 16);
        carry = z & 0xFFFFu;
    }
}

// An empty band: what it contributes follows from the predictor state.
void ContinueEmptyBand(const Band& band, Predictor& predictor, int16_t* accumulator) {
    switch (predictor.state) {
        case kPlain:
            predictor.value = 0;
            predictor.step = 0;
            break;
        case kRunningSum:
            MixConstantRun(band, predictor.value, accumulator);
            predictor.step = 0;
            break;
        default:
            // A straight-line continuation of the last two values.
            for (int j = 0; j < band.geometry.count; ++j) {
                const uint16_t value =
                    static_cast<uint16_t>(predictor.value + (j + 1) * predictor.step);
                MixAt(accumulator, band.PositionOf(j), Wrap16(value), band.scale, band.gain);
            }
            predictor.value =
                static_cast<uint16_t>(predictor.value + band.geometry.count * predictor.step);
            break;
    }
}

}  // namespace

int ReadAllocationDelta93(BitReader& reader, int& predictorState) {
    uint32_t node = AllocationDeltaTable93[0];
    while ((node & kLeafBit) == 0) {
        const uint32_t child = reader.ReadBits(1) != 0 ? (node >> 8) & 0xFFu : node & 0xFFu;
        // Every child index of the tree lies inside it; the guard keeps a damaged table in bounds.
        node = child < kAllocationDeltaTable93Size ? AllocationDeltaTable93[child] : kFallbackLeaf;
    }
    const int symbol = static_cast<int>(node & 0x3Fu);
    if (symbol <= kLastPlainSymbol) {
        return symbol - kPlainSymbolBias;
    }
    predictorState = predictorState == kPlain ? kRunningSum : kPlain;
    return symbol - kToggleSymbolBias;
}

bool DecodeFrame93(BitReader& reader, const uint8_t* header, uint16_t* bandState, uint16_t gain,
                   int16_t* accumulator) {
    const bool typeOne = (header[0] & kTypeOneBit) != 0;
    const int16_t elementOneBefore = accumulator[1];
    Predictor predictor;
    predictor.state = typeOne ? kPlain : kSecondOrder;
    int position = 1;
    bool previousEmpty = false;
    bool valid = true;

    for (int b = 0; b < kBands && (header[b] & kEndOfBands93) != kEndOfBands93; ++b) {
        const BandGeometry geometry = GeometryOf(typeOne, (header[b] & kStrideTwoBit) != 0, b);
        const Band band{geometry, position + geometry.firstOffset, BandScale(header[b]), gain};

        // After an empty band, a 1 bit makes this one empty too, with nothing more coded for it.
        int width = 0;
        if (!previousEmpty || reader.ReadBits(1) == 0) {
            width = typeOne ? ReadTypeOneWidth(reader, predictor, bandState[b])
                            : ReadTypeZeroWidth(reader, predictor);
            if (width > kMaxValueWidth) {
                // Values this wide can't be read, so the rest of the frame can't be found.
                valid = false;
                break;
            }
        }

        if (width != 0) {
            DecodeBand(reader, width, band, predictor, accumulator);
            position += geometry.advance;
        } else {
            ContinueEmptyBand(band, predictor, accumulator);
            position += predictor.state == kPlain ? geometry.emptyPlainAdvance : geometry.advance;
        }
        previousEmpty = width == 0;
    }

    FoldElementOne(accumulator, elementOneBefore);
    return valid;
}

}  // namespace dsp
