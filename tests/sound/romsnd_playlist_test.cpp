// romsnd's track-program form on the built program: it renders what the stream form renders
// for the same stream, and any file at any offset ends with exit 0 or 3 and full-length output.
#if !defined(_WIN32)

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "native/engine/DCSDecoderNative.h"
#include "support/ProcessRunner.h"
#include "support/ProgramBuilder.h"
#include "support/RomsndLikeEngine.h"
#include "support/StreamWriter94x.h"

namespace {

// Path of the built romsnd program, taken from the ROMSND_PATH macro the build defines.
const std::string kRomsnd = ROMSND_PATH;

class RomsndPlaylistTest : public ::testing::Test {
protected:
    // Removes every file MakeFile wrote, so the inputs are deleted even when an assertion failed
    // part-way.
    void TearDown() override {
        for (const std::string& path : files_) {
            std::remove(path.c_str());
        }
    }

    std::string MakeFile(const std::vector<uint8_t>& bytes) {
        // The process id and the count of files made so far keep the names apart across concurrent
        // test processes and within one test.
        const std::string path = ::testing::TempDir() + "romsnd_playlist_" +
                                 std::to_string(::getpid()) + "_" + std::to_string(files_.size()) +
                                 ".bin";
        // The temporary stream is flushed and closed at the end of this statement, before the path
        // goes to the tool.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        files_.push_back(path);
        return path;
    }

