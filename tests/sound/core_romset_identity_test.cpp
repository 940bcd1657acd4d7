/*
 * Checks how DCSDecoder::IdentifyGame maps a ROM signature string to a game id through GameTable,
 * and how GetGameName maps an id back to a name. A parameterized table feeds signature strings in
 * and compares the returned id, with 0 meaning no game. The cases show that matching ignores case,
 * finds a pattern anywhere in the signature, and treats rows holding '(', ')' or '.' as regular
 * expressions. Further tests sweep GameTable itself: each plain row must identify its own id, and
 * the ids must cover exactly 1 to 34. Names are looked up by id, and any id outside that range
 * gives a fixed placeholder.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "core/DCSDecoder.h"
#include "core/GameTable.h"

namespace {

// One parameter row: the signature passed in and the id IdentifyGame must return, with 0 where no
// row should match.
struct IdentityCase {
    const char* signature;
    int expected;
};

class IdentityTable : public ::testing::TestWithParam<IdentityCase> {};

// Two signatures contain both the id 9 and the id 10 patterns, in either order, and both give 9,
// while the id 10 text alone gives 10. The table row that matches first decides, not where each
// match lies in the signature.
TEST_P(IdentityTable, FirstMatchingRowGivesTheId) {
    // The signature is streamed into the failure message in quotes, so empty or blank-padded
    // inputs stay visible.
    EXPECT_EQ(DCSDecoder::IdentifyGame(GetParam().signature), GetParam().expected)
        << '"' << GetParam().signature << '"';
}

// The last two cases, an empty string and a string made only of regular-expression metacharacters,
// must both give 0 rather than match some row.
INSTANTIATE_TEST_SUITE_P(
    Signatures, IdentityTable,
    ::testing::Values(
        IdentityCase{"Attack from Mars", 1}, IdentityCase{"attack from mars", 1},
        IdentityCase{"ATTACK FROM MARS SOUND ROM U2", 1},
        IdentityCase{"Copyright 1995 Theatre of Magic rev 1.2", 26},
        IdentityCase{"Indiana Jones and Indy 500", 9},
        IdentityCase{"Indy 500 before Indiana Jones", 9}, IdentityCase{"Indy 500", 10},
        IdentityCase{"WMS Gaming Stones Sounds", 8}, IdentityCase{"Elv2 AV Pinball", 22},
        IdentityCase{"Scared Stiff", 0}, IdentityCase{"NBA HANGTIME GAME SOUND ROMS", 32},
        IdentityCase{"NBA SUPER HANGTIME", 32}, IdentityCase{"nba super hangtime", 32},
        // "(c)" is a group matching the letter c, not the three characters.
        IdentityCase{"Killer Instinct c", 29}, IdentityCase{"Killer Instinct C 1994", 29},
        IdentityCase{"Killer Instinct (c)", 0},
        IdentityCase{"Mortal Kombat II c 1993 Williams - SND", 30},
        IdentityCase{"Mortal Kombat II (c) 1993 Williams - SND", 0},
        IdentityCase{"Mortal Kombat IIIc 1994 Williams - SND", 31},
        IdentityCase{"Mortal Kombat III c 1994 Williams - SND", 0},
        // "." matches any character.
        IdentityCase{"WWF Video c 1993 Williams Electronics Games, Inc!", 34},
        IdentityCase{"WWF Video c 1993 Williams Electronics Games, Inc", 0},
        IdentityCase{"WMS Rampage II Video", 33}, IdentityCase{"Jackbot", 11},
        IdentityCase{"Jack*bot", 0}, IdentityCase{"Red & Ted's Roadshow", 20},
        IdentityCase{"Star Trek: The Next Generation", 0},
        IdentityCase{"Star Trek The Next Generation", 24}, IdentityCase{"Unknown game", 0},
        IdentityCase{"", 0}, IdentityCase{"^$.*[(", 0}));

// A null signature is accepted and yields 0, the same as an unknown one.
TEST(GameIdentity, NullSignatureIsNoGame) {
    EXPECT_EQ(DCSDecoder::IdentifyGame(nullptr), 0);
}

TEST(GameIdentity, EveryPlainPatternIdentifiesItsOwnRow) {
    for (const GameInfo& game : GameTable) {
        // Each plain row's pattern is fed back as a signature, and it must return that row's id.
        // Under first-match lookup this also shows that no earlier row matches that text.
        if (std::strpbrk(game.pattern, "().") != nullptr) {
            continue;  // regular-expression rows have cases of their own above
        }
        EXPECT_EQ(DCSDecoder::IdentifyGame(game.pattern), static_cast<int>(game.id))
            << game.pattern;
    }
}

TEST(GameIdentity, TableCoversIdsOneToThirtyFour) {
    std::set<uint32_t> ids;
    for (const GameInfo& game : GameTable) {
        ids.insert(game.id);
    }
    // The set drops duplicate ids, so 34 distinct values with the smallest 1 and the largest 34
    // means every id from 1 to 34 appears.
    EXPECT_EQ(ids.size(), 34u);
    EXPECT_EQ(*ids.begin(), 1u);
    EXPECT_EQ(*ids.rbegin(), 34u);
}

// Names come from the id, not from the row position; one expected name ends in a blank, and the
// comparison keeps it.
TEST(GameName, ByIdNotByRow) {
    EXPECT_STREQ(DCSDecoder::GetGameName(1), "Attack from Mars");
    EXPECT_STREQ(DCSDecoder::GetGameName(9), "Indiana Jones: The Pinball Adventure");
    EXPECT_STREQ(DCSDecoder::GetGameName(11), "Jack*bot");
    EXPECT_STREQ(DCSDecoder::GetGameName(20), "Red & Ted's Roadshow");
    EXPECT_STREQ(DCSDecoder::GetGameName(22), "Scared Stiff ");
    EXPECT_STREQ(DCSDecoder::GetGameName(32), "NBA Hangtime");
    EXPECT_STREQ(DCSDecoder::GetGameName(33), "Rampage World Tour");
    EXPECT_STREQ(DCSDecoder::GetGameName(34), "WWF Wrestlemania Arcade");
    // -32 is the negative of a valid id and must still be unknown, just like 0, 35 and other ids
    // outside the range.
    for (int id : {0, -1, 35, -32, 1000}) {
        EXPECT_STREQ(DCSDecoder::GetGameName(id), "[Unknown]") << id;
    }
}

}  // namespace
