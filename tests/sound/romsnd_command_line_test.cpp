// romsnd's command-line contract, checked on the built program: argument rules, exit codes,
// the exact output length and silence on standard error.
#if !defined(_WIN32)

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/ProcessRunner.h"

namespace {

// Path to the built program, supplied by the build as a preprocessor definition.
const std::string kRomsnd = ROMSND_PATH;

class RomsndTest : public ::testing::Test {
protected:
    // Each file made by MakeFile is removed here, whether the test passed or not.
    void TearDown() override {
        for (const std::string& path : files_) {
            std::remove(path.c_str());
        }
    }

    // A file of `size` bytes: a stream header whose band list is empty (silent frames).
    std::string MakeFile(size_t size, uint8_t fill = 0) {
        std::vector<char> bytes(size, static_cast<char>(fill));
        // The guard keeps files of two bytes or fewer from being written past their end.
        if (size > 2) {
            bytes[2] = 0x7F;
        }
        // The process id and the running file count keep names apart across parallel test
        // processes and within one test.
        const std::string path = ::testing::TempDir() + "romsnd_" + std::to_string(::getpid()) +
                                 "_" + std::to_string(files_.size()) + ".bin";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the program reads it.
        std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
        files_.push_back(path);
        return path;
    }

    ProcessResult Run(const std::vector<std::string>& args) { return RunProgram(kRomsnd, args); }