    std::vector<std::string> files_;
};

// A small deterministic generator, so that every run checks the same files.
class Random {
public:
    explicit Random(uint32_t seed) : state_(seed) {}
    uint32_t Next() {
        // A 32-bit linear congruential step that wraps modulo 2^32; Next drops the low 8 bits,
        // whose periods are short, and returns 24-bit values.
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    uint32_t Below(uint32_t n) { return Next() % n; }

private:
    uint32_t state_;
};

// Events with plausible delays, every opcode (valid or not), channel bytes mostly 0 to 9 and
// stream addresses mostly inside the file: programs that loop, play garbage as streams, stop
// and queue, and sometimes cycle without a delay.
std::vector<uint8_t> ProgramLikeBytes(Random& random, size_t size) {
    // Zero delays are three of the seven picks, and 0xFFFF is the forever delay that WaitForever
    // writes.
    static const uint16_t kDelays[] = {0, 0, 0, 1, 2, 5, 0xFFFF};
    std::vector<uint8_t> bytes;
    // Each pass writes one 8-byte event: big-endian delay, opcode 0 to 0x14, channel 0 to 9,
    // 24-bit big-endian address below size + 64, repeat 0 to 3. For size 700 that is 88 events
    // (704 bytes); the resize then cuts the last event to 4 bytes.
    while (bytes.size() < size) {
        const uint16_t delay = kDelays[random.Below(7)];
        bytes.push_back(static_cast<uint8_t>(delay >> 8));
        bytes.push_back(static_cast<uint8_t>(delay));
        bytes.push_back(static_cast<uint8_t>(random.Below(0x15)));
        const uint32_t address = random.Below(static_cast<uint32_t>(size) + 64);
        bytes.push_back(static_cast<uint8_t>(random.Below(10)));
        bytes.push_back(static_cast<uint8_t>(address >> 16));
        bytes.push_back(static_cast<uint8_t>(address >> 8));
        bytes.push_back(static_cast<uint8_t>(address));
        bytes.push_back(static_cast<uint8_t>(random.Below(4)));
    }
    bytes.resize(size);
    return bytes;
}

TEST_F(RomsndPlaylistTest, PlayAndWaitRendersWhatTheStreamFormRenders) {
    // The program is 11 bytes (Play on channel 0 of the stream at 0x100, then wait forever); zero
    // padding to 0x100 puts the stream at offset 256, which is the offset the direct run is given.
    std::vector<uint8_t> file = ProgramBuilder().Play(0, 0, 0x100, 1).WaitForever().bytes;
    file.resize(0x100, 0);
    const std::vector<uint8_t> stream = testsupport::DenseStream94x(12);
    file.insert(file.end(), stream.begin(), stream.end());
    const std::string path = MakeFile(file);

    const ProcessResult playlist = RunProgram(kRomsnd, {"--playlist", path, "0", "20"});
    const ProcessResult direct = RunProgram(kRomsnd, {path, "256", "20", "0"});
    ASSERT_EQ(playlist.exitCode, 0);
    ASSERT_EQ(direct.exitCode, 0);
    // Each frame comes out as 480 bytes, so 20 frames must give 9600.
    ASSERT_EQ(playlist.output.size(), 20u * 480);
    EXPECT_EQ(playlist.output, direct.output);
    // Rules out both forms matching only because both are silent.
    EXPECT_NE(playlist.output, std::string(20 * 480, '\0'));
    EXPECT_TRUE(playlist.errors.empty());
}

TEST_F(RomsndPlaylistTest, ProgramThatNeverWaitsGivesFullLengthSilence) {
    // A loop whose body is one zero-delay Nop never reaches a delay; the tool must still stop
    // after 50 frames of silence and exit 0.
    const std::string path = MakeFile(ProgramBuilder().Loop(0, 0).Nop(0).LoopEnd(0).bytes);
    const ProcessResult r = RunProgram(kRomsnd, {"--playlist", path, "0", "50"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, std::string(50 * 480, '\0'));
    EXPECT_TRUE(r.errors.empty());
}

TEST_F(RomsndPlaylistTest, AnyFileAtAnyOffsetEndsWithZeroOrThreeAndFullOutput) {
    // A fixed seed, so every run checks the same four files: 3 and 5000 bytes of noise, a 700-byte
    // program-like file and 4000 bytes of 0xFF.
    Random random(20240);
    std::vector<std::vector<uint8_t>> files;
    for (size_t size : {size_t{3}, size_t{5000}}) {
        std::vector<uint8_t> noise(size);
        for (uint8_t& b : noise) {
            b = static_cast<uint8_t>(random.Next());
        }
        files.push_back(noise);
    }
    files.push_back(ProgramLikeBytes(random, 700));
    files.push_back(std::vector<uint8_t>(4000, 0xFF));
    const int frames = 25;
    for (const std::vector<uint8_t>& bytes : files) {
        const std::string path = MakeFile(bytes);
        const uint64_t size = bytes.size();
        // Offsets at the start, at the last place with 3 bytes left, one past it, far past the end
        // and at a random place. For the 3-byte file these are 0 and 1, so one case passes and one
        // fails.
        const std::vector<uint64_t> offsets = {0, size - 3, size - 2, 1ull << 40,
                                               random.Below(static_cast<uint32_t>(size))};
        for (uint64_t offset : offsets) {
            const ProcessResult r = RunProgram(
                kRomsnd, {"--playlist", path, std::to_string(offset), std::to_string(frames)});
            const std::string what =
                "size " + std::to_string(size) + " offset " + std::to_string(offset);
            EXPECT_TRUE(r.errors.empty()) << what << ": " << r.errors;
            // Fewer than 3 bytes left at the offset (including the random offset and 2^40, where
            // adding 3 cannot overflow 64 bits) must give exit 3 and no output at all.
            if (offset + 3 > size) {
                EXPECT_EQ(r.exitCode, 3) << what;
                EXPECT_TRUE(r.output.empty()) << what;
            } else {
                EXPECT_EQ(r.exitCode, 0) << what;
                EXPECT_EQ(r.output.size(), size_t{frames} * 480) << what;
            }
        }
    }
}

// The same engine set-up in-process, over many more programs than the process runs can afford.
TEST(TrackProgramSweepTest, RandomProgramsRenderEveryFrameWithoutEscapingErrors) {
    Random random(7);
    for (int n = 0; n < 200; ++n) {
        const size_t size = 16 + random.Below(3000);
        std::vector<uint8_t> image = ProgramLikeBytes(random, size);
        // Every fourth image is overwritten with plain noise, so structured and unstructured
        // programs are both swept.
        if (n % 4 == 0) {
            for (uint8_t& b : image) {
                b = static_cast<uint8_t>(random.Next());
            }
        }
        // The offset stays below size - 2, so at least 3 bytes remain; size is at least 16.
        const size_t offset = random.Below(static_cast<uint32_t>(size - 2));
        RomsndLikeEngine bench(image);
        bench.engine.StartTrackProgram(0, bench.At(offset));
        bench.Samples(30);
        const DCSDecoderNative& engine = bench.engine;
        EXPECT_TRUE(engine.runState == DCSDecoder::kRunning ||
                    engine.runState == DCSDecoder::kFailed)
            << n;
        for (const ChannelState& ch : engine.channels) {
            // No channel's loop stack may grow past 64 entries, whatever loops the program nests.
            EXPECT_LE(ch.loopStack.size(), 64u) << n;
        }
    }
}

}  // namespace

#endif
