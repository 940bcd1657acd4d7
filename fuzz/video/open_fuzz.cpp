// Opens arbitrary bytes (mutations of small valid clips) with vnv_open and decodes them to the
// end with vnv_next. The first byte shapes the caller's I/O (short reads) and picks the thread
// count, the rest is the file; the corpus layout is the pre-check target's.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vornik_video.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

struct FuzzFile {
    const uint8_t* data;
    int64_t size;
    int64_t position;
    int32_t max_read;
};

int32_t fuzz_read(void* user, uint8_t* buffer, int32_t size) {
    auto* file = static_cast<FuzzFile*>(user);
    const int64_t left = std::max<int64_t>(0, file->size - file->position);
    const int64_t count = std::min<int64_t>({size, left, file->max_read});
    if (count > 0) {
        std::memcpy(buffer, file->data + file->position, static_cast<size_t>(count));
        file->position += count;
    }
    return static_cast<int32_t>(count);
}

int64_t fuzz_seek(void* user, int64_t offset, int32_t whence) {
    auto* file = static_cast<FuzzFile*>(user);
    if (whence == 0x10000) {
        return file->size;
    }
    if (whence != 0 || offset < 0) {
        return -22;
    }
    file->position = offset;
    return offset;
}

// More units than any accepted clip of the corpus yields; a file that keeps delivering past it
// is a hang.
constexpr int kMaxUnits = 20000;

}  // namespace

// FFmpeg's own complaints about damaged files would drown the fuzzer's output.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    av_log_set_level(AV_LOG_QUIET);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    FuzzFile file{data + 1, static_cast<int64_t>(size - 1), 0, 1 + (data[0] % 64) * 1024};
    vnv_io io{};
    io.size = sizeof io;
    io.user = &file;
    io.read = fuzz_read;
    io.seek = fuzz_seek;
    vnv_bounds bounds{};
    bounds.size = sizeof bounds;
    bounds.max_width = 1920;
    bounds.max_height = 1080;
    bounds.max_fps = 60;
    bounds.threads = 1 + (data[0] >> 7);
    bounds.probe_size = 1 << 20;
    bounds.preparation_timeout_ms = 5000;
    bounds.max_duration_us = 180000000;

    char message[256] = {};
    vnv_decoder* decoder = nullptr;
    if (vnv_open(&io, &bounds, &decoder, message, sizeof message) != 0) {
        if (decoder != nullptr) {
            __builtin_trap();  // a failed open hands out no handle
        }
        return 0;
    }
    vnv_frame frame{};
    frame.size = sizeof frame;
    uint32_t checksum = 0;
    for (int units = 0; units < kMaxUnits; ++units) {
        if (vnv_next(decoder, &frame) <= 0) {
            break;
        }
        // Touch the first and last byte handed out: the sanitizer checks they lie in the buffer.
        if (frame.bytes != 0) {
            checksum += frame.data[0] + frame.data[frame.bytes - 1];
        }
    }
    (void)checksum;
    vnv_close(decoder);
    return 0;
}
