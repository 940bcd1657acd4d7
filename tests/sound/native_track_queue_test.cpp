// Tracks of a ROM set with a catalog, looked up and played through the queue: a program queues
// tracks, the next frame starts them on the channels their headers name, a deferred indirect
// track waits for its StartDeferred and resolves through the directory and a track variable.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "native/engine/DCSDecoderNative.h"
#include "support/ProgramBuilder.h"
#include "support/ROMSetBuilder.h"
#include "support/TestHost.h"

namespace {

constexpr uint32_t kIndex = 0x4000;
constexpr uint32_t kDirectory = 0x4100;
constexpr uint32_t kTable = 0x4200;

std::vector<uint8_t> Header(uint8_t type, uint8_t channel, const std::vector<uint8_t>& rest) {
    // Reserved up front: GCC 12 at -O3 warns falsely on inserts that grow a 2-byte vector.
    std::vector<uint8_t> bytes;
    bytes.reserve(2 + rest.size());
    bytes.push_back(type);
    bytes.push_back(channel);
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

std::vector<uint8_t> Entry(uint32_t address) {
    return {static_cast<uint8_t>(address >> 16), static_cast<uint8_t>(address >> 8),
            static_cast<uint8_t>(address)};
}

class TrackQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Track 0 (channel 0): sets variable 7 to 1, queues tracks 1 and 2, then waits.
        // Track 1 (channel 3): sends 0x31, one frame later starts channel 4's deferred track.
        // Track 2: deferred indirect on channel 4, variable 7 into table 0.
        // Track 3 (channel 5): sends 0x33 and ends. Entry 1 of table 0 names it.
        // Track 4: an empty index entry.
        const std::vector<uint8_t> track0 = ProgramBuilder()
                                                .Event(0, 0x06, {7, 1})
                                                .Queue(0, 1)
                                                .Queue(0, 2)
                                                .Queue(0, 4)
                                                .Queue(0, 9)
                                                .WaitForever()
                                                .bytes;
        const std::vector<uint8_t> track1 =
            ProgramBuilder().Event(0, 0x04, {0x31}).Event(1, 0x05, {4}).WaitForever().bytes;
        const std::vector<uint8_t> track3 = ProgramBuilder().Event(0, 0x04, {0x33}).End(2).bytes;
        std::vector<uint8_t> index;
        for (uint32_t address : {0x5000u, 0x5100u, 0x5200u, 0x5300u}) {
            const std::vector<uint8_t> e = Entry(address);
            index.insert(index.end(), e.begin(), e.end());
        }
        index.insert(index.end(), {0xFF, 0x00, 0x00});
        set = romtest::ROMSetBuilder(0x10000)
                  .CatalogAt(0x3000)
                  .Tracks(kIndex, kDirectory, 5)
                  .Bytes(kIndex, index)
                  .Bytes(kDirectory, Entry(kTable))
                  .Bytes(kTable, {0x00, 0x00, 0x00, 0x03})
                  .Bytes(0x5000, Header(1, 0, track0))
                  .Bytes(0x5100, Header(1, 3, track1))
                  .Bytes(0x5200, Header(3, 4, {7, 0}))
                  .Bytes(0x5300, Header(1, 5, track3))
                  .Build();
        set.InstallInto(engine);
        engine.SetOSVersion(5);
        engine.SoftBoot();
        host.events.clear();
    }

    std::vector<int> Received() const {
        std::vector<int> bytes;
        for (const TestHost::Event& e : host.events) {
            if (e.kind == TestHost::Event::kReceive) {
                bytes.push_back(e.value);
            }
        }
        return bytes;
    }

    void RenderFrame() {
        for (int i = 0; i < DCSDecoderNative::kFrameSamples; ++i) {
            engine.GetNextSample();
        }
    }

    romtest::ROMSet set;
    TestHost host;
    DCSDecoderNative engine{&host};
};

TEST_F(TrackQueueTest, LookupGivesHeadersAndDurations) {
    ASSERT_EQ(engine.trackCount, 5);
    TrackInfo info;
    ASSERT_TRUE(engine.GetTrackInfo(0, info));
    EXPECT_EQ(info.type, 1);
    EXPECT_EQ(info.duration, 0);
    EXPECT_TRUE(info.forever);
    ASSERT_TRUE(engine.GetTrackInfo(1, info));
    EXPECT_EQ(info.channel, 3u);
    EXPECT_EQ(info.duration, 1);
    EXPECT_TRUE(info.forever);
    ASSERT_TRUE(engine.GetTrackInfo(2, info));
    EXPECT_EQ(info.type, 3);
    EXPECT_EQ(info.channel, 4u);
    EXPECT_EQ(info.deferredValue, 0x0700);
    ASSERT_TRUE(engine.GetTrackInfo(3, info));
    EXPECT_EQ(info.address, 0x5300u);
    EXPECT_EQ(info.duration, 2);
    EXPECT_FALSE(info.forever);
    EXPECT_FALSE(engine.GetTrackInfo(4, info));
    EXPECT_FALSE(engine.GetTrackInfo(5, info));
}

TEST_F(TrackQueueTest, QueuedTracksStartAndResolveTheirDeferredTrack) {
    engine.commandQueue.push_back(0);
    RenderFrame();  // track 0 starts, sets the variable and queues 1, 2, 4 and 9
    EXPECT_EQ(engine.variables[7], 1);
    EXPECT_EQ(engine.commandQueue, std::deque<uint16_t>({1, 2, 4, 9}));
    EXPECT_TRUE(Received().empty());

    RenderFrame();  // track 1 starts on channel 3 and sends at once; track 2 is parked
    EXPECT_EQ(Received(), std::vector<int>({0x31}));
    EXPECT_NE(engine.channels[3].programPosition.data, nullptr);
    EXPECT_EQ(engine.channels[4].deferredType, 3);
    EXPECT_EQ(engine.channels[4].deferredValue, 0x0700);
    EXPECT_TRUE(engine.commandQueue.empty());  // 4 (empty entry) and 9 (beyond) dropped

    RenderFrame();  // StartDeferred: variable 7 = 1 picks table entry 1, track 3
    EXPECT_EQ(engine.channels[4].deferredType, 0);
    EXPECT_EQ(engine.commandQueue, std::deque<uint16_t>({3}));

    RenderFrame();  // track 3 starts on channel 5
    EXPECT_EQ(Received(), std::vector<int>({0x31, 0x33}));
    EXPECT_NE(engine.channels[5].programPosition.data, nullptr);
    RenderFrame();
    RenderFrame();  // its End, two frames on
    EXPECT_EQ(engine.channels[5].programPosition.data, nullptr);
    EXPECT_EQ(engine.runState, DCSDecoder::kRunning);
}

}  // namespace
