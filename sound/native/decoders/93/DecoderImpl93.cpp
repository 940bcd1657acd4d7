#include "native/decoders/93/DecoderImpl93.h"

#include "native/decoders/93/Tables93.h"
#include "native/dsp/BitReader.h"
#include "native/dsp/FixedPoint.h"
#include "native/dsp/FrameElements.h"
#include "native/transforms/InverseTransform93.h"

namespace {

constexpr int kBands = 16;
constexpr int kAccumulatorSize = DCSDecoderNative::kAccumulatorSize;
constexpr uint8_t kEndOfBands = 0x7F;
constexpr uint8_t kStrideTwoBit = 0x40;
constexpr uint8_t kTypeOneBit = 0x80;
// The bit reader supports no wider field.
constexpr int kMaxValueWidth = BitReader::kMaxWidth;

enum PredictorState { kPlain = 0, kRunningSum = 1, kSecondOrder = 2 };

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

// Reads the 16 header bytes; bytes that lie past the end of the chip end the band list.
void ReadHeader(const ROMReader& rom, uint8_t (&header)[kBands]) {
    for (int b = 0; b < kBands; ++b) {
        if (!rom.ReadU8(static_cast<uint64_t>(b), header[b])) {
            header[b] = kEndOfBands;
        }
    }
}

// Mixes one value into the accumulator. A type-0 frame whose bands all use stride 2 reaches
// position 512; nothing at 256 and above reaches the output, so such a write is dropped.
void MixAt(int16_t* accumulator, int position, int16_t value, uint16_t scale, uint16_t gain) {
    if (position < kAccumulatorSize) {
        dsp::MixCoefficient(accumulator, static_cast<uint32_t>(position), value, scale, gain);
    }
}

int ReadAllocationDelta(BitReader& reader, int& predictorState) {
    uint32_t node = dsp::AllocationDeltaTable93[0];
    while ((node & 0x8000u) == 0) {
        const uint32_t child = reader.ReadBits(1) != 0 ? (node >> 8) & 0xFFu : node & 0xFFu;
        // Every child index of the tree lies inside it; the guard keeps a damaged table in bounds.
        node =
            child < dsp::kAllocationDeltaTable93Size ? dsp::AllocationDeltaTable93[child] : 0x800Fu;
    }
    const int symbol = static_cast<int>(node & 0x3Fu);
    if (symbol <= 29) {
        return symbol - 15;
    }
    predictorState = predictorState == kPlain ? kRunningSum : kPlain;
    return symbol - 46;
}

// Per-frame predictor: turns decoded values into spectral values. Sums wrap modulo 2^16.
struct Predictor {
    int state = kPlain;
    uint16_t value = 0;  // last spectral value
    uint16_t step = 0;   // last difference between successive spectral values
};

}  // namespace

int DCSDecoderNative::DecoderImpl93::DecodeAllocationDelta(ChannelState& channel,
                                                           int& predictorState) {
    BitReader reader = BitReader::ForChannel(owner->ReaderAt(channel.currentFrame), channel);
    const int delta = ReadAllocationDelta(reader, predictorState);
    reader.SaveTo(channel);
    return delta;
}

