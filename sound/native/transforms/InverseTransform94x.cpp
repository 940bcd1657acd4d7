#include "native/transforms/InverseTransform94x.h"

#include "native/dsp/DspTables.h"
#include "native/dsp/FixedPoint.h"
#include "native/dsp/FixedPointAvx2.h"
#include "native/dsp/FixedPointAvx512.h"
#include "native/dsp/FixedPointSimd.h"
#include "native/dsp/FrameElements.h"

// Layout. After the pre-processing, the 128 complex values are held as separate real and
// imaginary arrays. Every FFT stage reads its top values from the first half and its bottom
// values from the second half and writes top and bottom results interleaved (top at 2j, bottom at
// 2j + 1). This rotates the 7-bit index of the storage by one place per stage, so each stage
// finds its butterfly partners 64 apart and, after all seven stages, every value stands at its
// own index again. The butterflies are exactly those of the in-place algorithm; only the storage
// order differs, which lets every stage run as one 64-wide vector loop.

namespace dsp {
namespace {

constexpr int kPoints = 128;
constexpr int kHalf = 64;
constexpr int kTwiddledStages = 6;

// Bits 16 to 31 of (2*a1*b1 +/- 2*a2*b2 + 0x8000) modulo 2^32; a tie of the second product
// clears bit 0 (rounds to even). This is DspMultSS followed by DspMacRnd or DspMsubRnd.
inline int16_t RoundedSum(int16_t a1, int16_t b1, int16_t a2, int16_t b2) {
    const int32_t p2 = Product(a2, b2);
    const uint32_t r =
        ((static_cast<uint32_t>(Product(a1, b1)) + static_cast<uint32_t>(p2)) << 1) + 0x8000u;
    return Wrap16(IsRoundingTie(p2) ? (r >> 16) & ~1u : r >> 16);
}
inline int16_t RoundedDifference(int16_t a1, int16_t b1, int16_t a2, int16_t b2) {
    const int32_t p2 = Product(a2, b2);
    const uint32_t r =
        ((static_cast<uint32_t>(Product(a1, b1)) - static_cast<uint32_t>(p2)) << 1) + 0x8000u;
    return Wrap16(IsRoundingTie(p2) ? (r >> 16) & ~1u : r >> 16);
}

// Per-stage twiddles in storage order (entry j of stage e serves the butterfly whose top value
// is stored at j), and the 7-bit reversal of the final reordering.
struct Twiddles {
    alignas(16) int16_t preSin[kHalf];
    alignas(16) int16_t preCos[kHalf];
    alignas(16) int16_t sin[kTwiddledStages][kHalf];
    alignas(16) int16_t cos[kTwiddledStages][kHalf];
    uint8_t bitrev7[kPoints];

    Twiddles() {
        for (int m = 0; m < kPoints; ++m)
            bitrev7[m] = static_cast<uint8_t>(BitReverse512[m] >> 2);
        for (int c = 0; c < kHalf; ++c) {
            preSin[c] = TwiddleTable[BitReverse512[4 * c]];
            preCos[c] = TwiddleTable[BitReverse512[4 * c + 2]];
        }
        for (int e = 1; e <= kTwiddledStages; ++e) {
            for (int j = 0; j < kHalf; ++j) {
                // Storage index j holds the value whose index is j rotated right by e places.
                const int logical = ((j >> e) | (j << (7 - e))) & (kPoints - 1);
                const int group = logical >> (7 - e);
                sin[e - 1][j] = NegSinTable[group];
                cos[e - 1][j] = NegCosTable[group];
            }
        }
    }
};
const Twiddles kTwiddles;

#if defined(DSP_HAVE_SSE2)
using simd::LoadAligned;
using simd::StoreAligned;
using simd::Vec;
// The even and the odd elements of the 16 values a, b (a first), eight lanes each.
inline void Deinterleave(Vec a, Vec b, Vec& even, Vec& odd) {
    even = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16),
                           _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
    odd = _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16));
}
// Writes eight butterflies' results as top, bottom, top, bottom, ... (16 values).
inline void StoreInterleaved(int16_t* p, Vec top, Vec bottom) {
    StoreAligned(p, _mm_unpacklo_epi16(top, bottom));
    StoreAligned(p + 8, _mm_unpackhi_epi16(top, bottom));
}
#endif

