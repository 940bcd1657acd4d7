#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "native/engine/DCSDecoderNative.h"
#include "support/FakeFrameDecoder.h"
#include "support/RomsndLikeEngine.h"
#include "support/StreamWriter93.h"
#include "support/StreamWriter94x.h"
#include "support/TestHost.h"

using namespace testsupport;

namespace {

using Bytes = std::vector<uint8_t>;

// An engine at a version index over one image in chip slot 0 that ends where the image ends,
// so that the sanitizer build sees any read past it.
class StreamInfoTest : public ::testing::Test {
protected:
    void Attach(const Bytes& image, int versionIndex, bool initialise = true) {
        engine.chips[0] = ROMChip{0, image.data(), image.size(), 0x1FFFFF, false};
        engine.SetOSVersion(versionIndex);
        if (initialise) {
            engine.Initialize();
        }
    }
    StreamInfo Measure(const Bytes& image, int versionIndex, size_t offset = 0) {
        Attach(image, versionIndex);
        return engine.GetStreamInfo(ROMPointer{0, image.data() + offset});
    }

    TestHost host;
    DCSDecoderNative engine{&host};
};

// A frame count word, the 16 header bytes, then `tail`.
Bytes StreamBytes(uint16_t frames, const Bytes& header, const Bytes& tail = {}) {
    Bytes bytes;
    // Reserved first: growing a two-byte vector trips GCC's -O3 bounds warning.
    bytes.reserve(2 + std::max<size_t>(header.size(), 16) + tail.size());
    bytes.push_back(static_cast<uint8_t>(frames >> 8));
    bytes.push_back(static_cast<uint8_t>(frames));
    bytes.insert(bytes.end(), header.begin(), header.end());
    bytes.resize(18, 0);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

Bytes RandomBytes(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (uint8_t& b : bytes) {
        b = static_cast<uint8_t>(random());
    }
    return bytes;
}

// ---- Frame count 0, header, type bit and variant ----

TEST_F(StreamInfoTest, FrameCountZeroReportsTheHeaderWithoutDecoding) {
    struct Case {
        int index;
        uint8_t header0;
        uint32_t byteCount;
        uint32_t typeBit;
    };
    const Case cases[] = {
        {5, 0x85, 18, 1}, {3, 0x85, 18, 1}, {2, 0x05, 18, 0}, {2, 0x85, 3, 1}, {0, 0x85, 18, 1},
    };
    for (const Case& c : cases) {
        const Bytes image = StreamBytes(0, {c.header0, 0x80, 0x33, 0x44}, RandomBytes(64, 1));
        const StreamInfo info = Measure(image, c.index);
        EXPECT_EQ(info.frameCount, 0u) << c.index;
        EXPECT_EQ(info.byteCount, c.byteCount) << c.index;
        EXPECT_EQ(info.typeBit, c.typeBit) << c.index;
        Bytes header(info.header, info.header + 16);
        Bytes expected(image.begin() + 2, image.begin() + 18);
        if (c.byteCount == 3) {
            expected.assign(16, 0);  // a 1-byte header: that byte, then zeros
            expected[0] = c.header0;
        }
        EXPECT_EQ(header, expected) << c.index;
    }
}

TEST_F(StreamInfoTest, VariantAtVersionIndexesFourAndFive) {
    struct Case {
        int index;
        uint8_t header1;
        uint32_t variant;
    };
    const Case cases[] = {{5, 0x80, 3}, {4, 0xC0, 3}, {5, 0x7F, 0}, {3, 0x80, 0},
                          {2, 0x80, 0}, {1, 0x80, 0}, {6, 0x80, 0}};
    for (const Case& c : cases) {
        const Bytes image = StreamBytes(0, {0x00, c.header1});
        EXPECT_EQ(Measure(image, c.index).variant, c.variant) << c.index;
    }
}

TEST_F(StreamInfoTest, HeaderWithoutBandsReadsNoBits) {
    // Header byte 0 with bits 0 to 6 set ends the band list at once in the 94x format.
    const Bytes image = StreamBytes(1000, {0x7F, 0x12, 0x34}, RandomBytes(100, 2));
    for (int index : {5, 4, 0}) {
        const StreamInfo info = Measure(image, index);
        EXPECT_EQ(info.frameCount, 1000u) << index;
        EXPECT_EQ(info.byteCount, 18u) << index;
    }
}

// ---- Measured lengths ----

TEST_F(StreamInfoTest, ByteCountCoversTheFramesAndTheReadAhead) {
    // One band of seven 8-bit raw coefficients per frame. The bit reader refills a byte at a
    // time while it holds no more bits than a read asks for, so after the last read of C bits
    // in all it has taken ceil((C + 1) / 8) bytes.
    std::array<uint8_t, 16> header{};
    header.fill(0x7F);
    header[0] = 0x00;
    StreamWriter94x writer(header);
    for (int f = 0; f < 5; ++f) {
        Frame94x frame;
        frame.deltas[0] = f == 0 ? 8 : 0;
        frame.coefficients[0] = {40 - f, 1, -2, 3, 0, 0, 0};
        writer.AddFrame(frame);
    }
    const size_t bits = writer.Bits().BitCount();
    Bytes image = writer.Stream(5, 0);
    const Bytes tail = RandomBytes(32, 3);  // what follows the stream does not count
    image.insert(image.end(), tail.begin(), tail.end());
    const StreamInfo info = Measure(image, 5);
    EXPECT_EQ(info.frameCount, 5u);
    EXPECT_EQ(info.byteCount, 18 + (bits + 1 + 7) / 8);
    EXPECT_EQ(info.typeBit, 0u);

    // The same stream behind other bytes: the count starts at the stream's first byte.
    Bytes shifted;
    shifted.reserve(100 + image.size());
    shifted.assign(100, 0xEE);
    shifted.insert(shifted.end(), image.begin(), image.end());
    EXPECT_EQ(Measure(shifted, 5, 100).byteCount, info.byteCount);
}

TEST_F(StreamInfoTest, MeasuresWithTheStateOfAFreshChannel) {
    // With a fake frame decoder installed: the scratch channel (not one of the engine's) is
    // primed once, decoded exactly n times whatever stop requests it raises, and never rewound.
    Bytes image = StreamBytes(5, {0x21}, RandomBytes(40, 4));
    Attach(image, 5);
    FakeFrameDecoder* fake = FakeFrameDecoder::InstallInto(engine);
    fake->stopEveryFrame = true;
    engine.accumulator[0] = 77;
    const StreamInfo info = engine.GetStreamInfo(ROMPointer{0, image.data()});
    ASSERT_EQ(fake->calls.size(), 5u);
    for (size_t i = 0; i < fake->calls.size(); ++i) {
        const FakeFrameDecoder::Call& call = fake->calls[i];
        EXPECT_EQ(call.channel, -1) << i;
        EXPECT_EQ(call.frameGain, 0x7FFF) << i;
        EXPECT_EQ(call.header0, 0x21) << i;
        EXPECT_EQ(call.bandState0, i == 0 ? 0 : 7) << i;
        EXPECT_EQ(call.position, image.data() + 18 + i) << i;
        EXPECT_EQ(call.bitCount, i == 0 ? 0 : 5) << i;
    }
    EXPECT_EQ(info.byteCount, 23u);  // the fake consumes one byte per frame
    EXPECT_EQ(engine.accumulator[0], 77);
    for (const ChannelState& ch : engine.channels) {
        EXPECT_EQ(ch.stopRequest, 0);
        EXPECT_EQ(ch.currentFrame.data, nullptr);
    }
}

TEST_F(StreamInfoTest, BeforeInitializeADecoderOfTheSameRuleMeasures) {
    const Bytes dense = DenseStream94x(6, 5, 0);
    BitWriter bits;
    const Bytes random = RandomBytes(200, 6);
    for (uint8_t b : random) {
        bits.Put(b, 8);
    }
    const Bytes band = Stream93(6, BandHeader93({0x00, 0x00, 0x40}), bits, 0);
    const std::vector<std::pair<int, Bytes>> cases = {{5, dense}, {3, band}};
    for (const auto& [index, image] : cases) {
        const StreamInfo measured = Measure(image, index);
        TestHost freshHost;
        DCSDecoderNative fresh(&freshHost);
        fresh.chips[0] = engine.chips[0];
        fresh.SetOSVersion(index);
        const StreamInfo before = fresh.GetStreamInfo(ROMPointer{0, image.data()});
        EXPECT_EQ(before.byteCount, measured.byteCount) << index;
        EXPECT_EQ(fresh.decoderImpl, nullptr) << index;
    }
}

TEST_F(StreamInfoTest, AfterInitializeTheEnginesOwnDecoderMeasures) {
    BitWriter bits;
    for (uint8_t b : RandomBytes(300, 7)) {
        bits.Put(b, 8);
    }
    const Bytes image = Stream93(8, BandHeader93({0x00, 0x00, 0x40, 0x00}), bits, 0);
    const uint32_t as94x = Measure(image, 5).byteCount;
    const uint32_t as93 = Measure(image, 3).byteCount;
    ASSERT_NE(as94x, as93);  // the two decoders read these bytes differently
    Attach(image, 5);
    engine.SetOSVersion(3);  // takes effect at the next Initialize only
    EXPECT_EQ(engine.GetStreamInfo(ROMPointer{0, image.data()}).byteCount, as94x);
}

// ---- The chip's end ----

// Under the 94x decoder a stream cut by its chip's end measures as the same bytes followed by
// zeros; under the 1993 decoders the same holds once the whole header lies inside the chip.
TEST_F(StreamInfoTest, StreamAcrossTheChipsEndMeasuresAsIfZerosFollowed) {
    struct Case {
        int index;
        Bytes stream;
        size_t firstCut;
    };
    BitWriter bits;
    for (uint8_t b : RandomBytes(400, 8)) {
        bits.Put(b, 8);
    }
    const Case cases[] = {
        {5, DenseStream94x(12, 9, 0), 0},
        {3, Stream93(10, BandHeader93({0x00, 0x00, 0x40, 0x00}), bits, 0), 18},
        {2, Stream93(10, {VqHeader93a(1, 5)}, bits, 0), 3},
    };
    for (const Case& c : cases) {
        const size_t size = c.stream.size();
        for (size_t cut :
             {c.firstCut, c.firstCut + 1, size / 3, size / 2, size - 3, size - 1, size}) {
            if (cut < c.firstCut) {
                continue;
            }
            const Bytes exact(c.stream.begin(),
                              c.stream.begin() + static_cast<std::ptrdiff_t>(cut));
            Bytes padded = exact;
            padded.resize(cut + 0x10000, 0);
            const StreamInfo atEnd = Measure(exact, c.index);
            const StreamInfo inZeros = Measure(padded, c.index);
            EXPECT_EQ(atEnd.frameCount, inZeros.frameCount) << c.index << " cut " << cut;
            EXPECT_EQ(atEnd.byteCount, inZeros.byteCount) << c.index << " cut " << cut;
            EXPECT_EQ(std::memcmp(atEnd.header, inZeros.header, 16), 0) << c.index << " " << cut;
        }
    }
}

TEST_F(StreamInfoTest, TruncatedStreamSaysHowFarItWouldGo) {
    const Bytes stream = DcStream94x(40, 30, 0, 0);
    const Bytes cut(stream.begin(), stream.begin() + 30);
    const StreamInfo info = Measure(cut, 5);
    EXPECT_EQ(info.frameCount, 40u);
    EXPECT_GT(info.byteCount, cut.size());
}

TEST_F(StreamInfoTest, StreamOutsideAnyChipReadsAsZeros) {
    const Bytes image = StreamBytes(3, {0x10});
    Attach(image, 5);
    Bytes elsewhere = image;
    for (const ROMPointer& p :
         {ROMPointer{0, nullptr}, ROMPointer{4, image.data()}, ROMPointer{0, elsewhere.data()}}) {
        const StreamInfo info = engine.GetStreamInfo(p);
        EXPECT_EQ(info.frameCount, 0u);
        EXPECT_EQ(info.byteCount, 18u);
        EXPECT_EQ(info.typeBit, 0u);
        EXPECT_EQ(info.header[0], 0);
    }
    // A count cut by the chip's end: its high byte is read, the low one is zero.
    const Bytes oneByte{0x01};
    Bytes padded = oneByte;
    padded.resize(0x10000, 0);
    const StreamInfo cut = Measure(oneByte, 5);
    EXPECT_EQ(cut.frameCount, 256u);
    EXPECT_EQ(cut.byteCount, Measure(padded, 5).byteCount);
}

// ---- Playback is not disturbed ----

TEST(StreamInfoPlayback, MeasuringBetweenFramesLeavesRenderingUnchanged) {
    BitWriter bits;
    for (uint8_t b : RandomBytes(600, 10)) {
        bits.Put(b, 8);
    }
    struct Case {
        int index;
        Bytes stream;
    };
    const Case cases[] = {
        {5, DenseStream94x(9, 11)},
        {3, Stream93(9, BandHeader93({0x00, 0x00, 0x40, 0x00}), bits)},
        {2, Stream93(9, {VqHeader93a(1, 4)}, bits)},
    };
    for (const Case& c : cases) {
        auto render = [&c](bool measure) {
            RomsndLikeEngine romsnd(c.stream);
            romsnd.engine.SetOSVersion(c.index);
            romsnd.engine.Initialize();
            romsnd.engine.StartStream(0, romsnd.At(0), 20);
            std::vector<int16_t> samples = romsnd.Samples(14, [&](int frame) {
                if (measure && (frame == 3 || frame == 10)) {
                    romsnd.engine.GetStreamInfo(romsnd.At(0));
                    romsnd.engine.GetStreamInfo(romsnd.At(5));
                }
            });
            const ChannelState& ch = romsnd.engine.channels[0];
            samples.push_back(static_cast<int16_t>(ch.framesLeft));
            samples.push_back(static_cast<int16_t>(ch.bitCount));
            return samples;
        };
        EXPECT_EQ(render(true), render(false)) << c.index;
    }
}

}  // namespace
