#include <gtest/gtest.h>

#include <cstdint>

#include "native/dsp/FixedPoint.h"

using namespace dsp;

namespace {

struct BinaryCase {
    int16_t x;
    int16_t y;
    int16_t expected;
};

TEST(DspFixedPoint, MultipliesTruncateAndWrapAtMinusOne) {
    const BinaryCase cases[] = {
        {-32768, -32768, -32768},  // 2^30: bits 15 to 30 are 0x8000
        {16384, 16384, 8192},
        {1, 1, 0},
        {-1, 1, -1},  // truncation goes towards minus infinity
        {32767, 32767, 32766},
        {-32768, 32767, -32767},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DspMulSS(c.x, c.y), c.expected) << c.x << " * " << c.y;
    }
    EXPECT_EQ(DspMulSU(-32768, 65535), 1);  // bits 15 to 30 of 0x80008000
    EXPECT_EQ(DspMulSU(16384, 65535), 32767);
    EXPECT_EQ(DspMulSU(-1, 1), -1);
}

TEST(DspFixedPoint, RoundedMultiplyTiesGoToEven) {
    const BinaryCase cases[] = {
        {1, 16384, 0},             // exactly one half: even result 0
        {3, 16384, 2},             // one and a half: even result 2
        {5, 16384, 2},             // two and a half: 2
        {-1, 16384, 0},            // minus one half: 0
        {-3, 16384, -2},           // minus one and a half: -2
        {1, 16385, 1},             // just above one half
        {-32768, -32768, -32768},  // 2^31 + 0x8000 wraps
        {-32768, 32767, -32767},
        {16384, 16384, 8192},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DspMulRnd(c.x, c.y), c.expected) << c.x << " * " << c.y;
    }
}

TEST(DspFixedPoint, AccumulatorPrimitivesRoundOnTheirOwnProduct) {
    int64_t acc = 0;
    EXPECT_EQ(DspMultSS(acc, -32768, -32768), -32768);
    EXPECT_EQ(acc, INT64_C(2147483648));  // exact, not wrapped
    EXPECT_EQ(DspMultSU(acc, 32767, 65535), -3);
    EXPECT_EQ(acc, INT64_C(2) * 32767 * 65535);

    EXPECT_EQ(DspMultRnd(acc, -32768, -32768), -32768);  // the doubled 2^31 enters as -2^31
    EXPECT_EQ(acc, INT64_C(-2147483648) + 0x8000);
    EXPECT_EQ(DspMultRnd(acc, 1, 16384), 0);
    EXPECT_EQ(acc, 0);
    EXPECT_EQ(DspMultRnd(acc, 3, 16384), 2);
    EXPECT_EQ(acc, 0x20000);

    // The tie test looks at this product only, never at what the accumulator held.
    acc = 1;
    EXPECT_EQ(DspMacRnd(acc, 1, 16384), 0);
    EXPECT_EQ(acc, 1);
    acc = 0x10000;
    EXPECT_EQ(DspMacRnd(acc, 1, 16384), 2);
    EXPECT_EQ(acc, 0x20000);
    acc = 0x4000;  // not a tie of the product: ordinary rounding of the sum
    EXPECT_EQ(DspMacRnd(acc, 1, 8192), 1);
    acc = 0x10000;
    EXPECT_EQ(DspMsubRnd(acc, 1, 16384), 0);  // 0x10000 - 0x8000 + 0x8000, tie clears bit 16
    EXPECT_EQ(acc, 0);
    acc = 0;
    EXPECT_EQ(DspMsubRnd(acc, -32768, -32768), -32768);  // 0 - (-2^31) + 0x8000
}

TEST(DspFixedPoint, RoundingOfAWideValue) {
    int64_t acc = 0x8000;
    EXPECT_EQ(DspRnd(acc, 0x8000), 0);
    acc = 0x18000;
    EXPECT_EQ(DspRnd(acc, 0x8000), 2);
    acc = 0x18000;
    EXPECT_EQ(DspRnd(acc, 0x7FFF), 2);  // w decides the tie, not the accumulator
    acc = 0x8001;
    EXPECT_EQ(DspRnd(acc, 0x8001), 1);

    EXPECT_EQ(DspRoundHigh(0x00008000), 0);
    EXPECT_EQ(DspRoundHigh(0x00018000), 2);
    EXPECT_EQ(DspRoundHigh(0x00017FFF), 1);
    EXPECT_EQ(DspRoundHigh(0x7FFF8000), -32768);  // wraps, no saturation
    EXPECT_EQ(DspRoundHigh(-0x8000), 0);          // 0xFFFF8000: a tie, to even
    EXPECT_EQ(DspRoundHigh(INT32_MIN), -32768);
}

TEST(DspFixedPoint, ExponentAndNormalisation) {
    const struct {
        uint32_t v;
        int e;
    } cases[] = {
        {0, -31},           {0xFFFFFFFFu, -31}, {1, -30},         {0x3FFFFFFF, -1},
        {0x40000000, 0},    {0xC0000000u, -1},  {0x80000000u, 0}, {0x7FFFFFFF, 0},
        {0xFFFF0000u, -15}, {0x0000FFFF, -15},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DspExp(Wrap32(c.v)), c.e) << std::hex << c.v;
    }
    int32_t v = -1;
    EXPECT_EQ(DspNorm(v), -31);
    EXPECT_EQ(static_cast<uint32_t>(v), 0x80000000u);
    v = 0;
    EXPECT_EQ(DspNorm(v), -31);
    EXPECT_EQ(v, 0);
    v = 0x40000000;
    EXPECT_EQ(DspNorm(v), 0);
    EXPECT_EQ(v, 0x40000000);
    v = 3;
    EXPECT_EQ(DspNorm(v), -29);
    EXPECT_EQ(v, 0x60000000);
}

TEST(DspFixedPoint, ArithmeticShiftInBothDirections) {
    const struct {
        int32_t v;
        int n;
        int32_t expected;
    } cases[] = {
        {5, 2, 20},           {-5, -1, -3},         {-1, -40, -1},
        {1, -40, 0},          {-5, 2, -20},         {0x40000000, 1, INT32_MIN},
        {3, 31, INT32_MIN},  // bits shifted out are lost
        {INT32_MIN, -31, -1}, {0x7FFFFFFF, -31, 0}, {-32768, -15, -1},
        {12345, 0, 12345},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DspAshift(c.v, c.n), c.expected) << c.v << " shifted by " << c.n;
    }
}

TEST(DspFixedPoint, SaturatingSumsAndWrappingNegation) {
    EXPECT_EQ(DspAddSat(32767, 1), 32767);
    EXPECT_EQ(DspAddSat(-32768, -1), -32768);
    EXPECT_EQ(DspAddSat(-32768, 32767), -1);
    EXPECT_EQ(DspSubSat(-32768, 1), -32768);
    EXPECT_EQ(DspSubSat(0, -32768), 32767);
    EXPECT_EQ(DspSubSat(-1, -32768), 32767);
    EXPECT_EQ(DspSubSat(100, 30), 70);
    EXPECT_EQ(NegWrap(-32768), -32768);
    EXPECT_EQ(NegWrap(32767), -32767);
    EXPECT_EQ(NegWrap(0), 0);
    EXPECT_EQ(Wrap16(0x18000u), -32768);
    EXPECT_EQ(ShiftRightArith(-1000, 3), -125);
    EXPECT_EQ(ShiftRightArith(-1001, 3), -126);  // towards minus infinity
}

}  // namespace
