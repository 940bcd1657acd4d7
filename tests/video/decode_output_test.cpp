// The decoder's pictures and audio against the ffmpeg tool's own conversion of the same clips,
// and the timing of what vnv_next hands out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/clips.h"

namespace {

constexpr int32_t kOutputSampleUs = 32;

struct ClipCase {
    const char* name;
    int32_t width;
    int32_t height;
    bool has_audio;
};

// Odd widths, both colour matrices and ranges, mono, 8 and 96 kHz, 1080p and high rates.
const ClipCase kClips[] = {
    {"stereo", 320, 240, true},     {"mono", 320, 240, true},
    {"audio_8k", 176, 144, true},   {"audio_96k", 176, 144, true},
    {"bt709", 320, 180, false},     {"full_range", 320, 180, false},
    {"w854", 854, 480, false},      {"w322", 322, 182, true},
    {"hd1080", 1920, 1080, false},  {"fps60", 160, 90, false},
    {"fps5994", 160, 90, false},    {"three_frames", 160, 90, false},
    {"video_only", 160, 90, false}, {"audio_early", 160, 90, true},
};

class DecodeOutput : public ::testing::TestWithParam<ClipCase> {};

TEST_P(DecodeOutput, EqualsTheToolsConversionByteForByte) {
    const ClipCase& clip = GetParam();
    const DecodeRun run = decode_clip(clip_bytes(std::string(clip.name) + ".mp4"));
    ASSERT_EQ(run.open_result, 0) << run.message;
    EXPECT_EQ(run.last_result, 0);
    EXPECT_EQ(run.info.width, clip.width);
    EXPECT_EQ(run.info.height, clip.height);
    EXPECT_EQ(run.info.has_audio, clip.has_audio ? 1 : 0);

    const std::vector<std::string> expected = reference_picture_md5s(clip.name);
    ASSERT_EQ(run.pictures.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(run.pictures[i].md5, expected[i]) << "picture " << i;
        EXPECT_EQ(run.pictures[i].width, clip.width);
        EXPECT_EQ(run.pictures[i].height, clip.height);
    }

    const std::vector<uint8_t> tool_audio = reference_audio(clip.name);
    ASSERT_EQ(tool_audio.empty(), !clip.has_audio);
    // Where audio starts before the video, the seek back to the video's start also moves the
    // audio there, so its resampler starts on another sample than the tool's whole-track run;
    // that clip's audio is checked for its timing below instead.
    if (std::string(clip.name) != "audio_early") {
        EXPECT_TRUE(run.audio == tool_audio)
            << "decoder " << run.audio.size() << " bytes, tool " << tool_audio.size();
    }
}

TEST_P(DecodeOutput, TimesAreContiguousAndWithinTheVideo) {
    const ClipCase& clip = GetParam();
    const DecodeRun run = decode_clip(clip_bytes(std::string(clip.name) + ".mp4"));
    ASSERT_EQ(run.open_result, 0) << run.message;
    ASSERT_FALSE(run.pictures.empty());
    EXPECT_EQ(run.pictures.front().pts_us, 0);
    int64_t previous = 0;
    for (const DecodedPicture& picture : run.pictures) {
        EXPECT_GE(picture.pts_us, previous);
        EXPECT_LT(picture.pts_us, run.info.duration_us);
        EXPECT_GT(picture.duration_us, 0);
        previous = picture.pts_us;
    }
    for (size_t i = 0; i < run.blocks.size(); ++i) {
        const DecodedAudioBlock& block = run.blocks[i];
        EXPECT_GT(block.bytes, 0u);
        EXPECT_LE(block.bytes, 7812u * 4);
        EXPECT_EQ(block.duration_us, block.bytes / 4 * kOutputSampleUs);
        if (i > 0) {
            const DecodedAudioBlock& before = run.blocks[i - 1];
            EXPECT_EQ(block.pts_us, before.pts_us + before.duration_us) << "block " << i;
        }
    }
    if (!run.blocks.empty()) {
        EXPECT_GE(run.blocks.front().pts_us, 0);
        EXPECT_LT(run.blocks.front().pts_us, kOutputSampleUs);
    }
}

TEST_P(DecodeOutput, OneAndTwoThreadsGiveTheSameUnits) {
    const ClipCase& clip = GetParam();
    const std::vector<uint8_t> bytes = clip_bytes(std::string(clip.name) + ".mp4");
    const DecodeRun one = decode_clip(bytes, 1);
    const DecodeRun two = decode_clip(bytes, 2);
    ASSERT_EQ(one.open_result, 0) << one.message;
    ASSERT_EQ(two.open_result, 0) << two.message;
    // Frame threads hold pictures back by one, so only the interleaving may differ.
    ASSERT_EQ(one.pictures.size(), two.pictures.size());
    for (size_t i = 0; i < one.pictures.size(); ++i) {
        EXPECT_EQ(one.pictures[i].md5, two.pictures[i].md5);
        EXPECT_EQ(one.pictures[i].pts_us, two.pictures[i].pts_us);
        EXPECT_EQ(one.pictures[i].duration_us, two.pictures[i].duration_us);
    }
    ASSERT_EQ(one.blocks.size(), two.blocks.size());
    for (size_t i = 0; i < one.blocks.size(); ++i) {
        EXPECT_EQ(one.blocks[i].pts_us, two.blocks[i].pts_us);
        EXPECT_EQ(one.blocks[i].bytes, two.blocks[i].bytes);
    }
    EXPECT_EQ(one.audio, two.audio);
}

TEST(DecodeOutputEarlyAudio, CutsAudioBeforeTheVideoAndEndsWithTheTrack) {
    const DecodeRun run = decode_clip(clip_bytes("audio_early.mp4"));
    ASSERT_EQ(run.open_result, 0) << run.message;
    EXPECT_EQ(run.info.audio_start_us, 0);
    EXPECT_EQ(run.info.start_us, 500000);
    ASSERT_FALSE(run.blocks.empty());
    EXPECT_GE(run.blocks.front().pts_us, 0);
    EXPECT_LT(run.blocks.front().pts_us, kOutputSampleUs);
    // The 1.5 s tone ends 1.0 s after the video's start (plus the encoder's last frame).
    const DecodedAudioBlock& last = run.blocks.back();
    EXPECT_NEAR(static_cast<double>(last.pts_us + last.duration_us), 1000000.0, 30000.0);
}

INSTANTIATE_TEST_SUITE_P(Clips, DecodeOutput, ::testing::ValuesIn(kClips),
                         [](const ::testing::TestParamInfo<ClipCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
