// The clips that the fixture script makes at build time, the ffmpeg tool's reference
// conversions of them, and a decoder run that collects everything vnv_next hands out.
#ifndef VORNIK_TESTS_VIDEO_CLIPS_H
#define VORNIK_TESTS_VIDEO_CLIPS_H

#include <cstdint>
#include <string>
#include <vector>

#include "vornik_video.h"

// The bytes of a generated clip, e.g. clip_bytes("stereo.mp4"); fails the test when missing.
std::vector<uint8_t> clip_bytes(const std::string& file_name);

// One MD5 (lower-case hex) per picture of the tool's RGBA conversion of NAME.mp4, in order.
std::vector<std::string> reference_picture_md5s(const std::string& name);

// The tool's 31,250 Hz s16 stereo conversion of NAME.mp4's audio; empty without audio.
std::vector<uint8_t> reference_audio(const std::string& name);

std::string md5_hex(const uint8_t* data, size_t size);

struct DecodedPicture {
    int64_t pts_us;
    int64_t duration_us;
    int32_t width;
    int32_t height;
    std::string md5;
};

struct DecodedAudioBlock {
    int64_t pts_us;
    int64_t duration_us;
    uint32_t bytes;
};

// Everything one handle delivered until vnv_next returned 0 or an error.
struct DecodeRun {
    int32_t open_result = 0;
    std::string message;
    vnv_info info{};
    std::vector<DecodedPicture> pictures;
    std::vector<DecodedAudioBlock> blocks;
    std::vector<uint8_t> audio;  // all blocks' samples, in order
    std::vector<int32_t> kinds;  // the result of every successful vnv_next call, in order
    int32_t last_result = 0;     // 0 at a clean end
};

// Opens the bytes from memory with the given thread count and decodes them to the end.
DecodeRun decode_clip(const std::vector<uint8_t>& bytes, int32_t threads = 1);

// What vnv_open says about the bytes (its message; "" on success, the handle closed again).
std::string open_message(const std::vector<uint8_t>& bytes, const vnv_bounds& bounds);

#endif  // VORNIK_TESTS_VIDEO_CLIPS_H
