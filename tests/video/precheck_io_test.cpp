// The pre-check over a misbehaving caller I/O, its stop test, and real files from the ffmpeg
// tool (see fixtures/make_fixtures.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "decoder_handle.h"
#include "mp4_precheck.h"
#include "support/memory_io.h"
#include "support/mp4_builder.h"
#include "support/precheck_runner.h"
#include "support/test_handle.h"
#include "support/test_records.h"

using vornik::video::check_mp4_headers;
using vornik::video::mp4_walk;
using vornik::video::read_exact_at;

namespace {

using mp4::Bytes;

constexpr int kOk = 0;
constexpr int kInvalidData = -1094995529;

Bytes small_movie() {
    return mp4::movie(1000, {mp4::trak("vide", 1000, 3000, mp4::elst(0, {{2000, 0}}))});
}

std::vector<uint8_t> read_fixture(const std::string& name) {
    std::ifstream in(std::string(VNV_TEST_FIXTURE_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(PrecheckIo, ShortReadsAreAskedAgainUntilComplete) {
    for (int32_t chunk : {1, 3, 7}) {
        MemoryFile file(small_movie());
        file.max_read_bytes = chunk;
        const PrecheckRun run = run_precheck(file);
        EXPECT_EQ(run.result, kOk) << "chunk " << chunk;
        EXPECT_EQ(run.header_duration_us, 2000000) << "chunk " << chunk;
    }
}

TEST(PrecheckIo, MisbehavingCallbacksFailTheWalk) {
    const Bytes movie = small_movie();
    struct Case {
        const char* name;
        void (*set)(MemoryFile&);
    };
    const Case cases[] = {
        {"seek lands one byte further", [](MemoryFile& f) { f.seek_skew = 1; }},
        {"seek lands elsewhere from the moov on",
         [](MemoryFile& f) {
             f.seek_skew_from = 20;
             f.seek_skew = -4;
         }},
        {"first read fails", [](MemoryFile& f) { f.fail_read_after = 0; }},
        {"a later read fails", [](MemoryFile& f) { f.fail_read_after = 5; }},
        {"read reports more than asked", [](MemoryFile& f) { f.read_overshoot = 1; }},
    };
    for (const Case& c : cases) {
        MemoryFile file(movie);
        c.set(file);
        EXPECT_EQ(run_precheck(file).result, kInvalidData) << c.name;
    }
}

TEST(PrecheckIo, ReportedSizeBoundsTheWalk) {
    const Bytes movie = small_movie();
    {
        // Claimed larger than the data: the header read past the data gets 0 bytes.
        MemoryFile file(movie);
        EXPECT_EQ(run_precheck(file, static_cast<int64_t>(movie.size()) + 8).result, kInvalidData);
    }
    {
        // Claimed smaller: the last box no longer fits.
        MemoryFile file(movie);
        EXPECT_EQ(run_precheck(file, static_cast<int64_t>(movie.size()) - 8).result, kInvalidData);
    }
    {
        // Claimed 256 MiB + 1 with a last box of size 0: only headers are read, so the walk
        // passes without a file of that size (the opening's size test is what refuses it).
        const Bytes open_ended = mp4::concat({movie, mp4::box_to_end("mdat")});
        MemoryFile file(open_ended);
        EXPECT_EQ(run_precheck(file, 268435457).result, kOk);
        EXPECT_LT(file.read_calls, 64);
    }
}

TEST(PrecheckIo, FilePositionIsBackAtTheStartAfterwards) {
    MemoryFile file(small_movie());
    ASSERT_EQ(run_precheck(file).result, kOk);
    EXPECT_EQ(file.position(), 0);
}

TEST(PrecheckIo, ExactReadStaysInsideTheFile) {
    MemoryFile file(small_movie());
    vnv_decoder* decoder = make_handle(file.io());
    ASSERT_NE(decoder, nullptr);
    mp4_walk walk{};
    walk.decoder = decoder;
    walk.file_size = 16;
    uint8_t buffer[16];
    EXPECT_EQ(read_exact_at(walk, 0, buffer, 16), 0);
    EXPECT_EQ(read_exact_at(walk, 8, buffer, 8), 0);
    EXPECT_EQ(read_exact_at(walk, 16, buffer, 0), 0);
    const int32_t reads_before = file.read_calls;
    EXPECT_EQ(read_exact_at(walk, 9, buffer, 8), -1);
    EXPECT_EQ(read_exact_at(walk, 17, buffer, 0), -1);
    EXPECT_EQ(read_exact_at(walk, ~0ull, buffer, 1), -1);
    EXPECT_EQ(file.read_calls, reads_before);  // refused before asking the caller
    vnv_close(decoder);
}

TEST(PrecheckIo, StopTestEndsTheWalk) {
    {
        MemoryFile file(small_movie());
        vnv_decoder* decoder = make_handle(file.io());
        ASSERT_NE(decoder, nullptr);
        vnv_cancel(decoder);
        EXPECT_EQ(check_mp4_headers(decoder, file.data().size()), kInvalidData);
        EXPECT_EQ(file.read_calls, 0);
        vnv_close(decoder);
    }
    {
        MemoryFile file(small_movie());
        vnv_decoder* decoder = make_handle(file.io());
        ASSERT_NE(decoder, nullptr);
        decoder->deadline_us = 1;  // long past on the monotonic clock
        EXPECT_EQ(check_mp4_headers(decoder, file.data().size()), kInvalidData);
        EXPECT_EQ(file.read_calls, 0);
        vnv_close(decoder);
    }
}

TEST(PrecheckFixtures, FilesFromTheFfmpegToolPass) {
    struct Case {
        const char* name;
        int64_t duration_us;
    };
    // Both carry an edit list for the video track with a 2000 ms (resp. 1000 ms) segment.
    const Case cases[] = {{"h264_aac_2s.mp4", 2000000}, {"h264_faststart_1s.mp4", 1000000}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = read_fixture(c.name);
        ASSERT_FALSE(bytes.empty()) << c.name;
        const PrecheckRun run = run_precheck(bytes);
        EXPECT_EQ(run.result, kOk) << c.name;
        EXPECT_EQ(run.header_duration_us, c.duration_us) << c.name;
    }
}

TEST(PrecheckFixtures, CutFilesFail) {
    // A real file cut short fails wherever the cut falls, except exactly between two top-level
    // boxes (then the boxes before the cut still tile the shorter file).
    const std::vector<uint8_t> bytes = read_fixture("h264_faststart_1s.mp4");
    ASSERT_GT(bytes.size(), 8u);
    std::vector<size_t> top_level_ends;
    for (size_t p = 0; p + 8 <= bytes.size();) {
        const size_t size = (size_t{bytes[p]} << 24) | (size_t{bytes[p + 1]} << 16) |
                            (size_t{bytes[p + 2]} << 8) | bytes[p + 3];
        ASSERT_GE(size, 8u);
        p += size;
        top_level_ends.push_back(p);
    }
    for (size_t cut = 1; cut < bytes.size(); cut += 7) {
        if (std::find(top_level_ends.begin(), top_level_ends.end(), cut) != top_level_ends.end()) {
            continue;
        }
        const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        EXPECT_EQ(run_precheck(part).result, kInvalidData) << "cut at " << cut;
    }
}

}  // namespace
