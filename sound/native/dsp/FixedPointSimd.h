// The fixed-point primitives of FixedPoint.h on eight 16-bit lanes at once (SSE2), for the
// vectorised loops of the frame decoder and the inverse transform. Each lane gives exactly the
// bits of the scalar primitive named beside it; the name or comment says whether a step wraps,
// saturates or rounds. Only compiled where SSE2 is available (every x86-64 build).
#pragma once

#if defined(__SSE2__)
#define DSP_HAVE_SSE2 1
#include <emmintrin.h>

#include <cstdint>

namespace dsp {
namespace simd {

using Vec = __m128i;

inline Vec Zero() {
    return _mm_setzero_si128();
}
inline Vec Splat16(int16_t v) {
    return _mm_set1_epi16(v);
}
inline Vec LoadAligned(const int16_t* p) {
    return _mm_load_si128(reinterpret_cast<const Vec*>(p));
}
inline void StoreAligned(int16_t* p, Vec v) {
    _mm_store_si128(reinterpret_cast<Vec*>(p), v);
}
inline Vec Load(const int16_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const Vec*>(p));
}
inline void Store(int16_t* p, Vec v) {
    _mm_storeu_si128(reinterpret_cast<Vec*>(p), v);
}

// DspAddSat per lane (saturates).
inline Vec AddSat(Vec a, Vec b) {
    return _mm_adds_epi16(a, b);
}
// DspSubSat per lane (saturates).
inline Vec SubSat(Vec a, Vec b) {
    return _mm_subs_epi16(a, b);
}
// Sum modulo 2^16 per lane (wraps).
inline Vec AddWrap(Vec a, Vec b) {
    return _mm_add_epi16(a, b);
}
// NegWrap per lane: negation modulo 2^16, -(-32768) stays -32768 (wraps).
inline Vec NegWrap(Vec v) {
    return _mm_sub_epi16(_mm_setzero_si128(), v);
}
// Low 16 bits of the product per lane, signed or unsigned alike (wraps).
inline Vec MulLow(Vec a, Vec b) {
    return _mm_mullo_epi16(a, b);
}
// The eight lanes in reverse order.
inline Vec Reverse(Vec v) {
    v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0x1B), 0x1B);
    return _mm_shuffle_epi32(v, 0x4E);
}
// Arithmetic shift right per lane by a count of 0 to 15 (rounds towards minus infinity).
inline Vec ShiftRightArith(Vec v, int n) {
    return _mm_sra_epi16(v, _mm_cvtsi32_si128(n));
}

// The growth of an accumulator element that MixedValue gives for the scaled coefficient v and
// a gain g other than 0xFFFF: floor(((v mod 65536) + g*v) / 65536) modulo 2^16 (wraps).
// For v >= 0 that is floor(v*(g+1) / 65536), the high half of the unsigned product of v and
// g + 1; for v < 0 the unsigned product of v + 65536 and g + 1 is larger by (g + 1) * 65536 and
// the sum larger by 65536, so the growth is that high half minus g. gainPlusOne holds g + 1
// (which fits 16 bits since g < 0xFFFF) and gain holds g, in every lane.
inline Vec MixGrowth(Vec v, Vec gainPlusOne, Vec gain) {
    const Vec high = _mm_mulhi_epu16(v, gainPlusOne);
    const Vec negative = _mm_srai_epi16(v, 15);
    return _mm_sub_epi16(high, _mm_and_si128(negative, gain));
}

// DspMultSS(a1, b1) followed by DspMacRnd (kSubtract false) or DspMsubRnd (true) on (a2, b2),
// per lane: bits 16 to 31 of (2*a1*b1 +/- 2*a2*b2 + 0x8000) modulo 2^32 (wraps), bit 0 cleared
// when bits 0 to 14 of a2*b2 are 0x4000 (rounds, a tie of the second product to even).
template <bool kSubtract>
inline Vec RoundedPairOfProducts(Vec a1, Vec b1, Vec a2, Vec b2) {
    const Vec lo1 = _mm_mullo_epi16(a1, b1);
    const Vec hi1 = _mm_mulhi_epi16(a1, b1);
    const Vec lo2 = _mm_mullo_epi16(a2, b2);
    const Vec hi2 = _mm_mulhi_epi16(a2, b2);
    Vec low = kSubtract ? _mm_sub_epi32(_mm_unpacklo_epi16(lo1, hi1), _mm_unpacklo_epi16(lo2, hi2))
                        : _mm_add_epi32(_mm_unpacklo_epi16(lo1, hi1), _mm_unpacklo_epi16(lo2, hi2));
    Vec high = kSubtract
                   ? _mm_sub_epi32(_mm_unpackhi_epi16(lo1, hi1), _mm_unpackhi_epi16(lo2, hi2))
                   : _mm_add_epi32(_mm_unpackhi_epi16(lo1, hi1), _mm_unpackhi_epi16(lo2, hi2));
    const Vec half = _mm_set1_epi32(0x8000);
    low = _mm_srai_epi32(_mm_add_epi32(_mm_slli_epi32(low, 1), half), 16);
    high = _mm_srai_epi32(_mm_add_epi32(_mm_slli_epi32(high, 1), half), 16);
    const Vec rounded = _mm_packs_epi32(low, high);  // exact: both halves are in 16-bit range
    const Vec tie =
        _mm_cmpeq_epi16(_mm_and_si128(lo2, _mm_set1_epi16(0x7FFF)), _mm_set1_epi16(0x4000));
    return _mm_andnot_si128(_mm_and_si128(tie, _mm_set1_epi16(1)), rounded);
}
inline Vec RoundedSum(Vec a1, Vec b1, Vec a2, Vec b2) {
    return RoundedPairOfProducts<false>(a1, b1, a2, b2);
}
inline Vec RoundedDifference(Vec a1, Vec b1, Vec a2, Vec b2) {
    return RoundedPairOfProducts<true>(a1, b1, a2, b2);
}

// Exact 32-bit products of signed x and unsigned y per lane (never overflow), lanes 0-3 in `low`
// and 4-7 in `high`. The signed high half of a y from 32768 on, read as y - 65536, lacks x.
inline void ProductsSU(Vec x, Vec y, Vec& low, Vec& high) {
    const Vec productLow = _mm_mullo_epi16(x, y);
    const Vec productHigh =
        _mm_add_epi16(_mm_mulhi_epi16(x, y), _mm_and_si128(x, _mm_srai_epi16(y, 15)));
    low = _mm_unpacklo_epi16(productLow, productHigh);
    high = _mm_unpackhi_epi16(productLow, productHigh);
}

// Bits 16 to 31 of (2*s + 0x8000) modulo 2^32 for the eight 32-bit sums s (lanes 0-3 in low,
// 4-7 in high): rounds half up, with no tie rule and no saturation (wraps), as the crossfade
// does. The arithmetic shift leaves every lane in 16-bit range, so the pack is exact.
inline Vec RoundHighWrap(Vec low, Vec high) {
    const Vec half = _mm_set1_epi32(0x8000);
    low = _mm_srai_epi32(_mm_add_epi32(_mm_slli_epi32(low, 1), half), 16);
    high = _mm_srai_epi32(_mm_add_epi32(_mm_slli_epi32(high, 1), half), 16);
    return _mm_packs_epi32(low, high);
}

}  // namespace simd
}  // namespace dsp
#endif
