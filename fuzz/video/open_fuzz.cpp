// Opens arbitrary bytes (mutations of small valid clips) with vnv_open and decodes them to the
// end with vnv_next. The first byte shapes the caller's I/O (short reads) and picks the thread
// count, the rest is the file; the corpus layout is the pre-check target's.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/memory_io.h"
#include "support/test_records.h"
#include "vornik_video.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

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
    MemoryFile file(std::vector<uint8_t>(data + 1, data + size));
    file.max_read_bytes = 1 + (data[0] % 64) * 1024;
    const vnv_io io = file.io();
    vnv_bounds bounds = valid_bounds();
    bounds.threads = 1 + (data[0] >> 7);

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
