// The opening over FFmpeg through the public interface: each message from the clip or the
// bounds that cause it, what a valid clip reports and the preparation deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/clips.h"
#include "support/error_codes.h"
#include "support/memory_io.h"
#include "support/mp4_edit.h"
#include "support/test_records.h"
#include "vornik_video.h"

namespace {

const char kBadHeaders[] = "Invalid MP4 duration/edit headers";
const char kDemuxerFailed[] = "Invalid MP4 or preparation timed out";
const char kNeedH264[] = "MP4 requires one SDR H.264 video track";
const char kBadAudio[] = "Audio must be mono/stereo AAC-LC";
const char kUnsupportedTrack[] = "Unsupported MP4 track";
const char kNoVideo[] = "MP4 has no video";
const char kVideoLimits[] = "Video exceeds 1080p60 or is HDR";
const char kUnverified[] = "Unverified picture duration, unsupported pixels or preparation timeout";
const char kAudioSetup[] = "AAC/resampler initialization failed";

struct RefusedClip {
    const char* file;
    const char* message;
};

const RefusedClip kRefusedClips[] = {
    {"audio_only.mp4", kBadHeaders},            // no video track in the headers
    {"two_video.mp4", kBadHeaders},             // two of them
    {"mpeg4.mp4", kNeedH264},                   // video that is not H.264
    {"subtitle_first.mp4", kUnsupportedTrack},  // a subtitle track before a valid video track
    {"six_channels.mp4", kBadAudio},            // AAC-LC, but 5.1
    {"aac_main.mp4", kBadAudio},                // AAC Main
    {"two_audio.mp4", kBadAudio},               // a second audio track (before a valid video)
    {"pq.mp4", kVideoLimits},                   // PQ transfer in the 'colr' box
    {"hlg.mp4", kVideoLimits},                  // HLG transfer in the 'colr' box
    {"bt2020.mp4", kVideoLimits},               // BT.2020 colours in the 'colr' box
    {"pq_stream_only.mp4", kUnverified},        // PQ only in the stream: the first picture shows it
    {"ten_bit.mp4", kUnverified},               // 10-bit pictures
    {"yuv444.mp4", kUnverified},                // 4:4:4 pictures
    {"short.mp4", kUnverified},                 // a video span below one second
};

TEST(OpenValidation, EachRefusedClipGetsTheMessageOfItsCause) {
    for (const RefusedClip& clip : kRefusedClips) {
        EXPECT_EQ(open_message(clip_bytes(clip.file), valid_bounds()), clip.message) << clip.file;
    }
}

TEST(OpenValidation, BoundsBelowTheClipRefuseIt) {
    struct Case {
        const char* file;
        void (*tighten)(vnv_bounds&);
        const char* message;
    };
    const Case cases[] = {
        {"hd1080.mp4", [](vnv_bounds& b) { b.max_width = 1280; }, kVideoLimits},
        {"hd1080.mp4", [](vnv_bounds& b) { b.max_height = 1079; }, kVideoLimits},
        {"fps60.mp4", [](vnv_bounds& b) { b.max_fps = 59; }, kVideoLimits},
        // 1.2 s of video against a one-second limit fails the timing scan.
        {"stereo.mp4", [](vnv_bounds& b) { b.max_duration_us = 1000000; }, kUnverified},
        // The edges themselves pass.
        {"hd1080.mp4", [](vnv_bounds& b) { b.max_width = 1920; }, ""},
        {"fps5994.mp4", [](vnv_bounds& b) { b.max_fps = 60; }, ""},
        {"stereo.mp4", [](vnv_bounds& b) { b.max_duration_us = 1200000; }, ""},
    };
    for (const Case& c : cases) {
        vnv_bounds bounds = valid_bounds();
        c.tighten(bounds);
        EXPECT_EQ(open_message(clip_bytes(c.file), bounds), c.message) << c.file;
    }
}

// A file whose first 'moov' holds only audio and whose second holds the video track: the
// header walk sees one video track, the demuxer reads the first movie only.
TEST(OpenValidation, NoVideoStreamForTheDemuxer) {
    std::vector<uint8_t> file = clip_bytes("audio_only.mp4");
    const std::vector<uint8_t> video = clip_bytes("video_only.mp4");
    const std::vector<uint8_t> video_moov = mp4edit::extract(video, mp4edit::find(video, "moov"));
    file.insert(file.end(), video_moov.begin(), video_moov.end());
    EXPECT_EQ(open_message(file, valid_bounds()), kNoVideo);
}

// A movie header and a video 'trak' with no 'moov' around them passes the header walk, which counts
// tracks at any depth, but the demuxer finds no movie. Closing after the failed demuxer open must
// free the caller-side I/O context exactly once (the sanitizer build checks that).
TEST(OpenValidation, DemuxerThatCannotOpenTheFile) {
    const std::vector<uint8_t> video = clip_bytes("video_only.mp4");
    std::vector<uint8_t> file = mp4edit::extract(video, mp4edit::find(video, "ftyp"));
    for (const char* path : {"moov/mvhd", "moov/trak"}) {
        const std::vector<uint8_t> box = mp4edit::extract(video, mp4edit::find(video, path));
        file.insert(file.end(), box.begin(), box.end());
    }
    EXPECT_EQ(open_message(file, valid_bounds()), kDemuxerFailed);
}

// A reserved sampling-frequency index (13) in the AudioSpecificConfig: the stream rules, which
// look at the object type only, accept the track, but the decoder refuses to open.
TEST(OpenValidation, AudioDecoderThatCannotBeSetUp) {
    std::vector<uint8_t> file = clip_bytes("stereo.mp4");
    const mp4edit::Box esds = mp4edit::find(file, "moov/trak#1/mdia/minf/stbl/stsd/mp4a/esds");
    // The decoder-specific info (tag 5, its length in 7-bit groups) holds the
    // AudioSpecificConfig.
    size_t config = 0;
    for (size_t i = esds.payload; i + 6 < esds.offset + esds.size && config == 0; ++i) {
        if (file[i] == 0x05) {
            size_t length_end = i + 1;
            while (file[length_end] & 0x80) {
                ++length_end;
            }
            if (file[length_end] >= 2) {
                config = length_end + 1;
            }
        }
    }
    ASSERT_NE(config, 0u);
    // Five bits object type, then four bits frequency index across the first two bytes.
    file[config] = static_cast<uint8_t>((file[config] & 0xF8) | 0x06);
    file[config + 1] = static_cast<uint8_t>(file[config + 1] | 0x80);
    EXPECT_EQ(open_message(file, valid_bounds()), kAudioSetup);
}

// The headers' duration (the video edit, in the movie timescale of 1/1000 s) may differ from
// the measured one-second span by 100 ms, not more.
TEST(OpenValidation, HeaderDurationMustAgreeWithTheMeasuredSpan) {
    const std::vector<uint8_t> original = clip_bytes("video_only.mp4");
    const mp4edit::Box mvhd = mp4edit::find(original, "moov/mvhd");
    ASSERT_EQ(mp4edit::be32(original, mvhd.payload + 12), 1000u);  // movie timescale
    const mp4edit::Box elst = mp4edit::find(original, "moov/trak/edts/elst");
    const size_t segment = elst.payload + 8;  // first entry, version 0
    ASSERT_EQ(mp4edit::be32(original, segment), 1000u);
    for (uint32_t edit_ms : {900u, 1100u, 899u, 1101u}) {
        std::vector<uint8_t> file = original;
        mp4edit::set_be32(file, segment, edit_ms);
        const bool agrees = edit_ms >= 900 && edit_ms <= 1100;
        EXPECT_EQ(open_message(file, valid_bounds()), agrees ? "" : kUnverified) << edit_ms;
    }
}

TEST(OpenValidation, ProbeReportsTheClip) {
    struct Case {
        const char* file;
        int32_t width, height, fps_num, fps_den, has_audio;
        int64_t duration_us, start_us, audio_start_us;
    };
    const Case cases[] = {
        {"stereo.mp4", 320, 240, 25, 1, 1, 1200000, 0, 0},
        {"video_only.mp4", 160, 90, 25, 1, 0, 1000000, 0, 0},
        {"fps5994.mp4", 160, 90, 60000, 1001, 0, 1001000, 0, 0},
        {"audio_early.mp4", 160, 90, 25, 1, 1, 1000000, 500000, 0},
        {"hd1080.mp4", 1920, 1080, 5, 1, 0, 1000000, 0, 0},
    };
    for (const Case& c : cases) {
        MemoryFile file(clip_bytes(c.file));
        const vnv_io io = file.io();
        const vnv_bounds bounds = valid_bounds();
        vnv_info info;
        std::memset(&info, 0xAB, sizeof info);
        info.size = sizeof(vnv_info);
        ASSERT_EQ(vnv_probe(&io, &bounds, &info, nullptr, 0), 0) << c.file;
        EXPECT_EQ(info.size, 56u);
        EXPECT_EQ(info.width, c.width) << c.file;
        EXPECT_EQ(info.height, c.height) << c.file;
        EXPECT_EQ(info.fps_num, c.fps_num) << c.file;
        EXPECT_EQ(info.fps_den, c.fps_den) << c.file;
        EXPECT_EQ(info.has_audio, c.has_audio) << c.file;
        EXPECT_EQ(info.stream_mask, c.has_audio ? 3u : 1u) << c.file;
        EXPECT_EQ(info.always_one, 1);
        EXPECT_EQ(info.duration_us, c.duration_us) << c.file;
        EXPECT_EQ(info.start_us, c.start_us) << c.file;
        EXPECT_EQ(info.audio_start_us, c.audio_start_us) << c.file;
    }
}

// Three pictures over a second, with B-frames: the decoder holds them back until it is drained
// (with frame threads even longer), so the first-picture check must drain it at the end.
TEST(OpenValidation, OpensAClipShorterThanTheDecoderDelay) {
    for (int32_t threads : {1, 2}) {
        const DecodeRun run = decode_clip(clip_bytes("three_frames.mp4"), threads);
        ASSERT_EQ(run.open_result, 0) << run.message << " with " << threads << " threads";
        EXPECT_EQ(run.pictures.size(), 3u);
    }
}

// Reads that dawdle once the demuxer starts on the samples: the deadline stops the step that
// is running, which reports its own message.
struct SlowFile {
    explicit SlowFile(std::vector<uint8_t> bytes) : file(std::move(bytes)) {}
    vnv_io io() {
        vnv_io io = file.io();
        io.user = this;
        io.read = [](void* user, uint8_t* buffer, int32_t size) -> int32_t {
            auto* self = static_cast<SlowFile*>(user);
            const int64_t at = self->file.position();
            if (at >= self->slow_from && at < self->slow_to) {
                std::this_thread::sleep_for(self->delay);
            }
            return self->inner.read(self->inner.user, buffer, size);
        };
        io.seek = [](void* user, int64_t offset, int32_t whence) -> int64_t {
            auto* self = static_cast<SlowFile*>(user);
            return self->inner.seek(self->inner.user, offset, whence);
        };
        inner = file.io();
        return io;
    }
    MemoryFile file;
    vnv_io inner{};
    int64_t slow_from = 0;
    int64_t slow_to = INT64_MAX;
    std::chrono::milliseconds delay{0};
};

TEST(OpenValidation, PreparationDeadlineStopsTheStepThatIsRunning) {
    // Its samples span more than the I/O buffer, so the demuxer seeks over them while opening.
    const std::vector<uint8_t> bytes = clip_bytes("hd1080.mp4");
    const mp4edit::Box mdat = mp4edit::find(bytes, "mdat");
    struct Case {
        int64_t slow_from;
        int64_t slow_to;
        const char* message;
    };
    const Case cases[] = {
        {0, INT64_MAX, kBadHeaders},  // every read is slow: the header walk runs out of time
        // Only the samples are slow: the timing scan runs out of time.
        {static_cast<int64_t>(mdat.payload), static_cast<int64_t>(mdat.offset + mdat.size),
         kUnverified},
    };
    for (const Case& c : cases) {
        SlowFile slow(bytes);
        slow.slow_from = c.slow_from;
        slow.slow_to = c.slow_to;
        // Small reads, so that the demuxer skips the samples while it opens the file and
        // reads them only in the scan.
        slow.file.max_read_bytes = 512;
        slow.delay = std::chrono::milliseconds(60);
        const vnv_io io = slow.io();
        vnv_bounds bounds = valid_bounds();
        bounds.preparation_timeout_ms = 100;
        char message[128] = "";
        vnv_decoder* handle = nullptr;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(vnv_open(&io, &bounds, &handle, message, sizeof message), kInvalidData);
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_EQ(handle, nullptr);
        EXPECT_STREQ(message, c.message);
        EXPECT_LT(took, std::chrono::seconds(2));
    }
}

}  // namespace
