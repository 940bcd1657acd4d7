// Whole frames through the engine as romsnd drives it: real frame decoder and transform,
// level-derived gains, the gain normalisation and the sample pump, on streams made by the test
// stream writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "native/engine/DCSDecoderNative.h"
#include "support/RomsndLikeEngine.h"
#include "support/StreamWriter94x.h"

#if !defined(_WIN32)
#include <unistd.h>

#include "support/ProcessRunner.h"
#endif

namespace {

using testsupport::DcStream94x;
using testsupport::Frame94x;
using testsupport::StreamWriter94x;

// Renders a stream the way romsnd does, started on channel 0 at the given level.
std::vector<int16_t> RenderLikeRomsnd(std::vector<uint8_t> image, int frames, int level) {
    RomsndLikeEngine romsnd(std::move(image));
    romsnd.engine.StartStream(0, romsnd.At(0), level);
    return romsnd.Samples(frames);
}

// A lone coefficient at position 1 folds into the DC element, which the transform turns into a
// constant -A[0] >> shift (after the 16-sample crossfade). The first frame is weighed with the
// constructed gain 0x7FFF (shift 0, gain 32765); from the second frame the level-derived gain
// applies: level 0 -> 2084 -> shift 3, 16670; 127 -> 65280 -> shift 0, 65276; -128 -> 64 ->
// shift 8, 16383. With v = 100: A[0] = floor((v + gain * v) / 65536).
TEST(EngineRenderTest, DcStreamFollowsTheGainsFrameByFrame) {
    const struct {
        int level;
        int16_t first;
        int16_t later;
    } cases[] = {
        {0, -49, -4},     // 3276600 / 65536 -> 49; 1667100 / 65536 -> 25, -25 >> 3 = -4
        {127, -49, -99},  // 6527700 / 65536 -> 99
        {-128, -49, -1},  // 1638400 / 65536 -> 25, -25 >> 8 = -1
    };
    for (const auto& c : cases) {
        const std::vector<int16_t> out = RenderLikeRomsnd(DcStream94x(5, 100), 5, c.level);
        for (int n = 16; n < 240; ++n) {
            ASSERT_EQ(out[n], c.first) << c.level << " sample " << n;
        }
        for (int f = 1; f < 5; ++f) {
            for (int n = 16; n < 240; ++n) {
                ASSERT_EQ(out[f * 240 + n], c.later) << c.level << " frame " << f;
            }
        }
    }
}

TEST(EngineRenderTest, OnePassThenSilence) {
    const std::vector<int16_t> out = RenderLikeRomsnd(DcStream94x(3, 100), 6, 0);
    // Frame 3 (index 3) still fades out the last history; frames after it are exactly zero.
    for (int n = 16; n < 240; ++n) {
        EXPECT_EQ(out[3 * 240 + n], 0);
    }
    EXPECT_NE(out[3 * 240], 0);
    for (int i = 4 * 240; i < 6 * 240; ++i) {
        ASSERT_EQ(out[i], 0) << i;
    }
}

TEST(EngineRenderTest, EndlessStreamRepeatsEveryPass) {
    // Two passes of a two-frame stream whose frames differ must render the same frames twice.
    std::array<uint8_t, 16> header{};
    header.fill(0x7F);
    header[0] = 0;
    StreamWriter94x writer(header);
    Frame94x frame;
    frame.deltas[0] = 8;
    frame.coefficients[0] = {100, 0, 0, 0, 0, 0, 0};
    writer.AddFrame(frame);
    frame.deltas[0] = 0;
    frame.coefficients[0] = {-60, 0, 0, 0, 0, 0, 0};
    writer.AddFrame(frame);
    RomsndLikeEngine romsnd(writer.Stream());
    DCSDecoderNative& engine = romsnd.engine;
    engine.StartStream(0, romsnd.At(0), 0);
    engine.channels[0].passesLeft = 0;
    std::vector<int16_t> dc;
    for (int f = 0; f < 7; ++f) {
        engine.RenderFrame();
        dc.push_back(engine.outputFrame[100]);
    }
    // Frame 0 has the constructed gain; from frame 1 on the two frames alternate.
    EXPECT_EQ(dc[1], dc[3]);
    EXPECT_EQ(dc[2], dc[4]);
    EXPECT_EQ(dc[3], dc[5]);
    EXPECT_NE(dc[1], dc[2]);
    EXPECT_EQ(engine.channels[0].ownerTrack, 0);
}

#if !defined(_WIN32)

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sample stream that scripts/run.sh renders: the script writes what its comment says, and
// romsnd renders it sample for sample as the engine does in process.
TEST(SampleStreamTest, ScriptMatchesWriterAndRomsndMatchesEngine) {
    const int frames = 60;
    const std::string path =
        ::testing::TempDir() + "sample_stream_" + std::to_string(::getpid()) + ".dcs";
    ASSERT_EQ(RunShell("bash '" SOURCE_ROOT "/scripts/make-sample-stream.sh' '" + path + "' " +
                       std::to_string(frames)),
              0);
    const std::string script = ReadFile(path);

    std::array<uint8_t, 16> header{};
    header[0] = 0x00;
    header[1] = 0x20;
    header[2] = 0x7F;
    StreamWriter94x writer(header);
    const int peak = 70, attack = 20, release = frames / 4;
    for (int f = 0; f < frames; ++f) {
        Frame94x frame;
        frame.deltas[1] = f == 0 ? 8 : 0;
        int q = peak;
        if (f < attack) {
            q = peak * f / attack;
        } else if (f >= frames - release) {
            q = peak * (frames - 1 - f) / release;
        }
        frame.coefficients[1] = {q, 0, q, 0, q, 0, 0, 0};
        writer.AddFrame(frame);
    }
    const std::vector<uint8_t> expected = writer.Stream(frames, 0);
    ASSERT_EQ(script, std::string(expected.begin(), expected.end()));

    const ProcessResult r = RunProgram(ROMSND_PATH, {path, "0", std::to_string(frames), "0"});
    std::remove(path.c_str());
    ASSERT_EQ(r.exitCode, 0);
    const std::vector<int16_t> samples = RenderLikeRomsnd(expected, frames, 0);
    ASSERT_EQ(r.output.size(), samples.size() * 2);
    int peakSample = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const uint16_t bits = static_cast<uint16_t>(samples[i]);
        ASSERT_EQ(static_cast<uint8_t>(r.output[2 * i]), bits & 0xFF) << i;
        ASSERT_EQ(static_cast<uint8_t>(r.output[2 * i + 1]), bits >> 8) << i;
        peakSample = std::max(peakSample, std::abs(int{samples[i]}));
    }
    EXPECT_GT(peakSample, 1000);  // audible, not silence
}

#endif

}  // namespace
