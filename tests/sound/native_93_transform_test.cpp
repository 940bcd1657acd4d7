/*
 * Tests the inverse transform that turns the lower half of a 512-element accumulator into a
 * 240-sample output frame, and the signed magnitude helper MeanMagnitude93. The fixture's three
 * arrays persist between Run calls inside one test. The 16-sample history one call leaves is what
 * the next call fades out over its first 16 output samples, so tests reset it whenever a clean
 * start matters. Checks move from silence, a lone mean and lone cosines or sines to wraparound and
 * a bit-exact comparison on a dense spectrum with rounding ties.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "native/dsp/DspTables.h"
#include "native/transforms/InverseTransform93.h"

namespace {

// Accumulator, output frame and history as the engine holds them.
struct Transform93 : ::testing::Test {
    // The transform reads accumulator and history and writes output and history in place, so a
    // second Run depends on the first.
    void Run(int shift) { dsp::InverseTransform93(accumulator, output, history, shift); }

    // Only elements 0 to 255 are read; the upper half only shows it is ignored.
    int16_t accumulator[512] = {};
    int16_t output[240] = {};
    // Receives samples 240 to 255 of each frame, one full 256-sample period together with the
    // output.
    int16_t history[16] = {};
};

// The sign comes from x0 alone and the size is close to the root of the sum of squares: (3000,
// 4000) gives 5000 and (-3000, 4000) gives -5000, while (0, 1000) stays positive because x0 is not
// negative.
TEST(MeanMagnitude93, SignedMagnitudeOfTheFirstPair) {
    const struct {
        int16_t x0, x1;
        int16_t expected;
    } cases[] = {
        {1000, 0, 1000},
        {-1000, 0, -1000},
        {3000, 4000, 5000},
        {-3000, 4000, -5000},
        {0, 1000, 1000},
        {0, 0, 0},
        // Sums of 2^30 and more leave the signed range: -32768 alone reads as a negative sum
        // and gives 19164; (-32768, -32768) wraps to 0.
        {-32768, 0, 19164},
        {-32768, -32768, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dsp::MeanMagnitude93(c.x0, c.x1), c.expected) << c.x0 << ", " << c.x1;
    }
}

// The tolerance is 2 plus about 0.05 percent of the exact value, so 23000 may miss by up to 13.
TEST(MeanMagnitude93, CloseToTheSquareRootOverTheRange) {
    // Both exponent parities and the whole range of magnitudes below 2^15.
    for (int x0 = -23000; x0 <= 23000; x0 += 997) {
        for (int x1 : {0, 7, 300, 5000, 16000}) {
            const double exact = std::sqrt(double(x0) * x0 + double(x1) * x1);
            const int got =
                dsp::MeanMagnitude93(static_cast<int16_t>(x0), static_cast<int16_t>(x1));
            EXPECT_NEAR(std::abs(got), exact, 2 + exact / 2000) << x0 << ", " << x1;
            // A zero x0 counts as non-negative, so a pair with x0 = 0 must give a result of at
            // least 0.
            if (x0 < 0) {
                EXPECT_LE(got, 0);
            } else {
                EXPECT_GE(got, 0);
            }
        }
    }
}

TEST_F(Transform93, ZerosGiveSilenceAndKeepTheHistoryZero) {
    Run(0);
    EXPECT_EQ(std::vector<int16_t>(output, output + 240), std::vector<int16_t>(240, 0));
    EXPECT_EQ(std::vector<int16_t>(history, history + 16), std::vector<int16_t>(16, 0));
}

// Element 0 is the mean; with a zero history, samples 16 to 239 are flat at 1000 >> shift, so
// shift 8 gives 3.
TEST_F(Transform93, MeanBecomesAConstantScaledByTheShift) {
    for (int shift : {0, 1, 8}) {
        // The fixture carries over from the previous shift; without these resets the old history
        // would fade into this frame's first samples.
        std::fill(std::begin(accumulator), std::end(accumulator), int16_t{0});
        std::fill(std::begin(history), std::end(history), int16_t{0});
        accumulator[0] = 1000;
        Run(shift);
        const int16_t level = static_cast<int16_t>(1000 >> shift);
        for (int n = 16; n < 240; ++n) {
            ASSERT_EQ(output[n], level) << shift << " " << n;
        }
        EXPECT_EQ(std::vector<int16_t>(history, history + 16), std::vector<int16_t>(16, level));
        if (shift == 0) {
            // The first 16 samples fade in over the zero history: (2 * 1000 * 316 + 0x8000) >> 16.
            EXPECT_EQ(output[0], 10);
            for (int n = 0; n < 16; ++n) {
                // Each weight is doubled, multiplied by the level and rounded by adding half of
                // 2^16 before the shift.
                const int32_t faded = (2 * 1000 * int32_t{dsp::CrossfadeWindow[n]} + 0x8000) >> 16;
                EXPECT_EQ(output[n], faded) << n;
            }
        }
    }
}

TEST_F(Transform93, ShiftIsArithmetic) {
    // A mean of -1 gives samples of -1 that stay -1 for every shift.
    for (int shift = 0; shift <= 8; ++shift) {
        std::fill(std::begin(accumulator), std::end(accumulator), int16_t{0});
        accumulator[0] = -1;
        Run(shift);
        for (int n = 16; n < 240; ++n) {
            ASSERT_EQ(output[n], -1) << shift << " " << n;
        }
    }
}

// Element 2k drives the cosine and 2k + 1 the negated sine of frequency k over a 256-sample
// period, with an amplitude doubled by the transform.
TEST_F(Transform93, LoneAmplitudesBecomeCosinesAndSines) {
    // a at A[2k] gives about 2a cos(2 pi k n / 256); at A[2k + 1] about -2a sin(...).
    const double pi = std::acos(-1.0);
    for (int k : {1, 5, 37, 64, 100, 127}) {
        for (int imaginary : {0, 1}) {
            std::fill(std::begin(accumulator), std::end(accumulator), int16_t{0});
            std::fill(std::begin(history), std::end(history), int16_t{0});
            const int a = 4000;
            accumulator[2 * k + imaginary] = static_cast<int16_t>(a);
            Run(0);
            for (int n = 16; n < 256; ++n) {
                const double angle = 2 * pi * k * n / 256;
                const double expected =
                    imaginary ? -2.0 * a * std::sin(angle) : 2.0 * a * std::cos(angle);
                // Samples 240 to 255 are not in the output, so they are read back from the
                // history.
                const int got = n < 240 ? output[n] : history[n - 240];
                ASSERT_NEAR(got, expected, 6) << "k " << k << " im " << imaginary << " n " << n;
            }
        }
    }
}

// The first run gives the reference with the upper half zero; the second fills elements 256 to 511
// with wrapped values of i * 37 and must match it exactly.
TEST_F(Transform93, UpperHalfOfTheAccumulatorIsNotRead) {
    accumulator[0] = 1234;
    accumulator[10] = -300;
    accumulator[77] = 999;
    Run(2);
    const std::vector<int16_t> expected(output, output + 240);
    const std::vector<int16_t> expectedHistory(history, history + 16);

    std::fill(std::begin(accumulator), std::end(accumulator), int16_t{0});
    // The first run left its own samples in the history, so it is cleared before the second.
    std::fill(std::begin(history), std::end(history), int16_t{0});
    accumulator[0] = 1234;
    accumulator[10] = -300;
    accumulator[77] = 999;
    for (int i = 256; i < 512; ++i) {
        accumulator[i] = static_cast<int16_t>(i * 37);
    }
    Run(2);
    EXPECT_EQ(std::vector<int16_t>(output, output + 240), expected);
    EXPECT_EQ(std::vector<int16_t>(history, history + 16), expectedHistory);
}

// The first frame leaves a history of 2000s; the all-zero second frame can only show it through
// the fade.
TEST_F(Transform93, HistoryCarriesTheLastSixteenSamplesIntoTheNextFrame) {
    accumulator[0] = 2000;
    Run(0);
    std::fill(std::begin(accumulator), std::end(accumulator), int16_t{0});
    Run(0);
    // Fading out 2000 over the second frame's zeros: (2 * 2000 * W[15 - n] + 0x8000) >> 16.
    for (int n = 0; n < 16; ++n) {
        const int32_t faded = (2 * 2000 * int32_t{dsp::CrossfadeWindow[15 - n]} + 0x8000) >> 16;
        EXPECT_EQ(output[n], faded) << n;
    }
    for (int n = 16; n < 240; ++n) {
        ASSERT_EQ(output[n], 0) << n;
    }
    // The zero frame's tail replaces the old 2000s completely.
    EXPECT_EQ(std::vector<int16_t>(history, history + 16), std::vector<int16_t>(16, 0));
}

TEST_F(Transform93, SumsWrapInsteadOfSaturating) {
    // Mean 20000 plus frequency 64 at amplitude 8000 (2 * 8000 * cos(pi n / 2)): samples where
    // n is a multiple of 4 would be 36000, which wraps to -29536; odd n stay at 20000.
    accumulator[0] = 20000;
    // Element 128 is 2k with k = 64, a quarter of the sample rate, so the cosine runs 16000, 0,
    // -16000, 0.
    accumulator[128] = 8000;
    Run(0);
    for (int n = 16; n < 240; ++n) {
        // At n % 4 == 2 the sum is 20000 - 16000 = 4000; the tolerance of 2 allows for rounding.
        const int expected = (n % 4 == 0) ? 36000 - 65536 : (n % 4 == 2) ? 4000 : 20000;
        ASSERT_NEAR(output[n], expected, 2) << n;
    }
}

TEST_F(Transform93, MatchesTheIntegerArithmeticBitForBit) {
    // A dense spectrum whose butterfly sums wrap and that meets rounding ties; the expected
    // frame comes from an independent model of the arithmetic (data/transform93_reference.py).
    // Saturating sums, a tie test on the whole sum instead of the product alone, or doubled
    // polynomial products in the mean each change some of these samples.
    constexpr int16_t kExpectedOutput[240] = {
        -655,   -559,   -215,   -416,   -631,   414,    -425,   2088,   -3131,  1369,  4591,
        8965,   11186,  -341,   6225,   10196,  2873,   11235,  15318,  -6375,  5336,  6701,
        -11387, 13285,  -6281,  -13406, -1977,  -10307, -658,   -13077, 1996,   -5414, 9443,
        -2683,  -92,    -356,   7653,   -7470,  14690,  1178,   -1393,  -13555, 7493,  1599,
        -11443, -3886,  -10438, -1809,  -8659,  -2934,  -10642, 1109,   -4827,  7921,  -6621,
        882,    200,    2923,   -5862,  13862,  1484,   -4711,  -47,    12938,  -3365, -9183,
        -7331,  -4207,  -5781,  -4334,  -7422,  -4523,  -3844,  267,    1361,   -4636, -1053,
        3236,   -4610,  2072,   7235,   10111,  13664,  -193,   -3692,  9227,   -5980, -12667,
        -1554,  -7178,  -3089,  -7498,  -2255,  -5709,  2432,   -3346,  -3012,  -1164, 2588,
        -7837,  7722,   2569,   -15495, -2946,  9738,   1393,   -7986,  -5105,  -287,  -1291,
        -7348,  -2401,  -5280,  -2837,  -4976,  1677,   -5648,  -1955,  -552,   -736,  -6518,
        9336,   1962,   -13876, -15937, -9256,  -1120,  -5574,  -6763,  -1106,  -4441, -4920,
        -2193,  -1422,  -6225,  -1098,  -3030,  -3507,  -3869,  2161,   -7336,  513,   4516,
        8302,   10355,  15212,  -1637,  -2437,  -9674,  -5314,  -109,   -5602,  -4109, 3146,
        -3034,  -4850,  -1672,  -3933,  -4019,  -2291,  -168,   -8588,  4021,   2197,  12301,
        575,    -14011, 2712,   -5070,  -4542,  652,    1213,   7627,   2343,   6839,  -4728,
        -3023,  -2795,  -4203,  -3863,  -1278,  -3468,  -7191,  5440,   1430,   13782, -9038,
        -5610,  872,    -4613,  -5689,  -447,   -2159,  -10664, 13869,  9020,   -6923, 849,
        -6339,  -906,   -6297,  1983,   -9811,  -342,   751,    6934,   6673,   -9979, -1914,
        353,    -7018,  -3733,  -484,   -14131, -10326, 12766,  -103,   2216,   -4048, -452,
        -4910,  -239,   -3599,  -6220,  -1306,  3362,   5334,   4284,   -13580, 6305,  -9425,
        -591,   -13322, 8548,   -6360,  -4160,  -11320, -6413,  -15747, -5005,
    };
    constexpr int16_t kExpectedHistory[16] = {
        8327, -3422, 6304, -3486, -588, 3726, 5974, 11636,
        -335, -951,  6766, -11,   -631, 6554, 3152, 461,
    };
    for (int i = 0; i < 256; ++i) {
        // Deterministic values spread over -2000 to 2000, since the remainder runs from 0 to 4000.
        accumulator[i] = static_cast<int16_t>((i * 7841 + 5) % 4001 - 2000);
    }
    for (int n = 0; n < 16; ++n) {
        // A non-zero history from -700 to 800 so that the fade of the first 16 samples is checked
        // as well.
        history[n] = static_cast<int16_t>(100 * n - 700);
    }
    // Shift 1 brings the arithmetic right shift into the comparison as well.
    Run(1);
    EXPECT_EQ(std::vector<int16_t>(output, output + 240),
              std::vector<int16_t>(std::begin(kExpectedOutput), std::end(kExpectedOutput)));
    EXPECT_EQ(std::vector<int16_t>(history, history + 16),
              std::vector<int16_t>(std::begin(kExpectedHistory), std::end(kExpectedHistory)));
}

}  // namespace
