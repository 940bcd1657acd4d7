#include "native/decoders/93a/DecoderImpl93a.h"

#include "native/decoders/93a/Tables93a.h"
#include "native/dsp/BitReader.h"
#include "native/dsp/DspTables.h"
#include "native/dsp/FixedPoint.h"

namespace {

constexpr uint8_t kVectorFormatBit = 0x80;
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
        multiplier = (uint32_t{dsp::ScaleMantissas[r & 3]} << (r >> 2)) >> 16;
    }
    return dsp::Wrap16((multiplier * 2u * gain) >> 16);
}

// Adds a codebook value times the scale to an element, rounding the sum with the tie rule of the
// product (wraps, no saturation).
int16_t MixPairValue(int16_t element, int16_t value, int16_t scale) {
    int64_t acc = int64_t{element} * 65536;
    return dsp::DspMacRnd(acc, value, scale);
}

int ReadExponentChange(BitReader& reader) {
    const dsp::VqExponentEntry& entry = dsp::VqExponentTable93a[reader.PeekBits(4)];
    reader.ReadBits(entry.length);
    if (entry.value != dsp::kVqExponentEscape) {
        return entry.value;
    }
    const dsp::VqExponentEntry& second =
        dsp::VqExponentTable93a[entry.next + static_cast<int>(reader.PeekBits(4))];
    reader.ReadBits(second.length - 4);
    return second.value;
}

}  // namespace

void DCSDecoderNative::DecoderImpl93a::DecodeFrame(ChannelState& channel, int16_t* accumulator) {
    uint8_t h = 0;
    owner->ReaderAt(channel.streamHeader).ReadU8(0, h);
    if ((h & kVectorFormatBit) == 0) {
        DecoderImpl93::DecodeFrame(channel, accumulator);
        return;
    }
    // The band count field allows 31 bands, but only 18 have a size and a position: a frame
    // announcing more ends after band 17.
    int bands = h & 0x1F;
    if (bands > dsp::kVqBands93a) {
        bands = dsp::kVqBands93a;
    }
    const int subTable = (h >> 5) & 3;
    const uint16_t gain = channel.frameGain;
    if (bands == 0) {
        return;
    }

    BitReader reader = BitReader::ForChannel(owner->ReaderAt(channel.currentFrame), channel);
    int exponent = kStartExponent;
    int position = 0;
    for (int band = 0; band < bands; ++band) {
        const int pairs = dsp::VqBandPairs93a[band];
        const dsp::VqBandCode& code = dsp::VqBandCodes93a[subTable][reader.PeekBits(4)];
        reader.ReadBits(code.length);
        if (code.indexBits == dsp::kVqEndOfFrame) {
            break;
        }
        if (code.indexBits == dsp::kVqSkipBand) {
            position += 2 * pairs;
            continue;
        }
        const int indexBits = code.indexBits;
        int r = ReadExponentChange(reader) + exponent + 2 * indexBits - 1;
        if (r >= kExponentWrap) {
            r -= kExponentWrapAmount;
        }
        const int16_t scale = VqScale(r, gain);
        exponent = r - 2 * indexBits;

        const int codebook = 1 << indexBits;
        for (int k = 0; k < pairs; ++k) {
            const dsp::VqPair& pair = dsp::VqCodebooks93a[codebook + reader.ReadBits(indexBits)];
            accumulator[position] = MixPairValue(accumulator[position], pair.first, scale);
            accumulator[position + 1] = MixPairValue(accumulator[position + 1], pair.second, scale);
            position += 2;
        }
    }
    reader.SaveTo(channel);
}