// The middle bin, pair sums and differences, and the twiddle step. Writes the 128 complex values
// in natural order to re/im, which have room for one element more: pair 0's value for bin 128,
// which does not exist, lands there and is never read.
void PreProcessPlain(const int16_t* A, int16_t* re, int16_t* im) {
    for (int c = 0; c < kHalf; ++c) {
        const int16_t xr = A[2 * c], xi = A[2 * c + 1], yr = A[256 - 2 * c], yi = A[257 - 2 * c];
        const int16_t ri = NegWrap(DspAddSat(xr, yr));
        const int16_t rj = NegWrap(DspSubSat(xr, yr));
        const int16_t ii = NegWrap(DspSubSat(xi, yi));
        const int16_t ij = NegWrap(DspAddSat(xi, yi));
        const int16_t s = kTwiddles.preSin[c], t = kTwiddles.preCos[c];
        const int16_t u = RoundedDifference(s, ij, t, rj);
        const int16_t v = RoundedSum(t, ij, s, rj);
        re[c] = DspAddSat(ri, v);
        im[c] = DspAddSat(ii, u);
        re[kPoints - c] = DspSubSat(ri, v);
        im[kPoints - c] = DspSubSat(u, ii);
    }
    // The middle bin takes no part in the pairing; only its real part is negated.
    re[kHalf] = NegWrap(A[128]);
    im[kHalf] = A[129];
}

// The first stage: plain saturating sum and difference of z[j] and z[j + 64].
void FirstStagePlain(const int16_t* re, const int16_t* im, int16_t* outRe, int16_t* outIm) {
    for (int j = 0; j < kHalf; ++j) {
        outRe[2 * j] = DspAddSat(re[j], re[kHalf + j]);
        outRe[2 * j + 1] = DspSubSat(re[j], re[kHalf + j]);
        outIm[2 * j] = DspAddSat(im[j], im[kHalf + j]);
        outIm[2 * j + 1] = DspSubSat(im[j], im[kHalf + j]);
    }
}

// One twiddled stage: the bottom value is turned by the group's angle and subtracted from the
// top (top result) or the top added to it (bottom result), all sums saturating.
void TwiddledStagePlain(const int16_t* re, const int16_t* im, int16_t* outRe, int16_t* outIm,
                        const int16_t* sinTable, const int16_t* cosTable) {
    for (int j = 0; j < kHalf; ++j) {
        const int16_t tr = re[j], br = re[kHalf + j], ti = im[j], bi = im[kHalf + j];
        const int16_t s = sinTable[j], t = cosTable[j];
        const int16_t p = RoundedSum(t, bi, s, br);
        const int16_t q = RoundedDifference(t, br, s, bi);
        outRe[2 * j] = DspSubSat(tr, q);
        outRe[2 * j + 1] = DspAddSat(q, tr);
        outIm[2 * j] = DspSubSat(ti, p);
        outIm[2 * j + 1] = DspAddSat(p, ti);
    }
}

// The shift (rounding towards minus infinity) and the time order: the result stands in
// bit-reversed order, samples 2m and 2m + 1 are z[bitrev7(m)]; then the crossfade.
void FinishPlain(const int16_t* re, const int16_t* im, int shift, int16_t* output,
                 int16_t* history) {
    int16_t y[2 * kPoints];
    for (int m = 0; m < kPoints; ++m) {
        const int source = kTwiddles.bitrev7[m];
        y[2 * m] = static_cast<int16_t>(ShiftRightArith(re[source], shift));
        y[2 * m + 1] = static_cast<int16_t>(ShiftRightArith(im[source], shift));
    }
    OverlapCrossfadePlain(y, output, history);
}

