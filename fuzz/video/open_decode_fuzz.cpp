// Feeds arbitrary bytes through the whole opening and the decode loop. The first byte shapes the
// caller's I/O (how many bytes a read call returns at most), the rest is the file, so the seeds
// of the header pre-check's target serve here too.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/memory_io.h"
#include "support/test_records.h"
#include "vornik_video.h"

namespace {
constexpr int kMaxUnits = 4000;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    MemoryFile file(std::vector<uint8_t>(data + 1, data + size));
    file.max_read_bytes = 1 + (data[0] % 64) * 1024;
    const vnv_io io = file.io();
    const vnv_bounds bounds = valid_bounds();
    vnv_decoder* handle = nullptr;
    char message[128];
    if (vnv_open(&io, &bounds, &handle, message, sizeof message) != 0) {
        return 0;
    }
    vnv_frame frame{};
    frame.size = sizeof(vnv_frame);
    // Errors leave the handle usable; a bounded number of calls keeps one input short.
    for (int i = 0; i < kMaxUnits; ++i) {
        if (vnv_next(handle, &frame) == 0) {
            break;
        }
    }
    vnv_close(handle);
    return 0;
}
