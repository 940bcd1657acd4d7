/*
 * Checks the host data-port parser by feeding bytes one at a time through ProcessDataPort. Each
 * case checks the words queued, the bytes sent back to the host and the parser state. A word with
 * bit 15 clear is queued as a track command. Words of the 0x55 group either queue, reply, or take
 * a parameter byte followed by its complement, and other words with bit 15 set are dropped. Render
 * shows that a gap of 13 frames makes the next byte start a new word, and MasterVolumeTest checks
 * the volume-to-gain table and its clamping.
 */
#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <vector>

#include "support/EngineFixture.h"

namespace {

class HostCommandTest : public EngineFixture {
protected:
    // Back to a parser that has seen nothing, for the next case of a table.
    void Reset() {
        engine.commandQueue.clear();
        engine.dataPortState = 0;
        engine.framesSinceHostByte = 0;
        engine.commandWord = 0;
        engine.pendingCommand = 0;
        // Restores full volume, since some cases lower it.
        engine.SetMasterVolume(255);
        host.events.clear();
    }

    void Feed(std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) {
            engine.dataPortQueue.push_back(b);
            // Each byte is queued and parsed at once without rendering a frame, so
            // framesSinceHostByte stays 0.
            engine.ProcessDataPort();
        }
    }

    std::vector<TestHost::Event> Replies(std::initializer_list<uint8_t> bytes) {
        std::vector<TestHost::Event> events;
        for (uint8_t b : bytes) {
            events.push_back(TestHost::Receive(b));
        }
        return events;
    }
};

struct CommandCase {
    std::vector<uint8_t> bytes;
    std::deque<uint16_t> queued;
    std::vector<uint8_t> replies;
    // The parser state after the last byte: 0 awaits a first byte, 1 a second byte, 2 a parameter
    // and 3 its complement.
    int finalState;
};

TEST_F(HostCommandTest, CommandWordsQueueReplyOrAreIgnored) {
    // 0x0005 and 999 are queued as tracks and 0x55C4 and 0x55A9 are queued whole. 0x55C2 and
    // 0x55C3 each send one reply byte, and 0x8005 and 0xFFFF are dropped.
    const CommandCase cases[] = {
        {{0x00, 0x05}, {5}, {}, 0},
        {{0x80, 0x05}, {}, {}, 0},
        {{0xFF, 0xFF}, {}, {}, 0},
        {{0x55, 0xC4}, {0x55C4}, {}, 0},
        {{0x55, 0xA9}, {0x55A9}, {}, 0},
        {{0x55, 0xC2}, {}, {0x01}, 0},
        {{0x55, 0xC3}, {}, {0x06}, 0},
        {{0x03, 0xE7}, {999}, {}, 0},
        // 0x55B5 takes no parameter: the next byte starts a new word.
        {{0x55, 0xB5, 0x00, 0x07}, {7}, {}, 0},
        {{0x55, 0xAA}, {}, {}, 2},
        {{0x55, 0xAA, 0x40}, {}, {}, 3},
        {{0x00}, {}, {}, 1},
    };
    for (const CommandCase& c : cases) {
        Reset();
        for (uint8_t b : c.bytes) {
            Feed({b});
        }
        EXPECT_EQ(engine.commandQueue, c.queued) << testing::PrintToString(c.bytes);
        std::vector<TestHost::Event> expected;
        for (uint8_t b : c.replies) {
            expected.push_back(TestHost::Receive(b));
        }
        EXPECT_EQ(host.events, expected) << testing::PrintToString(c.bytes);
        EXPECT_EQ(engine.dataPortState, c.finalState) << testing::PrintToString(c.bytes);
        EXPECT_EQ(engine.framesSinceHostByte, 0);
    }
}

TEST_F(HostCommandTest, ArabianNightsAnswersInsteadOfQueueing) {
    // With gameId 25, the track word 999 gets the reply 0x11 instead of a queue entry.
    engine.gameId = 25;
    Feed({0x03, 0xE7});
    EXPECT_TRUE(engine.commandQueue.empty());
    EXPECT_EQ(host.events, Replies({0x11}));
}

TEST_F(HostCommandTest, VolumeNeedsTheParameterComplement) {
    // 0xBE is not the complement of 0x40, so the volume stays 255 and the parser returns to state
    // 0. 0xBF is the complement and sets volume 64 with gain 870.
    Feed({0x55, 0xAA, 0x40, 0xBE});
    EXPECT_EQ(engine.volume, 255);
    EXPECT_EQ(engine.masterGain, 32766);
    EXPECT_EQ(engine.dataPortState, 0);
    Feed({0x55, 0xAA, 0x40, 0xBF});
    EXPECT_EQ(engine.volume, 64);
    EXPECT_EQ(engine.masterGain, 870);
}

