/*
 * Tests a standalone renderer program by writing stream bytes to a temporary file, running the
 * program through the shell with its standard output sent to a second file, and reading that file
 * back as 16-bit samples. Each run's output is checked against the same rendering done in this
 * process by RenderHere, and against romsnd when ROMSND_PATH is defined. SetUp names the two files
 * per process and test, and TearDown deletes them. Every Run replaces samples, so a test copies
 * them out before its next run.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "native/engine/DCSDecoderNative.h"
#include "support/StreamWriter93.h"

using namespace testsupport;

namespace {

// Runs the test renderer on a stream file and collects its output and exit code.
class RenderTool : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and test name in the base keep parallel runs and different tests from
        // sharing files.
        base = ::testing::TempDir() + "render93_" + std::to_string(::getpid()) + "_" + info->name();
        input = base + ".bin";
        output = base + ".raw";
    }

    void TearDown() override {
        // Removing a file that was never written just fails, and that result is ignored.
        std::remove(input.c_str());
        std::remove(output.c_str());
    }

    void WriteInput(const std::vector<uint8_t>& bytes) {
        std::ofstream file(input, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    // Exit code of the program run with `arguments`; its standard output lands in `samples`.
    int Run(const std::string& program, const std::string& arguments) {
        // The program and output paths are single-quoted for the shell, but the arguments go in as
        // given, so callers quote the input path themselves.
        const std::string command = "'" + program + "' " + arguments + " > '" + output + "'";
        const int status = std::system(command.c_str());
        std::ifstream file(output, std::ios::binary);
        // The output is read whatever the exit status; a program that wrote nothing leaves bytes
        // empty, so samples ends up empty too.
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                      std::istreambuf_iterator<char>());
        samples.clear();
        // Each byte pair is one little-endian sample, so 0x34, 0x12 gives 0x1234; an odd trailing
        // byte is dropped by the i + 1 bound.
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            samples.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                                   (static_cast<uint8_t>(bytes[i + 1]) << 8)));
        }
        // A program ended by a signal reports -1 instead of an exit code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Arguments go in the order version, quoted input path, byte offset, frame count and level.
    int Render(int version, size_t offset, int frames, int level) {
        return Run(RENDER_VERSION_PROGRAM,
                   std::to_string(version) + " '" + input + "' " + std::to_string(offset) + " " +
                       std::to_string(frames) + " " + std::to_string(level));
    }

    std::string base, input, output;
    std::vector<int16_t> samples;
};

// The same rendering in this process: the engine set up as romsnd sets it up, for `version`.
std::vector<int16_t> RenderHere(int version, std::vector<uint8_t> image, size_t offset, int frames,
                                int level) {
    // The image gets 0x10000 zero bytes after the stream, and chips[0].size below covers that
    // padding as well.
    image.resize(image.size() + 0x10000, 0);
    DCSDecoder::MinHost host;
    DCSDecoderNative decoder(&host);
    decoder.SetOSVersion(version);
    decoder.masterVolume = 255;
    decoder.SoftBoot();
    decoder.chips[0].data = image.data();
    decoder.chips[0].size = image.size();
    decoder.chips[0].mask = 0x1FFFFF;
    // The stream starts `offset` bytes into the image, while the chip still maps the whole padded
    // buffer from its start.
    decoder.StartStream(0, ROMPointer{0, image.data() + offset}, level);
    std::vector<int16_t> out;
    // Each frame is 240 samples, so 8 frames take 1920 calls, the count the tool's output must
    // match.
    for (int i = 0; i < frames * 240; ++i) {
        out.push_back(decoder.GetNextSample());
    }
    return out;
}

// A file with some bytes before a stream of `frames` frames of both 1993 formats' kinds.
std::vector<uint8_t> BandFile(int frames) {
    // Each frame holds a band that stays in state 2 with count 3 and sixteen 4-bit values in -2..2
    // that shift with the frame number, then a band that moves to state 1 with sixteen 3-bit
    // values in -1..1.
    BitWriter bits;
    for (int f = 0; f < frames; ++f) {
        bits.Put(0, 1);  // stay in state 2
        bits.Put(3, 4);
        for (int j = 0; j < 16; ++j)
            bits.PutSigned((f + j) % 5 - 2, 4);
        bits.Put(0b10, 2);  // band 1: state 2 -> 1
        bits.Put(2, 4);
        for (int j = 0; j < 16; ++j)
            bits.PutSigned(j % 3 - 1, 3);
    }
    // These five filler bytes are why band files are rendered from offset 5.
    std::vector<uint8_t> file(5, 0xEE);
    const std::vector<uint8_t> stream =
        Stream93(static_cast<uint16_t>(frames), BandHeader93({0x30, 0x2A}), bits);
    file.insert(file.end(), stream.begin(), stream.end());
    return file;
}

// Each frame holds two bands of codebook indices: 3-bit indices, the first cycling through f % 8
// and the second fixed at 6, then 2-bit indices 1 and 3, each band after its own exponent change.
// There are no leading bytes, so the offset is 0.
std::vector<uint8_t> VectorFile(int frames) {
    BitWriter bits;
    for (int f = 0; f < frames; ++f) {
        PutBandCode93a(bits, 0, 3);
        PutExponentChange93a(bits, 12);
        bits.Put(static_cast<uint32_t>(f % 8), 3);
        bits.Put(6, 3);
        PutBandCode93a(bits, 0, 2);
        PutExponentChange93a(bits, 1);
        bits.Put(1, 2);
        bits.Put(3, 2);
    }
    return Stream93(static_cast<uint16_t>(frames), {VqHeader93a(0, 2)}, bits);
}

// Each case renders 8 frames of a 6-frame stream at level -20. Only the first 6 * 240 samples must
// hold sound, since the last two frames come after the stream ends.
TEST_F(RenderTool, RendersBothFormatsOfVersion10aAndTheFormatOf10b) {
    const struct {
        int version;
        std::vector<uint8_t> file;
        size_t offset;
    } cases[] = {{3, BandFile(6), 5}, {2, BandFile(6), 5}, {2, VectorFile(6), 0}};
    for (const auto& c : cases) {
        WriteInput(c.file);
        ASSERT_EQ(Render(c.version, c.offset, 8, -20), 0) << c.version;
        ASSERT_EQ(samples.size(), 8u * 240u) << c.version;
        EXPECT_EQ(samples, RenderHere(c.version, c.file, c.offset, 8, -20)) << c.version;
        const bool sound = std::any_of(samples.begin(), samples.begin() + 6 * 240,
                                       [](int16_t s) { return s != 0; });
        EXPECT_TRUE(sound) << c.version;
    }
}

TEST_F(RenderTool, VersionIndexChoosesTheFormat) {
    // The same bytes read as a 1.0b stream and as a 1.0a vector stream give different sound.
    WriteInput(VectorFile(4));
    // Version 2 reads the file as a 1.0a vector stream and version 3 as a 1.0b stream.
    ASSERT_EQ(Render(2, 0, 4, 0), 0);
    const std::vector<int16_t> vector = samples;
    ASSERT_EQ(Render(3, 0, 4, 0), 0);
    EXPECT_EQ(samples.size(), vector.size());
    EXPECT_NE(samples, vector);
}

#ifdef ROMSND_PATH
TEST_F(RenderTool, Version5MatchesRomsnd) {
    WriteInput(BandFile(6));
    ASSERT_EQ(Render(5, 5, 6, 3), 0);
    const std::vector<int16_t> rendered = samples;
    // romsnd takes no version index: its arguments are the file, offset 5, 6 frames and level 3.
    ASSERT_EQ(Run(ROMSND_PATH, "'" + input + "' 5 6 3"), 0);
    EXPECT_EQ(rendered, samples);
}
#endif

// Exit code 2 is for the wrong number of arguments. Exit code 3 is for a non-numeric version, 0 or
// 10001 frames, level 128, a negative offset or a missing file.
TEST_F(RenderTool, ArgumentsOutOfRangeAndShortFilesGiveExitCodes) {
    WriteInput(VectorFile(2));
    const std::string file = " '" + input + "' ";
    EXPECT_EQ(Run(RENDER_VERSION_PROGRAM, "2" + file + "0 1"), 2);
    EXPECT_EQ(Run(RENDER_VERSION_PROGRAM, "2" + file + "0 1 0 9"), 2);
    EXPECT_EQ(Run(RENDER_VERSION_PROGRAM, "two" + file + "0 1 0"), 3);
    EXPECT_EQ(Run(RENDER_VERSION_PROGRAM, "2" + file + "0 0 0"), 3);
    EXPECT_EQ(Run(RENDER_VERSION_PROGRAM, "2" + file + "0 10001 0"), 3);
    EXPECT_EQ(Run(RENDER_VERSION_PROGRAM, "2" + file + "0 1 128"), 3);
    EXPECT_EQ(Run(RENDER_VERSION_PROGRAM, "2" + file + "-1 1 0"), 3);
    EXPECT_EQ(Run(RENDER_VERSION_PROGRAM, "2 '" + base + ".missing' 0 1 0"), 3);
    // Samples are empty here because the failed run wrote no output.
    EXPECT_TRUE(samples.empty());

    // A vector stream needs only its one header byte; a band stream needs sixteen.
    WriteInput({0x00, 0x01, 0x81});
    EXPECT_EQ(Run(RENDER_VERSION_PROGRAM, "2" + file + "0 1 0"), 0);
    EXPECT_EQ(samples.size(), 240u);
    // The same three bytes fail as a version 3 stream, and from offset 1 as a version 2 stream.
    EXPECT_EQ(Run(RENDER_VERSION_PROGRAM, "3" + file + "0 1 0"), 3);
    EXPECT_EQ(Run(RENDER_VERSION_PROGRAM, "2" + file + "1 1 0"), 3);
}

}  // namespace
