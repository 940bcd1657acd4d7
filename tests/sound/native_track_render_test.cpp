// Track programs heard through the real 94x decoder: each program's render is compared with a
// reference engine that does the same thing by hand through StartStream.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "native/engine/DCSDecoderNative.h"
#include "support/ProgramBuilder.h"
#include "support/RomsndLikeEngine.h"
#include "support/StreamWriter94x.h"

using testsupport::DcStream94x;
using testsupport::DenseStream94x;

namespace {

// Streams are placed at this offset in every image, so programs must fit in the bytes before it
// and a program's Play can name the stream by this fixed address.
constexpr uint32_t kStream = 0x100;
// Used to turn frame numbers into sample indices when only part of a render is checked.
constexpr size_t kFrameSamples = DCSDecoderNative::kFrameSamples;

// The program at offset 0, the stream at kStream, as romsnd would see such a file.
class Bench : public RomsndLikeEngine {
public:
    Bench(const std::vector<uint8_t>& program, const std::vector<uint8_t>& stream)
        : RomsndLikeEngine(Layout(program, stream)) {}

private:
    // Builds the image: zero bytes up to kStream, the program copied over the start and cut at
    // kStream so it can never spill onto the stream, then the stream appended so it begins exactly
    // at kStream. An empty program gives 0x100 zero bytes followed by the stream.
    static std::vector<uint8_t> Layout(const std::vector<uint8_t>& program,
                                       const std::vector<uint8_t>& stream) {
        std::vector<uint8_t> image(kStream, 0);
        std::copy(program.begin(),
                  program.begin() +
                      static_cast<std::ptrdiff_t>(std::min<size_t>(program.size(), kStream)),
                  image.begin());
        image.insert(image.end(), stream.begin(), stream.end());
        return image;
    }
};

// Checks the half-open range [from, to). `to` is clamped to the size, so the default means "to the
// end", and an empty or out-of-range span counts as silent.
bool AllZero(const std::vector<int16_t>& samples, size_t from = 0, size_t to = SIZE_MAX) {
    to = std::min(to, samples.size());
    for (size_t i = from; i < to; ++i) {
        if (samples[i] != 0) {
            return false;
        }
    }
    return true;
}

// The reference: the stream started by hand at the given frames, each time for one pass.
std::vector<int16_t> Reference(const std::vector<uint8_t>& stream, int frames,
                               const std::vector<int>& startFrames, int stopFrame = -1,
                               int level = 0) {
    // An empty program leaves the image silent except for the starts made by hand below.
    Bench ref({}, stream);
    // The callback is given each frame number. A start listed at that frame restarts the stream
    // from its beginning, and at stopFrame the channel loses its frame pointer, which silences
    // channel 0 from then on.
    return ref.Samples(frames, [&](int f) {
        for (int start : startFrames) {
            if (f == start) {
                ref.engine.StartStream(0, ref.At(kStream), level);
            }
        }
        if (f == stopFrame) {
            ref.engine.channels[0].currentFrame = ROMPointer{};
        }
    });
}

TEST(TrackRenderTest, PlayThenWaitRendersWhatTheStreamRendersAtLevelZero) {
    const std::vector<uint8_t> stream = DenseStream94x(6);
    Bench bench(ProgramBuilder().Play(0, 0, kStream, 1).WaitForever().bytes, stream);
    bench.engine.StartTrackProgram(0, bench.At(0));
    const std::vector<int16_t> samples = bench.Samples(9);
    // Without this, two silent renders would compare equal and the test would pass for nothing.
    EXPECT_FALSE(AllZero(samples));
    EXPECT_EQ(samples, Reference(stream, 9, {0}));
}

TEST(TrackRenderTest, EndRightAfterPlayIsSilence) {
    Bench bench(ProgramBuilder().Play(0, 0, kStream, 0).End().bytes, DenseStream94x(6));
    bench.engine.StartTrackProgram(0, bench.At(0));
    EXPECT_TRUE(AllZero(bench.Samples(4)));
}

TEST(TrackRenderTest, LoopPlaysItsBodyExactlyCountTimes) {
    const std::vector<uint8_t> stream = DcStream94x(2, 20, 40);
    const ProgramBuilder program =
        ProgramBuilder().Loop(0, 3).Play(0, 0, kStream, 1).LoopEnd(2).WaitForever();
    Bench bench(program.bytes, stream);
    bench.engine.StartTrackProgram(0, bench.At(0));
    const std::vector<int16_t> samples = bench.Samples(10);
    // Three body passes with LoopEnd(2) give starts at frames 0, 2 and 4.
    EXPECT_EQ(samples, Reference(stream, 10, {0, 2, 4}));
    // The third pass, started at frame 4, is still heard in frame 5.
    EXPECT_FALSE(AllZero(samples, 5 * kFrameSamples, 6 * kFrameSamples));
    // Everything from frame 7 on is silent, so the body never ran a fourth time.
    EXPECT_TRUE(AllZero(samples, 7 * kFrameSamples));
}

TEST(TrackRenderTest, StopOfItsOwnChannelEndsTheProgram) {
    const std::vector<uint8_t> stream = DenseStream94x(8);
    // Without the stop taking effect at once, the second Play would restart the stream.
    const ProgramBuilder program =
        ProgramBuilder().Play(0, 0, kStream, 0).Stop(2, 0).Play(0, 0, kStream, 0).WaitForever();
    Bench bench(program.bytes, stream);
    bench.engine.StartTrackProgram(0, bench.At(0));
    const std::vector<int16_t> samples = bench.Samples(6);
    // The reference clears the frame pointer at frame 2, the frame of the Stop, and the program
    // has no position left afterwards.
    EXPECT_EQ(samples, Reference(stream, 6, {0}, 2));
    EXPECT_EQ(bench.engine.channels[0].programPosition.data, nullptr);
}

TEST(TrackRenderTest, EndlessStreamStartsEachPassAfresh) {
    const std::vector<uint8_t> stream = DenseStream94x(3, 7);
    Bench bench(ProgramBuilder().Play(0, 0, kStream, 0).WaitForever().bytes, stream);
    bench.engine.StartTrackProgram(0, bench.At(0));
    // Each pass ends after three frames and the next starts right away, so the reference restarts
    // at 0, 3, 6 and 9.
    EXPECT_EQ(bench.Samples(12), Reference(stream, 12, {0, 3, 6, 9}));
}

TEST(TrackRenderTest, LevelEventsChangeWhatIsHeard) {
    const std::vector<uint8_t> stream = DcStream94x(4, 20, 40);
    const ProgramBuilder program =
        ProgramBuilder().Play(0, 0, kStream, 1).Level(0, 0x07, 0, -64).WaitForever();
    Bench bench(program.bytes, stream);
    bench.engine.StartTrackProgram(0, bench.At(0));
    const std::vector<int16_t> samples = bench.Samples(5);
    // Matching the reference at level -64 and differing from level 0 shows the Level event is
    // applied, not just accepted.
    EXPECT_EQ(samples, Reference(stream, 5, {0}, -1, -64));
    EXPECT_NE(samples, Reference(stream, 5, {0}));
}

TEST(TrackRenderTest, PlayOnAnotherChannelOutlivesTheProgram) {
    const std::vector<uint8_t> stream = DenseStream94x(4);
    Bench bench(ProgramBuilder().Play(0, 1, kStream, 1).End().bytes, stream);
    bench.engine.StartTrackProgram(0, bench.At(0));
    const std::vector<int16_t> samples = bench.Samples(6);
    // The same stream on channel 1 sounds as it does on channel 0.
    EXPECT_EQ(samples, Reference(stream, 6, {0}));
}

}  // namespace