    std::vector<std::string> files_;
};

TEST_F(RomsndTest, WrongArgumentCountGivesTwoAndNoOutput) {
    const std::string file = MakeFile(64);
    // Only four plain arguments, or "--playlist" followed by four, are accepted. Each of these has
    // another count, and "--playlist" with three is too short as well.
    const std::vector<std::vector<std::string>> cases = {
        {}, {file}, {file, "0", "1"}, {file, "0", "1", "0", "0"}, {"--playlist", file, "0"}};
    for (const auto& args : cases) {
        const ProcessResult r = Run(args);
        EXPECT_EQ(r.exitCode, 2) << args.size();
        EXPECT_TRUE(r.output.empty());
        EXPECT_TRUE(r.errors.empty());
    }
}

TEST_F(RomsndTest, RejectedInputGivesThreeAndNoOutput) {
    const std::string file = MakeFile(64);
    // An 18-byte file is accepted below and 17 bytes are refused, so at least 18 bytes must follow
    // the offset. The 64-byte file at offset 47 hits the same limit.
    const std::string tiny = MakeFile(17);
    const std::string dir = ::testing::TempDir();
    const std::vector<std::vector<std::string>> cases = {
        {dir + "no_such_file_for_romsnd", "0", "1", "0"},
        {dir, "0", "1", "0"},  // a directory can be opened but not read
        {tiny, "0", "1", "0"},
        {file, "47", "1", "0"},  // 17 bytes after the offset
        {file, "-5", "1", "0"},  // negated modulo 2^64: huge
        {file, "18446744073709551615", "1", "0"},
        {file, "99999999999999999999999", "1", "0"},
        {file, "0", "0", "0"},
        {file, "0", "10001", "0"},
        {file, "0", "x", "0"},
        {file, "0", "4294967297", "0"},  // clamped to the 32-bit limit, not wrapped to 1
        {file, "0", "-4294967295", "0"},
        {file, "0", "1", "128"},
        {file, "0", "1", "-129"},
        {file, "0", "1", "4294967296"},
        {"--playlist", file, "62", "1"},
        {"--playlist", file, "0", "0"},
        {"--PLAYLIST", file, "0", "1"},  // not the playlist form: "--PLAYLIST" is the file
    };
    for (const auto& args : cases) {
        const ProcessResult r = Run(args);
        EXPECT_EQ(r.exitCode, 3) << testing::PrintToString(args);
        EXPECT_TRUE(r.output.empty());
        EXPECT_TRUE(r.errors.empty());
    }
}

// Output is 480 bytes per frame: 1 frame gives 480, 3 give 1440 and 10000 give 4,800,000. Frame
// counts from 1 to 10000 and levels from -128 to 127 pass. The playlist form needs only 3 bytes
// after its offset (offset 61 in 64 bytes passes, 62 fails), and its last number sets the frame
// count.
TEST_F(RomsndTest, AcceptedInputWritesExactlyTheFramesAsked) {
    const std::string file = MakeFile(64);
    const std::string exact = MakeFile(18);
    const std::string three = MakeFile(3);
    const struct {
        std::vector<std::string> args;
        size_t bytes;
    } cases[] = {
        {{exact, "0", "1", "0"}, 480},
        {{file, "46", "2", "0"}, 960},
        {{file, "0", "1", "-128"}, 480},
        {{file, "0", "1", "127"}, 480},
        {{file, "0", "1", "loud"}, 480},                   // no digits reads as 0
        {{file, " +3", " 2frames", "\t-7"}, 960},          // lenient numbers
        {{file, "-18446744073709551615", "1", "0"}, 480},  // 2^64 - 1 fits; negated it is 1
        {{file, "0", "10000", "0"}, 4800000},
        {{"--playlist", three, "0", "1"}, 480},
        {{"--playlist", file, "61", "3"}, 1440},
    };
    for (const auto& c : cases) {
        const ProcessResult r = Run(c.args);
        EXPECT_EQ(r.exitCode, 0) << testing::PrintToString(c.args);
        EXPECT_EQ(r.output.size(), c.bytes) << testing::PrintToString(c.args);
        EXPECT_TRUE(r.errors.empty());
    }
}

TEST_F(RomsndTest, SilentStreamRendersZeros) {
    const ProcessResult r = Run({MakeFile(64), "0", "3", "0"});
    ASSERT_EQ(r.exitCode, 0);
    // Three silent frames must be exactly 1440 zero bytes.
    EXPECT_EQ(r.output, std::string(1440, '\0'));
}

TEST_F(RomsndTest, FileFromAPipeReadsLikeARegularFile) {
    // A stream behind 100 KiB of other data: more than one read block when the size is unknown.
    const std::string stream = ::testing::TempDir() + "romsnd_pipe_" + std::to_string(::getpid());
    files_.push_back(stream);
    ASSERT_EQ(RunShell("bash '" SOURCE_ROOT "/scripts/make-sample-stream.sh' '" + stream + "' 40"),
              0);
    // The 100 KiB of 0x5A come first and the stream is appended after them, so offset 102400
    // points at the stream.
    const std::string file = MakeFile(100 * 1024, 0x5A);
    ASSERT_EQ(RunShell("cat '" + stream + "' >> '" + file + "'"), 0);
    const std::string offset = std::to_string(100 * 1024);
    const ProcessResult direct = Run({file, offset, "40", "0"});
    ASSERT_EQ(direct.exitCode, 0);
    // Non-silent output makes the piped comparison below meaningful.
    EXPECT_NE(direct.output, std::string(direct.output.size(), '\0'));
    const std::string piped = ::testing::TempDir() + "romsnd_piped_" + std::to_string(::getpid());
    files_.push_back(piped);
    // Read through /dev/stdin from a pipe, the file's size cannot be known in advance, so the
    // program must read in blocks until the end.
    ASSERT_EQ(RunShell("cat '" + file + "' | '" + kRomsnd + "' /dev/stdin " + offset + " 40 0 > '" +
                       piped + "'"),
              0);
    std::ifstream in(piped, std::ios::binary);
    const std::string output((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    EXPECT_EQ(output, direct.output);
}

TEST_F(RomsndTest, FailingStandardOutputGivesFour) {
    // Standard output goes to /dev/full, where every write fails.
    const ProcessResult full = RunProgram(kRomsnd, {MakeFile(64), "0", "10", "0"}, "/dev/full");
    EXPECT_EQ(full.exitCode, 4);
    EXPECT_TRUE(full.errors.empty());

    // A reader that goes away early: exit 4, not death by SIGPIPE.
    const std::string line = "'" + kRomsnd + "' '" + MakeFile(64) +
                             "' 0 10000 0 | head -c 10 >/dev/null; exit ${PIPESTATUS[0]}";
    // head exits after 10 bytes, long before 10000 frames are written, so romsnd writes into a
    // closed pipe. PIPESTATUS[0], a bash variable, reports romsnd's status rather than head's.
    EXPECT_EQ(RunShell(line), 4);
}

}  // namespace

#endif