#if defined(DSP_HAVE_SSE2)
void PreProcessSse2(const int16_t* A, int16_t* re, int16_t* im) {
    using simd::AddSat;
    using simd::NegWrap;
    using simd::Reverse;
    using simd::SubSat;
    for (int c = 0; c < kHalf; c += 8) {
        // Pairs c to c + 7: x from A[2c] upwards, y from A[256 - 2c] downwards.
        Vec xr, xi, yr, yi;
        Deinterleave(simd::Load(A + 2 * c), simd::Load(A + 2 * c + 8), xr, xi);
        Deinterleave(simd::Load(A + 242 - 2 * c), simd::Load(A + 250 - 2 * c), yr, yi);
        yr = Reverse(yr);
        yi = Reverse(yi);
        const Vec ri = NegWrap(AddSat(xr, yr));
        const Vec rj = NegWrap(SubSat(xr, yr));
        const Vec ii = NegWrap(SubSat(xi, yi));
        const Vec ij = NegWrap(AddSat(xi, yi));
        const Vec s = LoadAligned(kTwiddles.preSin + c), t = LoadAligned(kTwiddles.preCos + c);
        const Vec u = simd::RoundedDifference(s, ij, t, rj);
        const Vec v = simd::RoundedSum(t, ij, s, rj);
        StoreAligned(re + c, AddSat(ri, v));
        StoreAligned(im + c, AddSat(ii, u));
        // Bins 128 - c: pairs c to c + 7 fill bins 121 - c to 128 - c, in reverse.
        simd::Store(re + kPoints - 7 - c, Reverse(SubSat(ri, v)));
        simd::Store(im + kPoints - 7 - c, Reverse(SubSat(u, ii)));
    }
    re[kHalf] = dsp::NegWrap(A[128]);
    im[kHalf] = A[129];
}

void FirstStageSse2(const int16_t* re, const int16_t* im, int16_t* outRe, int16_t* outIm) {
    for (int j = 0; j < kHalf; j += 8) {
        const Vec tr = LoadAligned(re + j), br = LoadAligned(re + kHalf + j);
        const Vec ti = LoadAligned(im + j), bi = LoadAligned(im + kHalf + j);
        StoreInterleaved(outRe + 2 * j, simd::AddSat(tr, br), simd::SubSat(tr, br));
        StoreInterleaved(outIm + 2 * j, simd::AddSat(ti, bi), simd::SubSat(ti, bi));
    }
}

void TwiddledStageSse2(const int16_t* re, const int16_t* im, int16_t* outRe, int16_t* outIm,
                       const int16_t* sinTable, const int16_t* cosTable) {
    for (int j = 0; j < kHalf; j += 8) {
        const Vec tr = LoadAligned(re + j), br = LoadAligned(re + kHalf + j);
        const Vec ti = LoadAligned(im + j), bi = LoadAligned(im + kHalf + j);
        const Vec s = LoadAligned(sinTable + j), t = LoadAligned(cosTable + j);
        const Vec p = simd::RoundedSum(t, bi, s, br);
        const Vec q = simd::RoundedDifference(t, br, s, bi);
        StoreInterleaved(outRe + 2 * j, simd::SubSat(tr, q), simd::AddSat(q, tr));
        StoreInterleaved(outIm + 2 * j, simd::SubSat(ti, p), simd::AddSat(p, ti));
    }
}

// Four rows of four 32-bit lanes transposed in place.
inline void Transpose4x4(Vec& x0, Vec& x1, Vec& x2, Vec& x3) {
    const Vec t0 = _mm_unpacklo_epi32(x0, x1), t1 = _mm_unpacklo_epi32(x2, x3);
    const Vec t2 = _mm_unpackhi_epi32(x0, x1), t3 = _mm_unpackhi_epi32(x2, x3);
    x0 = _mm_unpacklo_epi64(t0, t1);
    x1 = _mm_unpackhi_epi64(t0, t1);
    x2 = _mm_unpacklo_epi64(t2, t3);
    x3 = _mm_unpackhi_epi64(t2, t3);
}

