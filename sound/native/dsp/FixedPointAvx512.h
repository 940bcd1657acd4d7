// The vector primitives of FixedPointSimd.h on thirty-two 16-bit lanes (AVX-512 with its word
// instructions), for the inverse transform's stages on processors that have them. Each lane gives
// exactly the bits of the scalar primitive named beside it. Every function carries the target
// attribute, so the rest of the program stays within SSE2; callers check at run time
// (HaveAvx512) before calling any of them. Windows builds leave it out, as they do AVX2.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define DSP_HAVE_AVX512 1
#include <immintrin.h>

#include <cstdint>

#define DSP_TARGET_AVX512 __attribute__((target("avx512f,avx512bw")))

namespace dsp {
namespace avx512 {

using Vec = __m512i;

// True when the processor (and the system, which must save the wide registers) runs AVX-512
// code with its word instructions; checked once.
inline bool HaveAvx512() {
    static const bool have =
        __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0;
    return have;
}

DSP_TARGET_AVX512 inline Vec Load(const int16_t* p) {
    return _mm512_loadu_si512(p);
}
DSP_TARGET_AVX512 inline void Store(int16_t* p, Vec v) {
    _mm512_storeu_si512(p, v);
}
// DspAddSat per lane (saturates).
DSP_TARGET_AVX512 inline Vec AddSat(Vec a, Vec b) {
    return _mm512_adds_epi16(a, b);
}
// DspSubSat per lane (saturates).
DSP_TARGET_AVX512 inline Vec SubSat(Vec a, Vec b) {
    return _mm512_subs_epi16(a, b);
}
// NegWrap per lane: negation modulo 2^16, -(-32768) stays -32768 (wraps).
DSP_TARGET_AVX512 inline Vec NegWrap(Vec v) {
    return _mm512_sub_epi16(_mm512_setzero_si512(), v);
}

// DspMultSS(a1, b1) followed by DspMacRnd (kSubtract false) or DspMsubRnd (true) on (a2, b2),
// per lane: bits 16 to 31 of (2*a1*b1 +/- 2*a2*b2 + 0x8000) modulo 2^32 (wraps), bit 0 cleared
// when bits 0 to 14 of a2*b2 are 0x4000 (rounds, a tie of the second product to even). The
// unpacks and the pack both work within 128-bit quarters, so the lane order comes out unchanged.
template <bool kSubtract>
DSP_TARGET_AVX512 inline Vec RoundedPairOfProducts(Vec a1, Vec b1, Vec a2, Vec b2) {
    const Vec lo1 = _mm512_mullo_epi16(a1, b1);
    const Vec hi1 = _mm512_mulhi_epi16(a1, b1);
    const Vec lo2 = _mm512_mullo_epi16(a2, b2);
    const Vec hi2 = _mm512_mulhi_epi16(a2, b2);
    const Vec p1Low = _mm512_unpacklo_epi16(lo1, hi1), p1High = _mm512_unpackhi_epi16(lo1, hi1);
    const Vec p2Low = _mm512_unpacklo_epi16(lo2, hi2), p2High = _mm512_unpackhi_epi16(lo2, hi2);
    Vec low = kSubtract ? _mm512_sub_epi32(p1Low, p2Low) : _mm512_add_epi32(p1Low, p2Low);
    Vec high = kSubtract ? _mm512_sub_epi32(p1High, p2High) : _mm512_add_epi32(p1High, p2High);
    // x << 1 as x + x, and the shifts in their zero-masking form with every lane kept: the
    // unmasked forms make some compilers warn about their unused merge source.
    const Vec half = _mm512_set1_epi32(0x8000);
    const __mmask16 all = 0xFFFF;
    low = _mm512_maskz_srai_epi32(all, _mm512_add_epi32(_mm512_add_epi32(low, low), half), 16);
    high = _mm512_maskz_srai_epi32(all, _mm512_add_epi32(_mm512_add_epi32(high, high), half), 16);
    const Vec rounded = _mm512_packs_epi32(low, high);  // exact: all in 16-bit range
    const __mmask32 tie = _mm512_cmpeq_epi16_mask(
        _mm512_and_si512(lo2, _mm512_set1_epi16(0x7FFF)), _mm512_set1_epi16(0x4000));
    return _mm512_mask_mov_epi16(rounded, tie,
                                 _mm512_and_si512(rounded, _mm512_set1_epi16(-2)));
}
DSP_TARGET_AVX512 inline Vec RoundedSum(Vec a1, Vec b1, Vec a2, Vec b2) {
    return RoundedPairOfProducts<false>(a1, b1, a2, b2);
}
DSP_TARGET_AVX512 inline Vec RoundedDifference(Vec a1, Vec b1, Vec a2, Vec b2) {
    return RoundedPairOfProducts<true>(a1, b1, a2, b2);
}

}  // namespace avx512
}  // namespace dsp
#endif
