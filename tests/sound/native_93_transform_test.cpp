#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "native/DspTables.h"
#include "native/InverseTransform93.h"

namespace {

// Accumulator, output frame and history as the engine holds them.
struct Transform93 : ::testing::Test {
    void Run(int shift) { dsp::InverseTransform93(accumulator, output, history, shift); }

    int16_t accumulator[512] = {};
    int16_t output[240] = {};
    int16_t history[16] = {};
};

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

TEST(MeanMagnitude93, CloseToTheSquareRootOverTheRange) {
    // Both exponent parities and the whole range of magnitudes below 2^15.
    for (int x0 = -23000; x0 <= 23000; x0 += 997) {
        for (int x1 : {0, 7, 300, 5000, 16000}) {
            const double exact = std::sqrt(double(x0) * x0 + double(x1) * x1);
            const int got =
                dsp::MeanMagnitude93(static_cast<int16_t>(x0), static_cast<int16_t>(x1));
            EXPECT_NEAR(std::abs(got), exact, 2 + exact / 2000) << x0 << ", " << x1;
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

TEST_F(Transform93, MeanBecomesAConstantScaledByTheShift) {
    for (int shift : {0, 1, 8}) {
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
                const int got = n < 240 ? output[n] : history[n - 240];
                ASSERT_NEAR(got, expected, 6) << "k " << k << " im " << imaginary << " n " << n;
            }
        }
    }
}

TEST_F(Transform93, UpperHalfOfTheAccumulatorIsNotRead) {
    accumulator[0] = 1234;
    accumulator[10] = -300;
    accumulator[77] = 999;
    Run(2);
    const std::vector<int16_t> expected(output, output + 240);
    const std::vector<int16_t> expectedHistory(history, history + 16);

    std::fill(std::begin(accumulator), std::end(accumulator), int16_t{0});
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
    EXPECT_EQ(std::vector<int16_t>(history, history + 16), std::vector<int16_t>(16, 0));
}

TEST_F(Transform93, SumsWrapInsteadOfSaturating) {
    // Mean 20000 plus frequency 64 at amplitude 8000 (2 * 8000 * cos(pi n / 2)): samples where
    // n is a multiple of 4 would be 36000, which wraps to -29536; odd n stay at 20000.
    accumulator[0] = 20000;
    accumulator[128] = 8000;
    Run(0);
    for (int n = 16; n < 240; ++n) {
        const int expected = (n % 4 == 0) ? 36000 - 65536 : (n % 4 == 2) ? 4000 : 20000;
        ASSERT_NEAR(output[n], expected, 2) << n;
    }
}

}  // namespace