// The shift and the time order as whole registers. Take the samples as 32-bit pairs (real,
// imaginary): pair m of y is value rev7(m). With a value's index written 4j + k (k = 0 to 3),
// rev7(4j + k) = rev2(k) * 32 + rev5(j), so the four pairs 4j .. 4j + 3, one register, go to
// four places 32 apart; and the four registers j whose rev5 are 4a .. 4a + 3 (j = rev3(a) plus
// 0, 16, 8 and 24), transposed, give four registers of four consecutive output pairs each:
// 4a .. 4a + 3 plus rev2(k) * 32. Register j is the low (j even) or high half of the real and
// imaginary registers j / 2 interleaved, so groups a and a + 4 come from the same loads.
void FinishSse2(const int16_t* re, const int16_t* im, int shift, int16_t* output,
                int16_t* history) {
    alignas(16) int16_t y[2 * kPoints];
    static constexpr int kRev3[4] = {0, 4, 2, 6};        // rev3(a) for a = 0 to 3, all even
    static constexpr int kRowOffset[4] = {0, 8, 4, 12};  // (0, 16, 8, 24) / 2
    static constexpr int kRev2[4] = {0, 2, 1, 3};
    for (int a = 0; a < 4; ++a) {
        Vec even[4], odd[4];
        for (int b = 0; b < 4; ++b) {
            const int row = kRev3[a] / 2 + kRowOffset[b];
            const Vec r = simd::ShiftRightArith(LoadAligned(re + 8 * row), shift);
            const Vec i = simd::ShiftRightArith(LoadAligned(im + 8 * row), shift);
            even[b] = _mm_unpacklo_epi16(r, i);
            odd[b] = _mm_unpackhi_epi16(r, i);
        }
        Transpose4x4(even[0], even[1], even[2], even[3]);
        Transpose4x4(odd[0], odd[1], odd[2], odd[3]);
        for (int k = 0; k < 4; ++k) {
            StoreAligned(y + 64 * kRev2[k] + 8 * a, even[k]);
            StoreAligned(y + 64 * kRev2[k] + 8 * (a + 4), odd[k]);
        }
    }
    OverlapCrossfade(y, output, history);
}
#endif

#if defined(DSP_HAVE_AVX2)
// The stages sixteen lanes at a time. Unpacks and packs work within 128-bit halves, so the
// interleaved stores and the deinterleaving put the halves in order with one more permute.
DSP_TARGET_AVX2 inline void StoreInterleavedAvx2(int16_t* p, avx2::Vec top, avx2::Vec bottom) {
    const avx2::Vec low = _mm256_unpacklo_epi16(top, bottom);   // values 0-3 and 8-11
    const avx2::Vec high = _mm256_unpackhi_epi16(top, bottom);  // values 4-7 and 12-15
    avx2::Store(p, _mm256_permute2x128_si256(low, high, 0x20));
    avx2::Store(p + 16, _mm256_permute2x128_si256(low, high, 0x31));
}
// The even and the odd elements of the 32 values a, b (a first), sixteen lanes each.
DSP_TARGET_AVX2 inline void DeinterleaveAvx2(avx2::Vec a, avx2::Vec b, avx2::Vec& even,
                                             avx2::Vec& odd) {
    even = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_slli_epi32(a, 16), 16),
                              _mm256_srai_epi32(_mm256_slli_epi32(b, 16), 16));
    odd = _mm256_packs_epi32(_mm256_srai_epi32(a, 16), _mm256_srai_epi32(b, 16));
    // The pack leaves a's and b's halves alternating: quarters 0, 2, 1, 3 put them in order.
    even = _mm256_permute4x64_epi64(even, 0xD8);
    odd = _mm256_permute4x64_epi64(odd, 0xD8);
}
// The sixteen lanes in reverse order.
DSP_TARGET_AVX2 inline avx2::Vec ReverseAvx2(avx2::Vec v) {
    const avx2::Vec reverseWithinHalves =
        _mm256_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1, 14, 15, 12, 13, 10,
                         11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1);
    return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, reverseWithinHalves), 0x4E);
}

