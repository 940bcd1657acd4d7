/*
 * Checks the constant tables of the 1993 decoders by reading them the way a decoder would. The
 * type-1 allocation table is walked as a binary tree to collect each symbol's bit code. The band
 * pair counts are summed into start positions. The band code sub-tables are checked for consistent
 * 4-bit lookups. The exponent table is read through a one- or two-step lookup over every listed
 * code. The predictor transitions and codebook pairs are compared with fixed values.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "native/decoders/93/Tables93.h"
#include "native/decoders/93a/Tables93a.h"

namespace {

// Code of every leaf of the type-1 allocation tree, first bit first.
void CollectCodes(uint32_t node, const std::string& path, std::map<int, std::string>& codes) {
    // A node with bit 15 set is a leaf whose low 6 bits are the symbol. Any other node holds the
    // index of its 0-child in the low byte and of its 1-child in the next byte, so 0x0302 goes to
    // entry 2 on 0 and to entry 3 on 1.
    if (node & 0x8000u) {
        const int symbol = static_cast<int>(node & 0x3Fu);
        EXPECT_EQ(codes.count(symbol), 0u) << "symbol " << symbol << " twice";
        codes[symbol] = path;
        return;
    }
    const uint32_t zero = node & 0xFFu;
    const uint32_t one = (node >> 8) & 0xFFu;
    ASSERT_LT(zero, uint32_t{dsp::kAllocationDeltaTable93Size});
    ASSERT_LT(one, uint32_t{dsp::kAllocationDeltaTable93Size});
    // The 40-bit path limit ends the recursion if child indices loop; the longest real code is 30
    // bits.
    ASSERT_LT(path.size(), 40u) << "the tree has a cycle";
    CollectCodes(dsp::AllocationDeltaTable93[zero], path + "0", codes);
    CollectCodes(dsp::AllocationDeltaTable93[one], path + "1", codes);
}

TEST(Tables93, AllocationTreeHasOneLeafPerSymbolWithTheListedShortCodes) {
    std::map<int, std::string> codes;
    // The walk starts at entry 0, the root.
    CollectCodes(dsp::AllocationDeltaTable93[0], "", codes);
    // 62 distinct leaves are required, and the loop below limits their symbols to 0..61, so each
    // symbol appears exactly once.
    ASSERT_EQ(codes.size(), 62u);
    size_t shortest = 99;
    size_t longest = 0;
    for (const auto& [symbol, code] : codes) {
        EXPECT_GE(symbol, 0);
        EXPECT_LE(symbol, 61);
        shortest = std::min(shortest, code.size());
        longest = std::max(longest, code.size());
    }
    EXPECT_EQ(shortest, 1u);
    EXPECT_EQ(longest, 30u);
    EXPECT_EQ(codes[15], "1");
    EXPECT_EQ(codes[14], "00");
    EXPECT_EQ(codes[16], "011");
    EXPECT_EQ(codes[46], "01000");
    EXPECT_EQ(codes[13], "01010");
    EXPECT_EQ(codes[17], "01011");
    EXPECT_EQ(codes[45], "010010");
}

TEST(Tables93, PredictorStateTable) {
    // Row: the state bit; column: the current state.
    EXPECT_EQ(dsp::PredictorStateTable93[0][0], 2);
    EXPECT_EQ(dsp::PredictorStateTable93[0][1], 0);
    EXPECT_EQ(dsp::PredictorStateTable93[0][2], 1);
    EXPECT_EQ(dsp::PredictorStateTable93[1][0], 1);
    EXPECT_EQ(dsp::PredictorStateTable93[1][1], 2);
    EXPECT_EQ(dsp::PredictorStateTable93[1][2], 0);
}

TEST(Tables93a, BandsCoverPositionsZeroTo253) {
    const int firstPositions[dsp::kVqBands93a] = {0,  4,  8,  12,  16,  22,  30,  40,  52,
                                                  62, 74, 88, 106, 128, 156, 180, 204, 228};
    // Each band covers 2 * pairs positions, so band 0 starting at 0 and band 1 at 4 means band 0
    // has 2 pairs; the total of 254 covers positions 0..253.
    int position = 0;
    for (int band = 0; band < dsp::kVqBands93a; ++band) {
        EXPECT_EQ(position, firstPositions[band]) << band;
        position += 2 * dsp::VqBandPairs93a[band];
    }
    EXPECT_EQ(position, 254);
}

TEST(Tables93a, BandCodeSubTablesArePrefixCodes) {
    // Four sub-tables, each with 16 entries indexed by the next 4 bits of the stream.
    for (int t = 0; t < 4; ++t) {
        for (int next = 0; next < 16; ++next) {
            const dsp::VqBandCode& code = dsp::VqBandCodes93a[t][next];
            ASSERT_GE(code.length, 2);
            ASSERT_LE(code.length, 4);
            EXPECT_EQ(code.zero, 0);
            EXPECT_TRUE(code.indexBits <= 9 || code.indexBits == dsp::kVqEndOfFrame);
            // Every 4-bit continuation of a code selects the same entry.
            const int base = next & ~((1 << (4 - code.length)) - 1);
            const dsp::VqBandCode& first = dsp::VqBandCodes93a[t][base];
            EXPECT_EQ(first.indexBits, code.indexBits) << t << " " << next;
            EXPECT_EQ(first.length, code.length) << t << " " << next;
        }
    }
    // Sub-table 0: 000 skip, 0010 end, 0011 n = 5, 010 n = 1, 011 n = 2, 10 n = 3, 11 n = 4.
    const struct {
        int next;
        uint16_t indexBits;
        int length;
    } subTable0[] = {{0b0000, 0, 3}, {0b0010, dsp::kVqEndOfFrame, 4},
                     {0b0011, 5, 4}, {0b0100, 1, 3},
                     {0b0110, 2, 3}, {0b1000, 3, 2},
                     {0b1100, 4, 2}};
    for (const auto& row : subTable0) {
        EXPECT_EQ(dsp::VqBandCodes93a[0][row.next].indexBits, row.indexBits) << row.next;
        EXPECT_EQ(dsp::VqBandCodes93a[0][row.next].length, row.length) << row.next;
    }
    // For pattern 0b0101 the index bits rise from 7 to 8 to 9 across sub-tables 1, 2 and 3.
    EXPECT_EQ(dsp::VqBandCodes93a[3][0b0101].indexBits, 9);
    EXPECT_EQ(dsp::VqBandCodes93a[3][0b1110].indexBits, 8);
    EXPECT_EQ(dsp::VqBandCodes93a[2][0b0101].indexBits, 8);
    EXPECT_EQ(dsp::VqBandCodes93a[1][0b0101].indexBits, 7);
}

// Looks an exponent code up as the decoder does; `bits` holds 8 bits, first bit at bit 7.
int LookUpExponent(uint32_t bits, int& length) {
    // The top 4 bits pick a first entry. An escape entry's next field, plus the low 4 bits, picks
    // a second entry that gives the value and the full length.
    const dsp::VqExponentEntry& entry = dsp::VqExponentTable93a[bits >> 4];
    if (entry.value != dsp::kVqExponentEscape) {
        length = entry.length;
        return entry.value;
    }
    const dsp::VqExponentEntry& second = dsp::VqExponentTable93a[entry.next + (bits & 15)];
    length = second.length;
    return second.value;
}

TEST(Tables93a, ExponentCodesGiveEveryChangeOnce) {
    const struct {
        uint32_t prefix;
        int prefixLength;
        int extraBits;
        int first;
    } codes[] = {{0b00, 2, 0, 0},    {0b01, 2, 0, 1},    {0b1010, 4, 0, 2},  {0b1011, 4, 0, 3},
                 {0b1101, 4, 3, 4},  {0b1111, 4, 4, 12}, {0b1110, 4, 4, 28}, {0b1100, 4, 3, 44},
                 {0b1000, 4, 0, 52}, {0b1001, 4, 0, 53}};
    // The ten groups give 1 + 1 + 1 + 1 + 8 + 16 + 16 + 8 + 1 + 1 = 54 values, which must be
    // exactly 0..53 with none repeated.
    std::map<int, int> seen;
    for (const auto& code : codes) {
        for (uint32_t x = 0; x < (1u << code.extraBits); ++x) {
            const int length = code.prefixLength + code.extraBits;
            // The code is left-aligned in 8 bits. Prefix 0b1101 with 3 extra bits x = 5 gives the
            // 7-bit code 0b1101101, which shifts left once to 0b11011010.
            const uint32_t bits = ((code.prefix << code.extraBits) | x) << (8 - length);
            int gotLength = 0;
            EXPECT_EQ(LookUpExponent(bits, gotLength), code.first + static_cast<int>(x));
            EXPECT_EQ(gotLength, length);
            ++seen[code.first + static_cast<int>(x)];
        }
    }
    EXPECT_EQ(seen.size(), 54u);
    EXPECT_EQ(seen.begin()->first, 0);
    EXPECT_EQ(seen.rbegin()->first, 53);
}

TEST(Tables93a, CodebooksHoldTheKnownPairsAndZerosElsewhere) {
    // Codebook n fills indices 2^n to 2^(n+1) - 1: book 1 is at 2..3, book 2 at 4..7 and book 3 at
    // 8..15.
    const auto& books = dsp::VqCodebooks93a;
    auto pairAt = [&](int index) {
        return std::make_pair(books[index].first, books[index].second);
    };
    using Pair = std::pair<int16_t, int16_t>;
    EXPECT_EQ(pairAt(0), Pair(0, 0));
    EXPECT_EQ(pairAt(1), Pair(0, 0));
    EXPECT_EQ(pairAt(2), Pair(10923, 0));
    EXPECT_EQ(pairAt(3), Pair(-10923, 0));
    const Pair two[] = {{-10924, -10924}, {10924, -10924}, {10924, 10924}, {-10924, 10924}};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(pairAt(4 + x), two[x]) << x;
    }
    const Pair three[] = {{-19818, -8094}, {-18684, 10448}, {12301, -17521}, {-6029, -20541},
                          {21368, -1307},  {0, 0},          {-3481, 21123},  {14344, 15891}};
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(pairAt(8 + x), three[x]) << x;
    }
    const struct {
        int n;
        Pair first, last;
    } larger[] = {{4, {-24822, 2172}, {-11114, -2566}}, {5, {-10764, 13457}, {2793, -18309}},
                  {6, {25344, 5115}, {-19392, -10289}}, {7, {14612, -24319}, {-9265, -11083}},
                  {8, {-19813, -4250}, {17629, 17883}}, {9, {-5636, -16933}, {14646, 24651}}};
    for (const auto& book : larger) {
        // For books 4 to 9 only the first and last pairs are fixed values and every pair between
        // must be zero; book 4 covers indices 16..31.
        const int begin = 1 << book.n;
        const int end = 2 << book.n;
        EXPECT_EQ(pairAt(begin), book.first) << book.n;
        EXPECT_EQ(pairAt(end - 1), book.last) << book.n;
        for (int i = begin + 1; i < end - 1; ++i) {
            EXPECT_EQ(pairAt(i), Pair(0, 0)) << i;
        }
    }
}

}  // namespace
