/*
 * Holds the constant tables of the 94x frame decoder. Band widths, scale offsets, allocation pairs
 * and the allocation-delta tree are plain data. The six coefficient tables are built at compile
 * time from lists of prefix codes. A static_assert checks each list for completeness before
 * BuildTable expands it into a direct-lookup array, so that one peek of PeekWidths94x[c] bits and
 * one index give both a code's length and its value.
 */
#include "native/decoders/94x/Tables94x.h"

#include <array>
#include <cstddef>

namespace dsp {

// The widths add up to 7 + 8 + 13*16 + 32 = 255, the coefficient count the header states.
const int32_t BandWidths94x[16] = {7, 8, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 32};

const uint16_t ScaleOffsets94x[2][16] = {
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4},
};

const AllocationPair94x AllocationPairs94x[3][16] = {
    {{0, 0},
     {1, 0},
     {2, 0},
     {3, 0},
     {4, 0},
     {4, 2},
     {4, 5},
     {5, 5},
     {5, 9},
     {5, 13},
     {6, 13},
     {6, 17},
     {6, 21},
     {7, 25},
     {7, 29},
     {8, 29}},
    {{0, 0},
     {1, 0},
     {2, 0},
     {3, 0},
     {4, 0},
     {4, 2},
     {4, 7},
     {4, 11},
     {5, 11},
     {5, 15},
     {5, 19},
     {5, 23},
     {6, 23},
     {6, 27},
     {6, 31},
     {7, 31}},
    {{0, 0},
     {1, 0},
     {2, 0},
     {3, 0},
     {3, 2},
     {4, 2},
     {4, 7},
     {4, 11},
     {5, 11},
     {5, 15},
     {5, 19},
     {5, 23},
     {6, 23},
     {6, 27},
     {6, 31},
     {7, 35}},
};

// Worked through the tree rule: a first bit of 1 at entry 0 (value 60) leads to entry 60, leaf
// 0x802E, symbol 46, a delta of 0. A first bit of 0 goes on to entry 1.
const uint16_t AllocationTree94x[64] = {
    60,     2,      0x802D, 56,     2,      0x8030, 52,     50,     48,     46,     44,
    2,      0x802A, 40,     38,     36,     34,     32,     30,     26,     18,     8,
    6,      4,      2,      0x8038, 0x8023, 0x8025, 0x803A, 8,      6,      4,      2,
    0x8024, 0x8020, 0x8022, 0x8026, 0x801F, 6,      2,      0x801E, 2,      0x803C, 0x8021,
    0x8027, 2,      0x803B, 0x8039, 0x8028, 0x8037, 0x8029, 0x8036, 0x8035, 0x8034, 0x8033,
    0x8032, 0x802B, 0x8031, 0x802C, 0x802F, 0x802E, 0,      0,      0,
};