DSP_TARGET_AVX2 void PreProcessAvx2(const int16_t* A, int16_t* re, int16_t* im) {
    for (int c = 0; c < kHalf; c += 16) {
        // Pairs c to c + 15: x from A[2c] upwards, y from A[256 - 2c] downwards.
        avx2::Vec xr, xi, yr, yi;
        DeinterleaveAvx2(avx2::Load(A + 2 * c), avx2::Load(A + 2 * c + 16), xr, xi);
        DeinterleaveAvx2(avx2::Load(A + 226 - 2 * c), avx2::Load(A + 242 - 2 * c), yr, yi);
        yr = ReverseAvx2(yr);
        yi = ReverseAvx2(yi);
        const avx2::Vec ri = avx2::NegWrap(avx2::AddSat(xr, yr));
        const avx2::Vec rj = avx2::NegWrap(avx2::SubSat(xr, yr));
        const avx2::Vec ii = avx2::NegWrap(avx2::SubSat(xi, yi));
        const avx2::Vec ij = avx2::NegWrap(avx2::AddSat(xi, yi));
        const avx2::Vec s = avx2::Load(kTwiddles.preSin + c), t = avx2::Load(kTwiddles.preCos + c);
        const avx2::Vec u = avx2::RoundedDifference(s, ij, t, rj);
        const avx2::Vec v = avx2::RoundedSum(t, ij, s, rj);
        avx2::Store(re + c, avx2::AddSat(ri, v));
        avx2::Store(im + c, avx2::AddSat(ii, u));
        // Bins 128 - c: pairs c to c + 15 fill bins 113 - c to 128 - c, in reverse.
        avx2::Store(re + kPoints - 15 - c, ReverseAvx2(avx2::SubSat(ri, v)));
        avx2::Store(im + kPoints - 15 - c, ReverseAvx2(avx2::SubSat(u, ii)));
    }
    re[kHalf] = NegWrap(A[128]);
    im[kHalf] = A[129];
}

DSP_TARGET_AVX2 void FirstStageAvx2(const int16_t* re, const int16_t* im, int16_t* outRe,
                                    int16_t* outIm) {
    for (int j = 0; j < kHalf; j += 16) {
        const avx2::Vec tr = avx2::Load(re + j), br = avx2::Load(re + kHalf + j);
        const avx2::Vec ti = avx2::Load(im + j), bi = avx2::Load(im + kHalf + j);
        StoreInterleavedAvx2(outRe + 2 * j, avx2::AddSat(tr, br), avx2::SubSat(tr, br));
        StoreInterleavedAvx2(outIm + 2 * j, avx2::AddSat(ti, bi), avx2::SubSat(ti, bi));
    }
}

DSP_TARGET_AVX2 void TwiddledStageAvx2(const int16_t* re, const int16_t* im, int16_t* outRe,
                                       int16_t* outIm, const int16_t* sinTable,
                                       const int16_t* cosTable) {
    for (int j = 0; j < kHalf; j += 16) {
        const avx2::Vec tr = avx2::Load(re + j), br = avx2::Load(re + kHalf + j);
        const avx2::Vec ti = avx2::Load(im + j), bi = avx2::Load(im + kHalf + j);
        const avx2::Vec s = avx2::Load(sinTable + j), t = avx2::Load(cosTable + j);
        const avx2::Vec p = avx2::RoundedSum(t, bi, s, br);
        const avx2::Vec q = avx2::RoundedDifference(t, br, s, bi);
        StoreInterleavedAvx2(outRe + 2 * j, avx2::SubSat(tr, q), avx2::AddSat(q, tr));
        StoreInterleavedAvx2(outIm + 2 * j, avx2::SubSat(ti, p), avx2::AddSat(p, ti));
    }
}
#endif

#if defined(DSP_HAVE_AVX512)
// The stages thirty-two lanes at a time. The word permutes take any lane from either of two
// registers, so interleaving, deinterleaving and reversing are one instruction each.
DSP_TARGET_AVX512 inline avx512::Vec Indices(int16_t first, int16_t step) {
    alignas(64) int16_t lanes[32];
    for (int k = 0; k < 32; ++k)
        lanes[k] = static_cast<int16_t>(first + step * k);
    return _mm512_load_si512(lanes);
}
// Lane k of the result: lane k / 2 of top (k even) or of bottom (k odd), from lane `from` on.
DSP_TARGET_AVX512 inline avx512::Vec InterleaveIndices(int from) {
    alignas(64) int16_t lanes[32];
    for (int k = 0; k < 32; ++k)
        lanes[k] = static_cast<int16_t>(from + k / 2 + (k % 2 == 0 ? 0 : 32));
    return _mm512_load_si512(lanes);
}
// The even and the odd elements of the 64 values a, b (a first), thirty-two lanes each.
DSP_TARGET_AVX512 inline void DeinterleaveAvx512(avx512::Vec a, avx512::Vec b, avx512::Vec& even,
                                                 avx512::Vec& odd) {
    even = _mm512_permutex2var_epi16(a, Indices(0, 2), b);
    odd = _mm512_permutex2var_epi16(a, Indices(1, 2), b);
}
// The thirty-two lanes in reverse order.
DSP_TARGET_AVX512 inline avx512::Vec ReverseAvx512(avx512::Vec v) {
    return _mm512_permutexvar_epi16(Indices(31, -1), v);
}

