// The vector primitives of FixedPointSimd.h on sixteen 16-bit lanes (AVX2), for the inverse
// transform's stages on processors that have AVX2. Each lane gives exactly the bits of the scalar
// primitive named beside it. Every function carries the AVX2 target attribute, so the rest of the
// program stays within SSE2; callers check AVX2 at run time (HaveAvx2) before calling any of them.
// Windows builds leave it out: their compilers do not align the stack for 32-byte spills.
#pragma once

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && !defined(_WIN32)
#define DSP_HAVE_AVX2 1
#include <immintrin.h>

#include <cstdint>

#define DSP_TARGET_AVX2 __attribute__((target("avx2")))

namespace dsp {
namespace avx2 {

using Vec = __m256i;

// True when the processor runs AVX2 code; checked once.
inline bool HaveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2") != 0;
    return have;
}

DSP_TARGET_AVX2 inline Vec Load(const int16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const Vec*>(p));
}
DSP_TARGET_AVX2 inline void Store(int16_t* p, Vec v) {
    _mm256_storeu_si256(reinterpret_cast<Vec*>(p), v);
}
// DspAddSat per lane (saturates).
DSP_TARGET_AVX2 inline Vec AddSat(Vec a, Vec b) {
    return _mm256_adds_epi16(a, b);
}
// DspSubSat per lane (saturates).
DSP_TARGET_AVX2 inline Vec SubSat(Vec a, Vec b) {
    return _mm256_subs_epi16(a, b);
}
// NegWrap per lane: negation modulo 2^16, -(-32768) stays -32768 (wraps).
DSP_TARGET_AVX2 inline Vec NegWrap(Vec v) {
    return _mm256_sub_epi16(_mm256_setzero_si256(), v);
}

// DspMultSS(a1, b1) followed by DspMacRnd (kSubtract false) or DspMsubRnd (true) on (a2, b2),
// per lane: bits 16 to 31 of (2*a1*b1 +/- 2*a2*b2 + 0x8000) modulo 2^32 (wraps), bit 0 cleared
// when bits 0 to 14 of a2*b2 are 0x4000 (rounds, a tie of the second product to even). The
// unpacks and the pack both work within 128-bit halves, so the lane order comes out unchanged.
template <bool kSubtract>
DSP_TARGET_AVX2 inline Vec RoundedPairOfProducts(Vec a1, Vec b1, Vec a2, Vec b2) {
    const Vec lo1 = _mm256_mullo_epi16(a1, b1);
    const Vec hi1 = _mm256_mulhi_epi16(a1, b1);
    const Vec lo2 = _mm256_mullo_epi16(a2, b2);
    const Vec hi2 = _mm256_mulhi_epi16(a2, b2);
    const Vec p1Low = _mm256_unpacklo_epi16(lo1, hi1), p1High = _mm256_unpackhi_epi16(lo1, hi1);
    const Vec p2Low = _mm256_unpacklo_epi16(lo2, hi2), p2High = _mm256_unpackhi_epi16(lo2, hi2);
    Vec low = kSubtract ? _mm256_sub_epi32(p1Low, p2Low) : _mm256_add_epi32(p1Low, p2Low);
    Vec high = kSubtract ? _mm256_sub_epi32(p1High, p2High) : _mm256_add_epi32(p1High, p2High);
    const Vec half = _mm256_set1_epi32(0x8000);
    low = _mm256_srai_epi32(_mm256_add_epi32(_mm256_slli_epi32(low, 1), half), 16);
    high = _mm256_srai_epi32(_mm256_add_epi32(_mm256_slli_epi32(high, 1), half), 16);
    const Vec rounded = _mm256_packs_epi32(low, high);  // exact: all in 16-bit range
    const Vec tie = _mm256_cmpeq_epi16(_mm256_and_si256(lo2, _mm256_set1_epi16(0x7FFF)),
                                       _mm256_set1_epi16(0x4000));
    return _mm256_andnot_si256(_mm256_and_si256(tie, _mm256_set1_epi16(1)), rounded);
}
DSP_TARGET_AVX2 inline Vec RoundedSum(Vec a1, Vec b1, Vec a2, Vec b2) {
    return RoundedPairOfProducts<false>(a1, b1, a2, b2);
}
DSP_TARGET_AVX2 inline Vec RoundedDifference(Vec a1, Vec b1, Vec a2, Vec b2) {
    return RoundedPairOfProducts<true>(a1, b1, a2, b2);
}

}  // namespace avx2
}  // namespace dsp
#endif
