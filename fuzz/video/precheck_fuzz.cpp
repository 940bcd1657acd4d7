// Feeds arbitrary bytes to the MP4 header pre-check. The first byte shapes the caller's I/O
// (how many bytes a read call returns at most), the rest is the file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mp4_precheck.h"
#include "support/memory_io.h"
#include "support/test_handle.h"
#include "support/test_records.h"
#include "vnv_decoder.h"

using vornik::video::check_mp4_headers;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    MemoryFile file(std::vector<uint8_t>(data + 1, data + size));
    file.max_read_bytes = 1 + (data[0] % 64) * 1024;
    vnv_decoder* decoder = make_handle(file.io());
    if (decoder == nullptr) {
        return 0;
    }
    decoder->deadline_us = 0;  // the fuzzer's own time-out watches for hangs
    check_mp4_headers(decoder, file.data().size());
    vnv_close(decoder);
    return 0;
}