namespace {

// One prefix code: its length, the code read as a binary number, and the coefficient it stands
// for (kZ for the two-zeros code).
struct Code {
    int length;
    int code;
    int value;
};
// The value lies outside every coefficient range (at most -32 to 31), so it cannot be taken for a
// real value.
constexpr int kZ = 1000;

// clang-format off
constexpr Code kCodes1[] = {{1, 1, kZ}, {2, 0, 0}, {2, 1, -1}};
constexpr Code kCodes2[] = {{2, 0, -1}, {2, 2, 1}, {2, 3, kZ}, {3, 2, -2}, {3, 3, 0}};
constexpr Code kCodes3[] = {{2, 0, 1}, {2, 1, -1}, {3, 5, 2}, {3, 6, 0}, {4, 8, 3}, {4, 14, -2},
                            {4, 15, kZ}, {5, 18, -4}, {5, 19, -3}};
constexpr Code kCodes4[] = {
    {3, 0, 2}, {3, 1, -2}, {3, 2, 0}, {3, 6, 1}, {3, 7, -1},
    {4, 6, 4}, {4, 8, 3}, {4, 9, -3},
    {5, 14, -5}, {5, 15, 5}, {5, 21, kZ}, {5, 23, -4},
    {6, 40, 7}, {6, 41, -6}, {6, 44, 6},
    {7, 90, -8}, {7, 91, -7}};
constexpr Code kCodes5[] = {
    {3, 0, 1}, {3, 1, -1},
    {4, 4, -4}, {4, 7, 3}, {4, 8, -3}, {4, 11, 0}, {4, 12, 2}, {4, 13, -2},
    {5, 10, 8}, {5, 12, 6}, {5, 18, -6}, {5, 20, 5}, {5, 28, -5}, {5, 31, 4},
    {6, 23, -10}, {6, 26, 10}, {6, 27, kZ}, {6, 39, -8}, {6, 42, -9}, {6, 43, 9}, {6, 60, 7},
    {6, 61, -7},
    {7, 44, 13}, {7, 76, -12}, {7, 77, 12}, {7, 117, -11}, {7, 118, 11},
    {8, 90, -16}, {8, 91, -15}, {8, 232, 15}, {8, 233, -14}, {8, 238, 14}, {8, 239, -13}};
constexpr Code kCodes6[] = {
    {4, 0, -3}, {4, 3, 0}, {4, 4, 2}, {4, 5, -2}, {4, 8, 1}, {4, 9, -1},
    {5, 3, -7}, {5, 4, 7}, {5, 13, 6}, {5, 14, -6}, {5, 22, -5}, {5, 23, 5}, {5, 26, 4},
    {5, 27, -4}, {5, 31, 3},
    {6, 5, -12}, {6, 11, 11}, {6, 24, -11}, {6, 40, 10}, {6, 41, -10}, {6, 49, -9}, {6, 50, 9},
    {6, 58, 8}, {6, 60, -8},
    {7, 9, -20}, {7, 20, 20}, {7, 50, -19}, {7, 51, 19}, {7, 61, -16}, {7, 63, -18},
    {7, 85, 15}, {7, 86, 18}, {7, 87, -15}, {7, 97, -17}, {7, 102, 14}, {7, 103, 17},
    {7, 112, -14}, {7, 114, 13}, {7, 118, -13}, {7, 119, 16}, {7, 123, 12},
    {8, 16, 26}, {8, 42, -25}, {8, 43, 25}, {8, 121, -24}, {8, 124, 24}, {8, 168, -23},
    {8, 169, 23}, {8, 193, -22}, {8, 226, 22}, {8, 230, -21}, {8, 244, 21}, {8, 245, kZ},
    {9, 34, -32}, {9, 35, -31}, {9, 240, 31}, {9, 241, 30}, {9, 250, -30}, {9, 251, -29},
    {9, 384, 29}, {9, 385, -28}, {9, 454, 28}, {9, 455, 27}, {9, 462, -27}, {9, 463, -26}};
// clang-format on

// Fills the direct-lookup table of bit count c: a code of length L covers the 2^(P - L) indexes
// that begin with it.
template <int P, size_t N>
constexpr std::array<uint16_t, (1u << P)> BuildTable(int c, const Code (&codes)[N]) {
    std::array<uint16_t, (1u << P)> table{};
    for (const Code& code : codes) {
        // The bias maps the values -2^(c-1) to 2^(c-1)-1 onto 0 to 2^c-1, at most 63, so bit 7
        // stays free for the two-zeros flag. Example with c = 1: {2, 0, 0} gives (2 << 8) | 1 =
        // 0x201 at index 0; {1, 1, kZ} gives 0x180 at indexes 2 and 3.
        const uint16_t entry = static_cast<uint16_t>(
            (code.length << 8) |
            (code.value == kZ ? kTwoZerosFlag94x : code.value + (1 << (c - 1))));
        // A code of length L fills the indexes whose top L bits equal it. Whatever bits follow it
        // in the peek land on the same entry.
        const int first = code.code << (P - code.length);
        for (int i = 0; i < (1 << (P - code.length)); ++i)
            table[first + i] = entry;
    }
    return table;
}

// True when every index is covered exactly once and every value of c bits appears exactly once,
// besides one two-zeros code.
template <int P, size_t N>
constexpr bool IsCompleteCode(int c, const Code (&codes)[N]) {
    int covered = 0;
    int zeros = 0;
    for (const Code& code : codes) {
        covered += 1 << (P - code.length);
        if (code.value == kZ)
            ++zeros;
        // A code wider than its length, or longer than P, would index outside the table or need a
        // negative shift.
        if (code.code >= (1 << code.length) || code.length > P)
            return false;
    }
    // The coverage must total exactly 2^P. N must equal one code per c-bit value plus the single
    // two-zeros code.
    if (covered != (1 << P) || zeros != 1 || N != (1u << c) + 1)
        return false;
    for (int v = -(1 << (c - 1)); v < (1 << (c - 1)); ++v) {
        int seen = 0;
        for (const Code& code : codes)
            seen += code.value == v ? 1 : 0;
        if (seen != 1)
            return false;
    }
    // Every entry has a nonzero length byte, so a zero entry means an index no code wrote. With
    // the total coverage already exactly 2^P, a table without gaps also has no overlapping codes.
    const auto table = BuildTable<P>(c, codes);
    for (uint16_t entry : table) {
        if (entry == 0)
            return false;
    }
    return true;
}

// Example: lengths 1, 2 and 2 cover 2 + 1 + 1 = 4 = 2^2 indexes, and the values -1 and 0 appear
// once each.
static_assert(IsCompleteCode<2>(1, kCodes1));
static_assert(IsCompleteCode<3>(2, kCodes2));
static_assert(IsCompleteCode<5>(3, kCodes3));
static_assert(IsCompleteCode<7>(4, kCodes4));
static_assert(IsCompleteCode<8>(5, kCodes5));
static_assert(IsCompleteCode<9>(6, kCodes6));

constexpr auto kTable1 = BuildTable<2>(1, kCodes1);
constexpr auto kTable2 = BuildTable<3>(2, kCodes2);
constexpr auto kTable3 = BuildTable<5>(3, kCodes3);
constexpr auto kTable4 = BuildTable<7>(4, kCodes4);
constexpr auto kTable5 = BuildTable<8>(5, kCodes5);
constexpr auto kTable6 = BuildTable<9>(6, kCodes6);

}  // namespace

// The widths 2, 3, 5, 7, 8 and 9 given to BuildTable above must match PeekWidths94x. A decoder
// peeks that many bits, so each table's size has to agree with it.
const uint16_t* const CoefficientTables94x[7] = {
    nullptr,        kTable1.data(), kTable2.data(), kTable3.data(),
    kTable4.data(), kTable5.data(), kTable6.data(),
};

}  // namespace dsp