TEST_F(HostCommandTest, ChannelMixAndAuxLevels) {
    // In these cases the channel is the command's distance from 0x55AB for mix levels and from
    // 0x55BA for aux levels. So 0x55AD and 0x55BC pick channel 2, while 0x55B2 and 0x55C1 pick
    // channel 7.
    Feed({0x55, 0xAD, 0x20, 0xDF});
    EXPECT_EQ(engine.channels[2].mixLevel, 0x20);
    Feed({0x55, 0xBC, 0x20, 0xDF});
    // The aux command stores the parameter as auxHostLevel, and here auxLevel reads 0.
    EXPECT_EQ(engine.channels[2].auxLevel, 0);
    EXPECT_EQ(engine.channels[2].auxHostLevel, 0x20u);
    Feed({0x55, 0xB2, 0x00, 0xFF, 0x55, 0xC1, 0x01, 0xFE});
    EXPECT_EQ(engine.channels[7].mixLevel, 0);
    EXPECT_EQ(engine.channels[7].auxHostLevel, 1u);
    EXPECT_EQ(engine.channels[7].auxLevel, 0);
    EXPECT_TRUE(engine.commandQueue.empty());
}

TEST_F(HostCommandTest, SetChannelMixLevelIgnoresOtherChannels) {
    // Only the low byte of 0x1AB is kept.
    engine.SetChannelMixLevel(3, 0x1AB);
    EXPECT_EQ(engine.channels[3].mixLevel, 0xAB);
    // Channels 8 and -1 are ignored.
    engine.SetChannelMixLevel(8, 1);
    engine.SetChannelMixLevel(-1, 1);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(engine.channels[k].mixLevel, k == 3 ? 0xAB : 0xFF);
    }
}

TEST_F(HostCommandTest, ThirteenFramesOfSilenceAbandonAHalfCommand) {
    Feed({0x55});
    // After twelve silent frames, 0xAA still completes the word 0x55AA.
    Render(12);
    Feed({0xAA});
    EXPECT_EQ(engine.dataPortState, 2);  // still the word 0x55AA
    EXPECT_EQ(engine.pendingCommand, 0x55AA);

    Reset();
    Feed({0x55});
    Render(13);
    Feed({0xAA});
    EXPECT_EQ(engine.dataPortState, 1);  // 0xAA begins a new word
    EXPECT_EQ(engine.commandWord, 0xAA00);
    Feed({0x05});
    EXPECT_TRUE(engine.commandQueue.empty());  // 0xAA05 has bit 15 set: ignored

    // A parameter that arrives after a long gap is a first byte too.
    Reset();
    Feed({0x55, 0xAA, 0x40});
    // After twenty frames, 0xBF starts a new word instead of completing the volume command.
    Render(20);
    Feed({0xBF});
    EXPECT_EQ(engine.volume, 255);
    EXPECT_EQ(engine.dataPortState, 1);
}

TEST_F(HostCommandTest, BytesFromThePumpReachTheParserBeforeTheSample) {
    // WriteDataPort only queues the bytes. GetNextSample drains them into the parser before
    // producing its sample, so the reply to 0x55C3 has already been sent.
    engine.WriteDataPort(0x55);
    engine.WriteDataPort(0xC3);
    engine.WriteDataPort(0x00);
    engine.WriteDataPort(0x02);
    engine.GetNextSample();
    EXPECT_EQ(host.events, Replies({0x06}));
    // The track number waits for the next frame's drain, which drops it: no catalog.
    EXPECT_TRUE(engine.commandQueue.empty());
    // The frame rendered by GetNextSample counts as one frame without host bytes.
    EXPECT_EQ(engine.framesSinceHostByte, 1);
}

TEST_F(HostCommandTest, InitializeReturnsParserToFirstByteButKeepsItsMemory) {
    Feed({0x55, 0xAA});
    engine.commandQueue.push_back(12);
    ASSERT_EQ(engine.dataPortState, 2);
    // Initialize sends the parser back to state 0 but keeps the last word, the pending command and
    // the queued tracks.
    engine.Initialize();
    EXPECT_EQ(engine.dataPortState, 0);
    EXPECT_EQ(engine.commandWord, 0x55AA);
    EXPECT_EQ(engine.pendingCommand, 0x55AA);
    EXPECT_EQ(engine.commandQueue.size(), 1u);
    // The parameter that follows is now the first byte of a word.
    Feed({0x40, 0xBF});
    EXPECT_EQ(engine.volume, 255);
    EXPECT_EQ(engine.commandQueue.size(), 2u);
    EXPECT_EQ(engine.commandQueue.back(), 0x40BF);
}

TEST(MasterVolumeTest, GainFollowsTheAttenuationTable) {
    const struct {
        int volume;
        int storedVolume;
        int gain;
    } cases[] = {
        {255, 255, 32766}, {254, 254, 32150}, {200, 200, 11526},
        {128, 128, 2936},  {127, 127, 2880},  {103, 103, 1826},
        {64, 64, 870},     {3, 3, 272},       {2, 2, 266},
        {1, 1, 262},       {0, 0, 0},         {300, 255, 32766},
        {-5, 0, 0},        {INT32_MIN, 0, 0}, {INT32_MAX, 255, 32766},
    };
    TestHost host;
    DCSDecoderNative engine(&host);
    for (const auto& c : cases) {
        // Volumes are clamped to 0..255 before lookup, so 300 and INT32_MAX give 32766, and -5 and
        // INT32_MIN give 0.
        engine.SetMasterVolume(c.volume);
        EXPECT_EQ(engine.volume, c.storedVolume) << c.volume;
        EXPECT_EQ(engine.masterGain, c.gain) << c.volume;
    }
}

}  // namespace