DSP_TARGET_AVX512 void PreProcessAvx512(const int16_t* A, int16_t* re, int16_t* im) {
    for (int c = 0; c < kHalf; c += 32) {
        // Pairs c to c + 31: x from A[2c] upwards, y from A[256 - 2c] downwards.
        avx512::Vec xr, xi, yr, yi;
        DeinterleaveAvx512(avx512::Load(A + 2 * c), avx512::Load(A + 2 * c + 32), xr, xi);
        DeinterleaveAvx512(avx512::Load(A + 194 - 2 * c), avx512::Load(A + 226 - 2 * c), yr, yi);
        yr = ReverseAvx512(yr);
        yi = ReverseAvx512(yi);
        const avx512::Vec ri = avx512::NegWrap(avx512::AddSat(xr, yr));
        const avx512::Vec rj = avx512::NegWrap(avx512::SubSat(xr, yr));
        const avx512::Vec ii = avx512::NegWrap(avx512::SubSat(xi, yi));
        const avx512::Vec ij = avx512::NegWrap(avx512::AddSat(xi, yi));
        const avx512::Vec s = avx512::Load(kTwiddles.preSin + c);
        const avx512::Vec t = avx512::Load(kTwiddles.preCos + c);
        const avx512::Vec u = avx512::RoundedDifference(s, ij, t, rj);
        const avx512::Vec v = avx512::RoundedSum(t, ij, s, rj);
        avx512::Store(re + c, avx512::AddSat(ri, v));
        avx512::Store(im + c, avx512::AddSat(ii, u));
        // Bins 128 - c: pairs c to c + 31 fill bins 97 - c to 128 - c, in reverse.
        avx512::Store(re + kPoints - 31 - c, ReverseAvx512(avx512::SubSat(ri, v)));
        avx512::Store(im + kPoints - 31 - c, ReverseAvx512(avx512::SubSat(u, ii)));
    }
    re[kHalf] = NegWrap(A[128]);
    im[kHalf] = A[129];
}

// All seven stages with the 128 values in eight registers, in place: each stage's results are
// the next one's inputs without a trip through memory. Registers 0 and 1 hold the values at 0 to
// 63 (the tops), 2 and 3 those at 64 to 127 (the bottoms); the interleaved results of the tops
// at j and j + 32 fill registers 2h and 2h + 1 again.
// A butterfly's results for tops 32h to 32h + 31, interleaved into registers 2h and 2h + 1.
DSP_TARGET_AVX512 inline void PutInterleaved(avx512::Vec* out, int h, avx512::Vec top,
                                             avx512::Vec bottom) {
    out[2 * h] = _mm512_permutex2var_epi16(top, InterleaveIndices(0), bottom);
    out[2 * h + 1] = _mm512_permutex2var_epi16(top, InterleaveIndices(16), bottom);
}

