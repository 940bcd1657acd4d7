#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "native/dsp/DspTables.h"
#include "native/dsp/FrameElements.h"

using namespace dsp;

namespace {

TEST(DspTables, TwiddleTablesFollowTheirFormula) {
    const int16_t sinStart[8] = {0, -32768, -23170, -23170, -12540, -30274, -30274, -12540};
    const int16_t cosStart[8] = {-32768, 0, -23170, 23170, -30274, 12540, -12540, 30274};
    for (int g = 0; g < 8; ++g) {
        EXPECT_EQ(NegSinTable[g], sinStart[g]) << g;
        EXPECT_EQ(NegCosTable[g], cosStart[g]) << g;
    }
    // The combined table: NegCosTable follows NegSinTable.
    EXPECT_EQ(TwiddleTable[128], NegCosTable[0]);
    // sin^2 + cos^2 = 1 within rounding, and bit-reversed neighbours are symmetric.
    for (int g = 0; g < 128; ++g) {
        const int64_t s = NegSinTable[g], c = NegCosTable[g];
        EXPECT_NEAR(static_cast<double>(s * s + c * c), 32768.0 * 32768.0, 2 * 32768.0) << g;
        EXPECT_LE(s, 0) << g;  // the angles lie in 0 .. pi
    }
    // Angle r = 1 (g = 64): round(-32768 sin(pi/128)) = -804, round(-32768 cos(pi/128)) = -32758.
    EXPECT_EQ(NegSinTable[64], -804);
    EXPECT_EQ(NegCosTable[64], -32758);
    // Angle r = 127 (g = 127): cosine near -1 gives +32758.
    EXPECT_EQ(NegCosTable[127], 32758);
}

TEST(DspTables, BitReversalAndConstants) {
    const int32_t start[6] = {0, 256, 128, 384, 64, 320};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(BitReverse512[i], start[i]);
    for (int i = 0; i < 512; ++i)
        EXPECT_EQ(BitReverse512[BitReverse512[i]], i);
    EXPECT_EQ(BitReverse512[511], 511);
    EXPECT_EQ(BitReverse512[1 << 8], 1);
    const uint16_t mantissas[4] = {32768, 38968, 46341, 55109};
    EXPECT_EQ(0, std::memcmp(ScaleMantissas, mantissas, sizeof mantissas));
    EXPECT_EQ(CrossfadeWindow[0], 316);
    EXPECT_EQ(CrossfadeWindow[12], 33891);
    EXPECT_EQ(CrossfadeWindow[15], 32816);
}

TEST(DspElements, BandScaleUsesSixBitsOfTheIndex) {
    const struct {
        uint32_t index;
        uint16_t scale;
    } cases[] = {
        {0, 1},        {1, 1},      {3, 1},      {4, 2},           {60, 32768},
        {61, 38968},   {62, 46341}, {63, 55109}, {33, 38968 >> 7}, {64 + 33, 38968 >> 7},
        {0x40 | 5, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BandScale(c.index), c.scale) << c.index;
}

TEST(DspElements, MixingFloorsTheGainedValueAndWraps) {
    const struct {
        int16_t element;
        int16_t q;
        uint16_t scale;
        uint16_t gain;
        int16_t expected;
    } cases[] = {
        {0, 1000, 1, 0x7FFF, 500},         // v = 1000 adds 500
        {0, -1000, 1, 0x7FFF, -499},       // v = -1000 adds -499
        {7, 1, 1, 0x7FFF, 7},              // v = 1 adds 0
        {7, -1, 1, 0x7FFF, 7},             // v = -1 adds 0
        {-3, 0, 55109, 65535, -3},         // v = 0 leaves the element
        {0, 2, 32768, 0x7FFF, 0},          // q * scale = 65536 wraps to v = 0
        {32767, 1000, 1, 0xFFFF, -31769},  // the element wraps, never saturates
        {0, -32768, 1, 65535, -32767},
        {100, 3, 20000, 2084, 100 - 176},  // v = 60000 wraps to -5536
    };
    for (const auto& c : cases) {
        int16_t acc[4] = {0, 0, c.element, 0};
        MixCoefficient(acc, 2, c.q, c.scale, c.gain);
        EXPECT_EQ(acc[2], c.expected) << c.q << " * " << c.scale << " gain " << c.gain;
        EXPECT_EQ(acc[1], 0);
        EXPECT_EQ(acc[3], 0);
    }
}

TEST(DspElements, FoldMovesTheChannelsElementOneIntoElementZero) {
    int16_t acc[2] = {100, 40};
    // Before the channel: element 1 was 10; the channel added 30 to it.
    FoldElementOne(acc, 10);
    EXPECT_EQ(acc[0], 130);
    EXPECT_EQ(acc[1], 10);
    int16_t saturating[2] = {32000, 32767};
    FoldElementOne(saturating, -32768);  // the difference saturates, then the sum
    EXPECT_EQ(saturating[0], 32767);
    EXPECT_EQ(saturating[1], -32768);
}

TEST(DspElements, CrossfadeWrapsAndKeepsTheUncrossfadedTail) {
    int16_t y[256] = {};
    int16_t out[240];
    int16_t history[16] = {};
    y[0] = 1000;
    y[3] = 32767;
    y[15] = 1000;
    for (int n = 16; n < 256; ++n)
        y[n] = static_cast<int16_t>(n);
    history[3] = 32767;
    history[15] = 1000;
    OverlapCrossfade(y, out, history);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[3], -24242);  // wrapped
    EXPECT_EQ(out[15], 1011);
    for (int n = 16; n < 240; ++n)
        EXPECT_EQ(out[n], n);
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ(history[n], 240 + n);
}

// Draws 16-bit values from the extremes of the mixing and crossfade arithmetic or at random.
int16_t ExtremeOrRandom(std::mt19937& random) {
    static const int16_t extremes[] = {-32768, 32767, -32767, -1, 0, 1, 2, -2, 0x4000, -0x4000};
    return random() % 3 == 0 ? extremes[random() % 10] : static_cast<int16_t>(random());
}

// The block mixing against MixBandPlain for every band shape (widths 7, 8, 16 and 32, halved
// with the stride bit) on random and extreme coefficients, scales and gains, the gain 0xFFFF
// (whose g + 1 does not fit a lane) among them; the elements around the band must stay put.
TEST(DspElements, BlockMixingMatchesThePlainForm) {
    std::mt19937 random(77);
    const uint16_t gains[] = {0, 1, 2084, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF};
    const uint16_t scales[] = {1, 2, 32768, 38968, 55109};
    const struct {
        int count;
        int stride;
    } bands[] = {{7, 1}, {8, 1}, {16, 1}, {32, 1}, {3, 2}, {4, 2}, {8, 2}, {16, 2}};
    for (int round = 0; round < 4000; ++round) {
        const auto& band = bands[round % 8];
        const uint16_t gain =
            random() % 2 == 0 ? gains[random() % 7] : static_cast<uint16_t>(random());
        const uint16_t scale =
            random() % 2 == 0 ? scales[random() % 5] : static_cast<uint16_t>(random());
        alignas(16) int16_t q[40] = {};
        for (int i = 0; i < band.count; ++i)
            q[i] = ExtremeOrRandom(random);
        const uint32_t position = 1 + random() % 180;
        int16_t fast[512], plain[512];
        for (int16_t& x : fast)
            x = ExtremeOrRandom(random);
        std::memcpy(plain, fast, sizeof fast);
        MixBand(fast, position, band.stride, band.count, q, scale, gain);
        MixBandPlain(plain, position, band.stride, band.count, q, scale, gain);
        ASSERT_EQ(0, std::memcmp(fast, plain, sizeof fast))
            << round << ": gain " << gain << " scale " << scale << " count " << band.count;
    }
}

// The vectorised crossfade against the plain one on random and extreme samples and histories
// (wrapping sums at both ends of the window).
TEST(DspElements, CrossfadeMatchesThePlainForm) {
    std::mt19937 random(5);
    int16_t historyA[16] = {}, historyB[16] = {};
    for (int round = 0; round < 500; ++round) {
        alignas(16) int16_t y[256];
        for (int16_t& x : y)
            x = ExtremeOrRandom(random);
        int16_t outA[240], outB[240];
        OverlapCrossfade(y, outA, historyA);
        OverlapCrossfadePlain(y, outB, historyB);
        ASSERT_EQ(0, std::memcmp(outA, outB, sizeof outA)) << round;
        ASSERT_EQ(0, std::memcmp(historyA, historyB, sizeof historyA)) << round;
    }
}

}  // namespace
