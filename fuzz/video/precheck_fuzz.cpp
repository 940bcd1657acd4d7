// Feeds arbitrary bytes to the MP4 header pre-check. The first byte shapes the caller's I/O
// (short reads), the rest is the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "decoder_boundary.h"
#include "mp4_precheck.h"
#include "vnv_decoder.h"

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
    int64_t count = std::min<int64_t>({size, left, file->max_read});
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

}  // namespace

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
    bounds.threads = 1;
    bounds.probe_size = 1 << 20;
    bounds.preparation_timeout_ms = 5000;
    bounds.max_duration_us = 180000000;
    vnv_decoder* out = nullptr;
    vnv_decoder* decoder = nullptr;
    if (create_decoder(&io, &bounds, &out, nullptr, 0, &decoder) != 0) {
        return 0;
    }
    decoder->deadline_us = 0;  // the fuzzer's own time-out watches for hangs
    check_mp4_headers(decoder, static_cast<uint64_t>(file.size));
    vnv_close(decoder);
    return 0;
}
