// What the boundary promises when an opening succeeds: the whole info record, an untouched
// message buffer, no handle left behind by vnv_probe, and a cancel that outlasts the end.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/error_codes.h"
#include "support/memory_io.h"
#include "support/test_records.h"
#include "vornik_video.h"

namespace {

// Loads a whole fixture from VNV_TEST_FIXTURE_DIR; a missing file records a failure and yields an
// empty vector instead of stopping the test.
std::vector<uint8_t> read_fixture(const std::string& name) {
    std::ifstream in(std::string(VNV_TEST_FIXTURE_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(BoundarySuccess, ProbeFillsEveryFieldOfInfoAndLeavesTheMessageAlone) {
    struct Case {
        const char* name;
        int32_t has_audio;
        uint32_t stream_mask;
        int64_t duration_us;
    };
    // A clip with audio reports stream mask 3 and one without reports 1, each with its own
    // duration in microseconds.
    const Case cases[] = {{"h264_aac_2s.mp4", 1, 3, 2000000},
                          {"h264_faststart_1s.mp4", 0, 1, 1000000}};
    for (const Case& c : cases) {
        MemoryFile file(read_fixture(c.name));
        const vnv_io io = file.io();
        const vnv_bounds bounds = valid_bounds();
        vnv_info info;
        // The 0xCD fill means that any field the probe skips keeps the pattern and fails its
        // check.
        std::memset(&info, 0xCD, sizeof info);
        info.size = sizeof info;
        char message[64] = "untouched";
        ASSERT_EQ(vnv_probe(&io, &bounds, &info, message, sizeof message), 0) << message;
        EXPECT_STREQ(message, "untouched") << c.name;
        EXPECT_EQ(info.size, 56u) << c.name;
        EXPECT_EQ(info.width, 64) << c.name;
        EXPECT_EQ(info.height, 48) << c.name;
        // The cross-multiplication accepts any fraction equal to 25, so both 25/1 and 50/2 pass.
        EXPECT_EQ(static_cast<int64_t>(info.fps_num) * 1, static_cast<int64_t>(info.fps_den) * 25)
            << c.name;
        EXPECT_EQ(info.has_audio, c.has_audio) << c.name;
        EXPECT_EQ(info.stream_mask, c.stream_mask) << c.name;
        EXPECT_EQ(info.always_one, 1) << c.name;
        EXPECT_EQ(info.duration_us, c.duration_us) << c.name;
        EXPECT_GE(info.start_us, 0) << c.name;
        EXPECT_LT(info.start_us, 1000000) << c.name;
        if (c.has_audio == 0) {
            EXPECT_EQ(info.audio_start_us, info.start_us) << c.name;
        } else {
            EXPECT_LT(info.audio_start_us, 1000000) << c.name;
        }
        // The probe's handle is gone: the leak checker of the sanitizer build would say so.
    }
}

TEST(BoundarySuccess, OpenLeavesTheMessageAloneAndCancelOutlastsTheEnd) {
    MemoryFile file(read_fixture("h264_faststart_1s.mp4"));
    const vnv_io io = file.io();
    const vnv_bounds bounds = valid_bounds();
    char message[64] = "untouched";
    vnv_decoder* handle = nullptr;
    ASSERT_EQ(vnv_open(&io, &bounds, &handle, message, sizeof message), 0) << message;
    ASSERT_NE(handle, nullptr);
    EXPECT_STREQ(message, "untouched");

    vnv_frame frame{};
    frame.size = sizeof frame;
    int32_t result = 0;
    int units = 0;
    // The 1000 cap ends the loop even if vnv_next never returns 0 or an error.
    while ((result = vnv_next(handle, &frame)) > 0 && units < 1000) {
        ++units;
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(units, 25);  // one second at 25 pictures a second, no audio
    // Once the end has been reached, further calls keep returning 0.
    EXPECT_EQ(vnv_next(handle, &frame), 0);
    vnv_cancel(handle);
    // After a cancel, the end result is replaced by kExit, and that stays so on every later call.
    EXPECT_EQ(vnv_next(handle, &frame), kExit);
    EXPECT_EQ(vnv_next(handle, &frame), kExit);
    vnv_close(handle);
}

}  // namespace
