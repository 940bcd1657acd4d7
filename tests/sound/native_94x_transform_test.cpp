/*
 * Checks the 94x inverse transform against a step-by-step reference. StepByStepTransform does each
 * stage in place on the interleaved spectrum with the accumulator primitives, then reorders and
 * crossfades. Transform runs InverseTransform94x on a copy and carries output and history in a
 * Frame, so chained calls test the overlap between frames. The fixed-spectrum tests pin down exact
 * samples, and the parameterised test runs every form in kForms bit-for-bit against the reference
 * over 400 rounds, with the history carried between them.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>

#include "native/dsp/DspTables.h"
#include "native/dsp/FixedPoint.h"
#include "native/dsp/FrameElements.h"
#include "native/transforms/InverseTransform94x.h"

using namespace dsp;

namespace {

// The transform written out step by step, in place and in the interleaved layout, with the
// accumulator primitives: the yardstick for the reordered, vectorised implementation.
void StepByStepTransform(int16_t* A, int16_t* output, int16_t* history, int shift) {
    // A fresh accumulator takes x1*y1 and then adds x2*y2, with DspMacRnd giving the rounded
    // 16-bit result; msub subtracts the second product instead.
    auto mac = [](int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
        int64_t acc = 0;
        DspMultSS(acc, x1, y1);
        return DspMacRnd(acc, x2, y2);
    };
    auto msub = [](int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
        int64_t acc = 0;
        DspMultSS(acc, x1, y1);
        return DspMsubRnd(acc, x2, y2);
    };
    // Bin 128 is its own mirror: the pair loop reaches j = 130 at c = 63 and never 128, so it is
    // negated alone here.
    A[128] = NegWrap(A[128]);
    // Each bin i is paired with its mirror 256 - i (c = 0 pairs 0 with 256) and replaced by
    // negated saturating sums and differences; the extreme test expects -32768 to come through
    // NegWrap as -32768.
    for (int c = 0; c < 64; ++c) {
        const int i = 2 * c, j = 256 - 2 * c;
        const int16_t xr = A[i], xi = A[i + 1], yr = A[j], yi = A[j + 1];
        A[i] = NegWrap(DspAddSat(xr, yr));
        A[j] = NegWrap(DspSubSat(xr, yr));
        A[i + 1] = NegWrap(DspSubSat(xi, yi));
        A[j + 1] = NegWrap(DspAddSat(xi, yi));
    }
    for (int c = 0; c < 64; ++c) {
        const int i = 2 * c, j = 256 - 2 * c;
        // Both twiddles come from bit-reversed indices 4c and 4c + 2, so the rotation uses the
        // same table order as the final reordering.
        const int16_t s = TwiddleTable[BitReverse512[4 * c]];
        const int16_t t = TwiddleTable[BitReverse512[4 * c + 2]];
        const int16_t ri = A[i], ii = A[i + 1], rj = A[j], ij = A[j + 1];
        const int16_t u = msub(s, ij, t, rj);
        const int16_t v = mac(t, ij, s, rj);
        A[i] = DspAddSat(ri, v);
        A[i + 1] = DspAddSat(ii, u);
        A[j] = DspSubSat(ri, v);
        A[j + 1] = DspSubSat(u, ii);
    }
    // Butterfly between the lower and upper halves of the first 256 values, before the six grouped
    // stages.
    for (int k = 0; k < 128; ++k) {
        const int16_t a = A[k], b = A[k + 128];
        A[k] = DspAddSat(a, b);
        A[k + 128] = DspSubSat(a, b);
    }
    // Stage e has 2^e groups of h = 64 >> e pairs. For e = 1, g = 1, k = 0 the pair is top = 128
    // and bottom = 192. Every group uses the sine and cosine at index g.
    for (int e = 1; e <= 6; ++e) {
        const int h = 64 >> e;
        for (int g = 0; g < (1 << e); ++g) {
            const int16_t s = NegSinTable[g], t = NegCosTable[g];
            for (int k = 0; k < h; ++k) {
                // Indices are doubled because real and imaginary parts alternate in A.
                const int top = 2 * (2 * h * g + k), bottom = 2 * (2 * h * g + h + k);
                const int16_t tr = A[top], ti = A[top + 1], br = A[bottom], bi = A[bottom + 1];
                const int16_t p = mac(t, bi, s, br);
                const int16_t q = msub(t, br, s, bi);
                A[top] = DspSubSat(tr, q);
                A[top + 1] = DspSubSat(ti, p);
                A[bottom] = DspAddSat(q, tr);
                A[bottom + 1] = DspAddSat(p, ti);
            }
        }
    }
    // A negative amount to DspAshift shifts right; the shift test expects a DC of 1000 at shift 3
    // to give -125.
    for (int k = 0; k < 256; ++k)
        A[k] = static_cast<int16_t>(DspAshift(A[k], -shift));
    int16_t y[256];
    // n & ~1 keeps real and imaginary parts together while the pair index is bit-reversed.
    for (int n = 0; n < 256; ++n)
        y[n] = A[BitReverse512[n & ~1] + (n & 1)];
    // Fills 240 output samples and replaces the 16 history values that the next frame crossfades
    // from.
    OverlapCrossfade(y, output, history);
}

// Output and history of one call; passing it back into Transform continues the overlap.
struct Frame {
    std::array<int16_t, 240> output{};
    std::array<int16_t, 16> history{};
};

// The spectrum is copied because the transform overwrites its input. Results land in previous's
// arrays, which are returned.
Frame Transform(const std::array<int16_t, 512>& spectrum, int shift, Frame previous = {}) {
    std::array<int16_t, 512> work = spectrum;
    InverseTransform94x(work.data(), previous.output.data(), previous.history.data(), shift);
    return previous;
}

// Indices are raw positions in the interleaved layout: 128 is the real part and 129 the imaginary
// part of the same bin.
std::array<int16_t, 512> Spectrum(std::initializer_list<std::pair<int, int16_t>> bins) {
    std::array<int16_t, 512> a{};
    for (const auto& [index, value] : bins)
        a[static_cast<size_t>(index)] = value;
    return a;
}

TEST(Transform94x, SilenceStaysSilent) {
    const Frame f = Transform(Spectrum({}), 0);
    for (int16_t s : f.output)
        EXPECT_EQ(s, 0);
    for (int16_t s : f.history)
        EXPECT_EQ(s, 0);
}

// The first frame ramps from a zero history into -1000. The second frame has an empty spectrum and
// ramps from that history back to 0, with rampOut the mirror of rampIn.
TEST(Transform94x, DcCoefficientBecomesAConstantWithTheCrossfadeAtBothEnds) {
    const Frame first = Transform(Spectrum({{0, 1000}}), 0);
    const int16_t rampIn[16] = {-10,  -56,  -129,  -226,  -343,  -477,  -617,  -751,
                                -867, -953, -1007, -1031, -1034, -1025, -1011, -1001};
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ(first.output[n], rampIn[n]) << n;
    for (int n = 16; n < 240; ++n)
        EXPECT_EQ(first.output[n], -1000) << n;
    for (int16_t h : first.history)
        EXPECT_EQ(h, -1000);

    const Frame second = Transform(Spectrum({}), 0, first);
    const int16_t rampOut[16] = {-1001, -1011, -1025, -1034, -1031, -1007, -953, -867,
                                 -751,  -617,  -477,  -343,  -226,  -129,  -56,  -10};
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ(second.output[n], rampOut[n]) << n;
    for (int n = 16; n < 240; ++n)
        EXPECT_EQ(second.output[n], 0) << n;
}

TEST(Transform94x, ShiftAndWrappingNegation) {
    const Frame shifted = Transform(Spectrum({{0, 1000}}), 3);
    for (int n = 16; n < 240; ++n)
        EXPECT_EQ(shifted.output[n], -125);
    for (int16_t h : shifted.history)
        EXPECT_EQ(h, -125);
    const Frame extreme = Transform(Spectrum({{0, -32768}}), 0);
    for (int n = 16; n < 240; ++n)
        EXPECT_EQ(extreme.output[n], -32768) << n;
}

TEST(Transform94x, MiddleAndLowBins) {
    // A real value at position 128 gives a period-4 cycle, while the imaginary part at 129 gives
    // the same cycle shifted by one sample.
    const Frame real = Transform(Spectrum({{128, 1000}}), 0);
    const int16_t realCycle[4] = {-1000, 0, 1000, 0};
    for (int n = 16; n < 240; ++n)
        EXPECT_EQ(real.output[n], realCycle[n % 4]) << n;
    const Frame imaginary = Transform(Spectrum({{129, 1000}}), 0);
    const int16_t imaginaryCycle[4] = {0, 1000, 0, -1000};
    for (int n = 16; n < 240; ++n)
        EXPECT_EQ(imaginary.output[n], imaginaryCycle[n % 4]) << n;
    // Bin 2 alone: about -2000 cos(2 pi 2 n / 256); exactly -2000 where the cosine is 1.
    const Frame bin2 = Transform(Spectrum({{4, 1000}}), 0);
    for (int n = 16; n < 240; ++n) {
        const double expected = -2000.0 * std::cos(2.0 * 3.14159265358979 * 2 * n / 256);
        EXPECT_NEAR(bin2.output[n], expected, 4.0) << n;
    }
    // y[0] = -2000, crossfaded with a zero history: (2 * -2000 * 316 + 0x8000) >> 16.
    EXPECT_EQ(bin2.output[0], -19);
}

// The forms under test. Plain and the run-time choice always run; each wider form runs only
// where the build and the processor have its instructions, and says so by its return value.
struct FormCase {
    const char* name;   // row name
    const char* label;  // for the log
    // Returns false when the form cannot run on this processor or build.
    bool (*run)(int16_t*, int16_t*, int16_t*, int);
};

// Makes gtest log the label instead of raw struct bytes.
void PrintTo(const FormCase& form, std::ostream* out) {
    *out << form.label;
}

// The chosen and plain forms return nothing, so they are wrapped to report true.
const FormCase kForms[] = {
    {"chosen", "chosen",
     [](int16_t* a, int16_t* o, int16_t* h, int s) {
         InverseTransform94x(a, o, h, s);
         return true;
     }},
    {"plain", "plain",
     [](int16_t* a, int16_t* o, int16_t* h, int s) {
         InverseTransform94xPlain(a, o, h, s);
         return true;
     }},
    {"sse2", "SSE2", InverseTransform94xSse2},
    {"avx2", "AVX2", InverseTransform94xAvx2},
    {"avx512", "AVX-512", InverseTransform94xAvx512},
};

class Transform94xForm : public ::testing::TestWithParam<FormCase> {};

// Random and extreme spectra (saturating sums, rounding ties, -32768) through one form against
// the step-by-step form, over several frames so that the history carries, at every shift. A
// form the processor or platform lacks is skipped, never stood in for by the plain one, so the
// log shows which forms ran.
TEST_P(Transform94xForm, MatchesTheStepByStepFormBitForBit) {
    const FormCase& form = GetParam();
    std::mt19937 random(1234);
    // Values that hit saturation, rounding ties and the -32768 negation case.
    const int16_t extremes[] = {-32768, 32767, -32767, 16384, -16384, 1, -1, 0, 0x4000, 23170};
    int16_t expectedHistory[16] = {};
    int16_t history[16] = {};
    // kind cycles through fully random, extreme, small values within ±1000, and sparse spectra
    // with one entry in sixteen set.
    for (int round = 0; round < 400; ++round) {
        std::array<int16_t, 512> spectrum{};
        const int kind = round % 4;
        // Only the first 258 entries are filled; the rest stay zero.
        for (int k = 0; k < 258; ++k) {
            if (kind == 0) {
                spectrum[k] = static_cast<int16_t>(random());
            } else if (kind == 1) {
                spectrum[k] = extremes[random() % 10];
            } else if (kind == 2) {
                spectrum[k] = static_cast<int16_t>(static_cast<int>(random() % 2001) - 1000);
            } else if (random() % 16 == 0) {
                spectrum[k] = static_cast<int16_t>(random());
            }
        }
        // The shift cycles through 0 to 8 so that every shift meets every kind of spectrum.
        const int shift = round % 9;
        std::array<int16_t, 512> work = spectrum;
        int16_t expected[240];
        StepByStepTransform(work.data(), expected, expectedHistory, shift);
        // The reference overwrote work, so the spectrum is copied again for the form under test.
        work = spectrum;
        int16_t output[240];
        const bool ran = form.run(work.data(), output, history, shift);
        // A missing form can skip only on the first round; failing to run later is a failure.
        if (!ran && round == 0)
            GTEST_SKIP() << form.label << " form not available on this processor or platform";
        ASSERT_TRUE(ran) << form.label << " form stopped running at round " << round;
        // memcmp demands bit-for-bit equality, with no tolerance.
        ASSERT_EQ(0, std::memcmp(output, expected, sizeof output))
            << form.label << ", round " << round;
        ASSERT_EQ(0, std::memcmp(history, expectedHistory, sizeof expectedHistory))
            << form.label << ", round " << round;
    }
}

// Test rows are named by the name field rather than by index.
INSTANTIATE_TEST_SUITE_P(EveryForm, Transform94xForm, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<FormCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