DSP_TARGET_AVX512 void StagesAvx512(int16_t* re, int16_t* im) {
    avx512::Vec r[4], i[4];
    #pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        r[k] = avx512::Load(re + 32 * k);
        i[k] = avx512::Load(im + 32 * k);
    }
    avx512::Vec nr[4], ni[4];
    #pragma GCC unroll 4
    for (int h = 0; h < 2; ++h) {
        PutInterleaved(nr, h, avx512::AddSat(r[h], r[2 + h]), avx512::SubSat(r[h], r[2 + h]));
        PutInterleaved(ni, h, avx512::AddSat(i[h], i[2 + h]), avx512::SubSat(i[h], i[2 + h]));
    }
    for (int e = 0; e < kTwiddledStages; ++e) {
        #pragma GCC unroll 4
        for (int h = 0; h < 2; ++h) {
            const avx512::Vec tr = nr[h], br = nr[2 + h], ti = ni[h], bi = ni[2 + h];
            const avx512::Vec s = avx512::Load(kTwiddles.sin[e] + 32 * h);
            const avx512::Vec t = avx512::Load(kTwiddles.cos[e] + 32 * h);
            const avx512::Vec p = avx512::RoundedSum(t, bi, s, br);
            const avx512::Vec q = avx512::RoundedDifference(t, br, s, bi);
            PutInterleaved(r, h, avx512::SubSat(tr, q), avx512::AddSat(q, tr));
            PutInterleaved(i, h, avx512::SubSat(ti, p), avx512::AddSat(p, ti));
        }
        #pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            nr[k] = r[k];
            ni[k] = i[k];
        }
    }
    #pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        avx512::Store(re + 32 * k, nr[k]);
        avx512::Store(im + 32 * k, ni[k]);
    }
}
#endif

// The stages in order on the work arrays, with one form of each.
inline int ClampShift(int shift) {
    return shift < 0 ? 0 : (shift > 15 ? 15 : shift);
}

template <auto PreProcess, auto FirstStage, auto TwiddledStage, auto Finish>
void Run(int16_t* accumulator, int16_t* output, int16_t* history, int shift) {
    shift = ClampShift(shift);
    alignas(16) int16_t re[2][kPoints + 8], im[2][kPoints + 8];
    PreProcess(accumulator, re[0], im[0]);
    FirstStage(re[0], im[0], re[1], im[1]);
    int current = 1;
    for (int e = 0; e < kTwiddledStages; ++e) {
        TwiddledStage(re[current], im[current], re[current ^ 1], im[current ^ 1], kTwiddles.sin[e],
                      kTwiddles.cos[e]);
        current ^= 1;
    }
    Finish(re[current], im[current], shift, output, history);
}

}  // namespace

void InverseTransform94xPlain(int16_t* accumulator, int16_t* output, int16_t* history, int shift) {
    Run<PreProcessPlain, FirstStagePlain, TwiddledStagePlain, FinishPlain>(accumulator, output,
                                                                           history, shift);
}

bool InverseTransform94xSse2(int16_t* accumulator, int16_t* output, int16_t* history, int shift) {
#if defined(DSP_HAVE_SSE2)
    Run<PreProcessSse2, FirstStageSse2, TwiddledStageSse2, FinishSse2>(accumulator, output, history,
                                                                       shift);
    return true;
#else
    (void)accumulator, (void)output, (void)history, (void)shift;
    return false;
#endif
}

bool InverseTransform94xAvx2(int16_t* accumulator, int16_t* output, int16_t* history, int shift) {
#if defined(DSP_HAVE_AVX2)
    if (avx2::HaveAvx2()) {
        // The reordering and the crossfade are a small part; they stay SSE2.
        Run<PreProcessAvx2, FirstStageAvx2, TwiddledStageAvx2, FinishSse2>(accumulator, output,
                                                                           history, shift);
        return true;
    }
#endif
    (void)accumulator, (void)output, (void)history, (void)shift;
    return false;
}

bool InverseTransform94xAvx512(int16_t* accumulator, int16_t* output, int16_t* history,
                               int shift) {
#if defined(DSP_HAVE_AVX512)
    if (avx512::HaveAvx512()) {
        alignas(64) int16_t re[kPoints + 32], im[kPoints + 32];
        PreProcessAvx512(accumulator, re, im);
        StagesAvx512(re, im);
        FinishSse2(re, im, ClampShift(shift), output, history);
        return true;
    }
#endif
    (void)accumulator, (void)output, (void)history, (void)shift;
    return false;
}

void InverseTransform94x(int16_t* accumulator, int16_t* output, int16_t* history, int shift) {
    if (InverseTransform94xAvx512(accumulator, output, history, shift))
        return;
    if (InverseTransform94xAvx2(accumulator, output, history, shift))
        return;
    if (InverseTransform94xSse2(accumulator, output, history, shift))
        return;
    InverseTransform94xPlain(accumulator, output, history, shift);
}

}  // namespace dsp