void DCSDecoderNative::DecoderImpl93::DecodeFrame(ChannelState& channel, int16_t* accumulator) {
    uint8_t header[kBands];
    ReadHeader(owner->ReaderAt(channel.streamHeader), header);
    const bool typeOne = (header[0] & kTypeOneBit) != 0;
    const uint16_t gain = channel.frameGain;
    const int16_t elementOneBefore = accumulator[1];

    BitReader reader = BitReader::ForChannel(owner->ReaderAt(channel.currentFrame), channel);
    Predictor predictor;
    predictor.state = typeOne ? kPlain : kSecondOrder;
    int position = 1;
    bool previousEmpty = false;

    for (int b = 0; b < kBands; ++b) {
        if ((header[b] & kEndOfBands) == kEndOfBands) {
            break;
        }
        const uint16_t scale = dsp::BandScale(header[b]);
        const BandGeometry geometry = GeometryOf(typeOne, (header[b] & kStrideTwoBit) != 0, b);
        const int first = position + geometry.firstOffset;

        bool empty = false;
        if (previousEmpty && reader.ReadBits(1) == 1) {
            empty = true;  // empty again: nothing more is coded for this band
        } else {
            int width = 0;
            if (!typeOne) {
                if (reader.ReadBits(1) == 1) {
                    const uint32_t stateBit = reader.ReadBits(1);
                    predictor.state = dsp::PredictorStateTable93[stateBit][predictor.state];
                }
                const int bitCount = static_cast<int>(reader.ReadBits(4));
                width = bitCount == 0 ? 0 : bitCount + 1;
            } else {
                const int delta = ReadAllocationDelta(reader, predictor.state);
                channel.bandState[b] = static_cast<uint16_t>(channel.bandState[b] + delta);
                width = channel.bandState[b];
                if (width > kMaxValueWidth) {
                    // Values this wide can't be read, so the rest of the frame can't be found:
                    // stop the stream and add nothing for this band or the ones after it.
                    channel.stopRequest = 1;
                    break;
                }
            }
            empty = width == 0;
            if (!empty) {
                uint16_t q[16];
                for (int j = 0; j < geometry.count; ++j) {
                    q[j] = static_cast<uint16_t>(reader.ReadSignedBits(width));
                }
                for (int j = 0; j < geometry.count; ++j) {
                    switch (predictor.state) {
                        case kPlain:
                            predictor.value = q[j];
                            break;
                        case kRunningSum:
                            predictor.value = static_cast<uint16_t>(predictor.value + q[j]);
                            break;
                        default:
                            predictor.step = static_cast<uint16_t>(predictor.step + q[j]);
                            predictor.value =
                                static_cast<uint16_t>(predictor.value + predictor.step);
                            break;
                    }
                    MixAt(accumulator, first + j * geometry.stride, dsp::Wrap16(predictor.value),
                          scale, gain);
                }
                const int last = geometry.count - 1;
                if (predictor.state == kPlain) {
                    predictor.step = static_cast<uint16_t>(q[last] - q[last - 1]);
                } else if (predictor.state == kRunningSum) {
                    predictor.step = q[last];
                }
                position += geometry.advance;
                previousEmpty = false;
                continue;
            }
        }

        // Empty band: what it contributes follows from the predictor state.
        previousEmpty = true;
        switch (predictor.state) {
            case kPlain:
                predictor.value = 0;
                predictor.step = 0;
                position += geometry.emptyPlainAdvance;
                break;
            case kRunningSum: {
                // A constant run: the low half of each sum carries into the next element.
                const int16_t t = dsp::Wrap16(
                    static_cast<uint32_t>(int32_t{dsp::Wrap16(predictor.value)} * int32_t{scale}));
                const uint32_t added = static_cast<uint32_t>(int32_t{gain} * int32_t{t});
                uint32_t carry = static_cast<uint16_t>(t);
                for (int j = 0; j < geometry.count; ++j) {
                    const int at = first + j * geometry.stride;
                    if (at >= kAccumulatorSize) {
                        break;
                    }
                    const uint32_t z =
                        (static_cast<uint32_t>(static_cast<uint16_t>(accumulator[at])) << 16) +
                        carry + added;
                    accumulator[at] = dsp::Wrap16(z >> 16);
                    carry = z & 0xFFFFu;
                }
                predictor.step = 0;
                position += geometry.advance;
                break;
            }
            default:
                // A straight-line continuation of the last two values.
                for (int j = 0; j < geometry.count; ++j) {
                    const uint16_t value =
                        static_cast<uint16_t>(predictor.value + (j + 1) * predictor.step);
                    MixAt(accumulator, first + j * geometry.stride, dsp::Wrap16(value), scale,
                          gain);
                }
                predictor.value =
                    static_cast<uint16_t>(predictor.value + geometry.count * predictor.step);
                position += geometry.advance;
                break;
        }
    }

    dsp::FoldElementOne(accumulator, elementOneBefore);
    reader.SaveTo(channel);
}

void DCSDecoderNative::DecoderImpl93::InverseTransform(int shift) {
    dsp::InverseTransform93(owner->accumulator, owner->outputFrame, owner->overlapHistory, shift);
}
