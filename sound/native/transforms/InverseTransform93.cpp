#include "native/transforms/InverseTransform93.h"

#include "native/dsp/DspTables.h"
#include "native/dsp/FixedPoint.h"
#include "native/dsp/FrameElements.h"

namespace dsp {

namespace {

constexpr int kPoints = 256;
constexpr int kStages = 7;
// Shifts beyond 15 make every 16-bit sample 0 or -1, as 15 does.
constexpr int kMaxShift = 15;

// Wrapping 16-bit sum and difference.
inline int16_t AddWrap(int16_t a, int16_t b) {
    return Wrap16(static_cast<uint32_t>(int32_t{a} + int32_t{b}));
}
inline int16_t SubWrap(int16_t a, int16_t b) {
    return Wrap16(static_cast<uint32_t>(int32_t{a} - int32_t{b}));
}

// Folds the spectrum into two sets of 128 points: the lower half with conjugate-symmetric pairs,
// the upper half with negated conjugates, each transformed on its own.
void MirrorStep(int16_t* A) {
    for (int k = 1; k <= 64; ++k) {
        const int16_t a = A[2 * k];
        const int16_t b = A[2 * k + 1];
        const int16_t c = A[256 - 2 * k];
        const int16_t d = A[257 - 2 * k];
        A[2 * k] = AddWrap(a, c);
        A[256 - 2 * k] = AddWrap(a, c);
        A[2 * k + 1] = SubWrap(b, d);
        A[257 - 2 * k] = SubWrap(d, b);
        A[256 + 2 * k] = SubWrap(a, c);
        A[512 - 2 * k] = SubWrap(c, a);
        A[257 + 2 * k] = AddWrap(b, d);
        A[513 - 2 * k] = AddWrap(b, d);
    }
}

// Seven radix-2 stages over the 256 points; group g of every stage uses twiddle pair g.
void Butterflies(int16_t* A) {
    for (int stage = 0; stage < kStages; ++stage) {
        const int half = 64 >> stage;
        const int groups = 2 << stage;
        for (int g = 0; g < groups; ++g) {
            const int16_t tc = NegCosTable[g];
            const int16_t ts = NegSinTable[g];
            const int base = 2 * half * g;
            for (int i = 0; i < half; ++i) {
                int16_t* x = A + 2 * (base + i);
                int16_t* y = A + 2 * (base + half + i);
                const int16_t m = y[0];
                const int16_t n = y[1];
                int64_t acc = 0;
                DspMultSS(acc, tc, m);
                const int16_t o = DspMsubRnd(acc, ts, n);
                DspMultSS(acc, tc, n);
                const int16_t p = DspMacRnd(acc, ts, m);
                const int16_t r = x[0];
                const int16_t q = x[1];
                x[0] = SubWrap(r, o);
                x[1] = SubWrap(q, p);
                y[0] = AddWrap(r, o);
                y[1] = AddWrap(q, p);
            }
        }
    }
}

}  // namespace

int16_t MeanMagnitude93(int16_t x0, int16_t x1) {
    const uint32_t sumOfSquares = static_cast<uint32_t>(int32_t{x0} * int32_t{x0}) +
                                  static_cast<uint32_t>(int32_t{x1} * int32_t{x1});
    int32_t sq = Wrap32(uint64_t{sumOfSquares} << 1);
    int e = DspNorm(sq);
    if (static_cast<uint32_t>(sq) < 0x10000u) {
        return 0;  // only a zero sum gets here
    }
    // Square root by a polynomial in the normalised value's top half.
    const int16_t y = HighWord(sq);
    const int16_t y2 = DspMulRnd(y, y);
    const int16_t y3 = DspMulRnd(y2, y);
    const int16_t y4 = DspMulRnd(y3, y);
    const int16_t y5 = DspMulRnd(y4, y);
    const int64_t polynomial = int64_t{0x0D490000} + int64_t{47674} * y - int64_t{44070} * y2 +
                               int64_t{36268} * y3 - int64_t{17580} * y4 + int64_t{3674} * y5;
    int32_t s = Wrap32(static_cast<uint64_t>(polynomial));
    if (e % 2 != 0) {
        // An odd exponent: multiply by sqrt(1/2) so that the exponent can be halved.
        int64_t acc = 0;
        DspMultRnd(acc, HighWord(s), 23170);
        s = Wrap32(static_cast<uint64_t>(acc));
        e += 1;
    }
    s = DspAshift(s, e / 2 + 1);
    const uint16_t magnitude = static_cast<uint16_t>(static_cast<uint32_t>(s) >> 16);
    return Wrap16(x0 < 0 ? 0u - magnitude : magnitude);
}

void InverseTransform93(int16_t* A, int16_t* output, int16_t* history, int shift) {
    const int16_t mean = MeanMagnitude93(A[0], A[1]);
    A[0] = mean;
    A[256] = mean;
    A[1] = 0;
    A[257] = 0;
    MirrorStep(A);
    Butterflies(A);

    if (shift < 0) {
        shift = 0;
    } else if (shift > kMaxShift) {
        shift = kMaxShift;
    }
    int16_t y[kPoints];
    for (int j = 0; j < kPoints; ++j) {
        y[j] = static_cast<int16_t>(ShiftRightArith(A[BitReverse512[j]], shift));
    }
    OverlapCrossfade(y, output, history);
}

}  // namespace dsp
