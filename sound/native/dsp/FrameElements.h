// Elements that the frame decoders and inverse transforms share: band scales, the mixing of a
// decoded coefficient into the spectral accumulator, the fold of element 1 and the overlap
// crossfade that links one output frame to the next.
#pragma once

#include <cstdint>

#include "native/dsp/DspTables.h"
#include "native/dsp/FixedPoint.h"
#include "native/dsp/FixedPointSimd.h"

namespace dsp {

// Scale of a band from its 6-bit scale index (higher bits ignored): 1 for index 0 up to 55109.
inline uint16_t BandScale(uint32_t index) {
    return static_cast<uint16_t>(ScaleMantissas[index & 3] >> (15 - ((index >> 2) & 15)));
}

// Adds q scaled by the band and the channel's gain to one accumulator element. The scaled
// coefficient wraps to 16 bits; the element takes the top half of a 32-bit sum (wraps, never
// saturates), so it grows by floor(((v mod 65536) + gain * v) / 65536).
inline int16_t MixedValue(int16_t element, int16_t q, uint16_t scale, uint16_t gain) {
    const int16_t v = Wrap16(static_cast<uint32_t>(int32_t{q} * int32_t{scale}));
    const uint32_t t = (static_cast<uint32_t>(static_cast<uint16_t>(element)) << 16) +
                       static_cast<uint16_t>(v) + static_cast<uint32_t>(int32_t{gain} * int32_t{v});
    return Wrap16(t >> 16);
}

inline void MixCoefficient(int16_t* accumulator, uint32_t position, int16_t q, uint16_t scale,
                           uint16_t gain) {
    accumulator[position] = MixedValue(accumulator[position], q, scale, gain);
}

// Mixes the `count` coefficients q of one band into the accumulator, from `position` on at every
// `stride`-th element (1 or 2): MixCoefficient for each, one after the other.
inline void MixBandPlain(int16_t* accumulator, uint32_t position, int stride, int count,
                         const int16_t* q, uint16_t scale, uint16_t gain) {
    for (int i = 0; i < count; ++i) {
        MixCoefficient(accumulator, position + static_cast<uint32_t>(i * stride), q[i], scale,
                       gain);
    }
}

// The same, eight coefficients at a time in 16-bit lanes where SSE2 is there (the plain form
// otherwise, and for a gain of 0xFFFF, whose g + 1 does not fit the lanes). q must hold zeros
// from `count` up to the next multiple of eight: a zero coefficient adds nothing, so the lanes
// past the band may cover elements of the next band, up to position + 8 * ceil(count / 8) *
// stride, which must lie inside the accumulator.
inline void MixBand(int16_t* accumulator, uint32_t position, int stride, int count,
                    const int16_t* q, uint16_t scale, uint16_t gain) {
#if defined(DSP_HAVE_SSE2)
    if (gain != 0xFFFF) {
        const simd::Vec scales = simd::Splat16(static_cast<int16_t>(scale));
        const simd::Vec gains = simd::Splat16(static_cast<int16_t>(gain));
        const simd::Vec gainsPlusOne = simd::Splat16(static_cast<int16_t>(gain + 1));
        int16_t* target = accumulator + position;
        for (int i = 0; i < count; i += 8) {
            const simd::Vec v = simd::MulLow(simd::Load(q + i), scales);  // wraps, as MixedValue
            const simd::Vec growth = simd::MixGrowth(v, gainsPlusOne, gains);
            if (stride == 1) {
                simd::Store(target + i, simd::AddWrap(simd::Load(target + i), growth));
            } else {
                // Every other element: the growth interleaved with zeros.
                int16_t* pair = target + 2 * i;
                const simd::Vec low = _mm_unpacklo_epi16(growth, simd::Zero());
                const simd::Vec high = _mm_unpackhi_epi16(growth, simd::Zero());
                simd::Store(pair, simd::AddWrap(simd::Load(pair), low));
                simd::Store(pair + 8, simd::AddWrap(simd::Load(pair + 8), high));
            }
        }
        return;
    }
#endif
    MixBandPlain(accumulator, position, stride, count, q, scale, gain);
}

// After a channel's frame: its contribution to element 1 moves into element 0 (saturating), and
// element 1 gets back the value it had before the frame (elementOneBefore).
inline void FoldElementOne(int16_t* accumulator, int16_t elementOneBefore) {
    const int16_t contribution = DspSubSat(accumulator[1], elementOneBefore);
    accumulator[0] = DspAddSat(accumulator[0], contribution);
    accumulator[1] = elementOneBefore;
}

// y holds the 256 time samples of a frame after the transform's final shift. Writes the 240
// output samples, crossfading the first 16 with the previous frame's tail (wraps, no saturation,
// no tie rule), and keeps the last 16 samples as the next frame's history. The plain form,
// sample by sample.
inline void OverlapCrossfadePlain(const int16_t* y, int16_t* output, int16_t* history) {
    for (int n = 0; n < 16; ++n) {
        const uint32_t rising = static_cast<uint32_t>(int32_t{y[n]} * int32_t{CrossfadeWindow[n]});
        const uint32_t falling =
            static_cast<uint32_t>(int32_t{history[n]} * int32_t{CrossfadeWindow[15 - n]});
        output[n] = Wrap16((((rising + falling) << 1) + 0x8000u) >> 16);
    }
    for (int n = 16; n < 240; ++n)
        output[n] = y[n];
    for (int n = 0; n < 16; ++n)
        history[n] = y[240 + n];
}

// The same, the crossfade eight samples at a time where SSE2 is there.
inline void OverlapCrossfade(const int16_t* y, int16_t* output, int16_t* history) {
#if defined(DSP_HAVE_SSE2)
    simd::Vec faded[2];
    for (int half = 0; half < 2; ++half) {
        const int n = 8 * half;
        // The window rising from sample 0 and the window falling, W[15 - n].
        const simd::Vec rising = simd::Load(reinterpret_cast<const int16_t*>(CrossfadeWindow) + n);
        const simd::Vec falling =
            simd::Reverse(simd::Load(reinterpret_cast<const int16_t*>(CrossfadeWindow) + 8 - n));
        simd::Vec yLow, yHigh, hLow, hHigh;
        simd::ProductsSU(simd::Load(y + n), rising, yLow, yHigh);
        simd::ProductsSU(simd::Load(history + n), falling, hLow, hHigh);
        faded[half] = simd::RoundHighWrap(_mm_add_epi32(yLow, hLow), _mm_add_epi32(yHigh, hHigh));
    }
    simd::Store(output, faded[0]);
    simd::Store(output + 8, faded[1]);
    for (int n = 16; n < 240; n += 8)
        simd::Store(output + n, simd::Load(y + n));
    simd::Store(history, simd::Load(y + 240));
    simd::Store(history + 8, simd::Load(y + 248));
#else
    OverlapCrossfadePlain(y, output, history);
#endif
}

}  // namespace dsp
