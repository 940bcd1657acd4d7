/*
 * Loads the fixtures generated into VNV_CLIP_DIR and the reference hash lists that go with them,
 * and drives the decoder API over an in-memory file. decode_clip opens a handle, takes the stream
 * description from a separate vnv_probe over its own MemoryFile, then calls vnv_next until it
 * returns 0 or an error and files each frame as a picture or an audio block. open_message only
 * opens and closes a handle to read back the error text.
 */
#include "support/clips.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "support/memory_io.h"
#include "support/test_records.h"
#include "vornik_video.h"

extern "C" {
#include <libavutil/md5.h>
}

namespace {

// VNV_CLIP_DIR comes from the build as a string literal naming the fixture directory.
std::string clip_path(const std::string& file_name) {
    return std::string(VNV_CLIP_DIR) + "/" + file_name;
}

// A missing file returns an empty vector either way; required only decides whether that also
// records a non-fatal test failure.
std::vector<uint8_t> read_file(const std::string& path, bool required) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (required) {
            ADD_FAILURE() << "missing fixture " << path;
        }
        return {};
    }
    // istreambuf_iterator copies every byte unformatted, so whitespace and zero bytes survive.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

std::vector<uint8_t> clip_bytes(const std::string& file_name) {
    return read_file(clip_path(file_name), true);
}

std::vector<std::string> reference_picture_md5s(const std::string& name) {
    std::ifstream in(clip_path(name + ".rgba.md5"));
    // A missing reference is a non-fatal failure: the loop then reads nothing and returns an empty
    // list.
    EXPECT_TRUE(in) << "missing reference for " << name;
    std::vector<std::string> md5s;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // "stream, dts, pts, duration, size, hash": the hash is the last field.
        const size_t comma = line.rfind(',');
        std::istringstream field(line.substr(comma + 1));
        std::string hash;
        // Extraction skips the space after the comma and drops a trailing carriage return or other
        // whitespace.
        field >> hash;
        md5s.push_back(hash);
    }
    return md5s;
}

std::vector<uint8_t> reference_audio(const std::string& name) {
    // Not required: clips without audio have no .pcm file, and the empty result stands for that.
    return read_file(clip_path(name + ".pcm"), false);
}

std::string md5_hex(const uint8_t* data, size_t size) {
    uint8_t digest[16];
    av_md5_sum(digest, data, size);
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    // Two lower-case hex digits per digest byte, high nibble first (0xa5 gives "a5"), 32
    // characters in all.
    for (uint8_t byte : digest) {
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
    }
    return text;
}

DecodeRun decode_clip(const std::vector<uint8_t>& bytes, int32_t threads) {
    DecodeRun run;
    MemoryFile file(bytes);
    const vnv_io io = file.io();
    vnv_bounds bounds = valid_bounds();
    bounds.threads = threads;
    char message[128] = "";
    vnv_decoder* handle = nullptr;
    run.open_result = vnv_open(&io, &bounds, &handle, message, sizeof message);
    run.message = message;
    // On a failed open, only open_result and message are filled; the message buffer starts empty
    // so it stays "" if nothing was written.
    if (run.open_result != 0) {
        return run;
    }
    // What the opening learned, as vnv_probe hands it out.
    MemoryFile probe_file(bytes);
    const vnv_io probe_io = probe_file.io();
    // The record's size field is set to the struct size before the call, as io.size and frame.size
    // are.
    run.info.size = sizeof(vnv_info);
    EXPECT_EQ(vnv_probe(&probe_io, &bounds, &run.info, nullptr, 0), 0);

    vnv_frame frame{};
    frame.size = sizeof(vnv_frame);
    for (;;) {
        const int32_t result = vnv_next(handle, &frame);
        // Positive results are frame kinds; 0 or a negative error ends the run and is kept in
        // last_result.
        if (result <= 0) {
            run.last_result = result;
            break;
        }
        run.kinds.push_back(result);
        // Pictures are hashed and audio samples copied right away, before the next vnv_next call
        // fills the same frame record.
        if (result == VNV_KIND_VIDEO) {
            run.pictures.push_back({frame.pts_us, frame.duration_us, frame.width, frame.height,
                                    md5_hex(frame.data, frame.bytes)});
        } else {
            run.blocks.push_back({frame.pts_us, frame.duration_us, frame.bytes});
            run.audio.insert(run.audio.end(), frame.data, frame.data + frame.bytes);
        }
    }
    vnv_close(handle);
    return run;
}

std::string open_message(const std::vector<uint8_t>& bytes, const vnv_bounds& bounds) {
    MemoryFile file(bytes);
    const vnv_io io = file.io();
    char message[128] = "";
    vnv_decoder* handle = nullptr;
    const int32_t result = vnv_open(&io, &bounds, &handle, message, sizeof message);
    vnv_close(handle);
    // On success the message is ignored and "" returned, whatever the buffer holds.
    if (result == 0) {
        return "";
    }
    return message;
}
