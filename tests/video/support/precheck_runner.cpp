/*
 * Runs check_mp4_headers on a handle built by make_handle over bytes in memory, and reports its
 * result and the header duration it leaves in the handle. The vector overload also counts box
 * headers with a separate walk_boxes pass on a second MemoryFile and handle. Each handle is closed
 * before returning.
 */
#include "support/precheck_runner.h"

#include "mp4_precheck.h"
#include "support/test_handle.h"
#include "support/test_records.h"

using vornik::video::check_mp4_headers;
using vornik::video::mp4_walk;
using vornik::video::walk_boxes;

PrecheckRun run_precheck(MemoryFile& file, int64_t file_size) {
    // Any negative file_size uses the data's size; a different value lets a test claim a file size
    // other than the bytes held.
    const uint64_t size = file_size < 0 ? file.data().size() : static_cast<uint64_t>(file_size);
    PrecheckRun run{};
    vnv_decoder* decoder = make_handle(file.io());
    // duration and box_count stay 0 from the value-initialised run.
    if (decoder == nullptr) {
        run.result = -1;
        return run;
    }
    run.result = check_mp4_headers(decoder, size);
    run.header_duration_us = decoder->header_duration_us;
    vnv_close(decoder);
    return run;
}

PrecheckRun run_precheck(const std::vector<uint8_t>& bytes) {
    MemoryFile file(bytes);
    PrecheckRun run = run_precheck(file);
    // A second, plain walk tells how many box headers the file has.
    MemoryFile again(bytes);
    // If this handle cannot be made, box_count stays 0 while the pre-check result stands.
    vnv_decoder* decoder = make_handle(again.io());
    if (decoder != nullptr) {
        mp4_walk walk{};
        walk.decoder = decoder;
        walk.file_size = bytes.size();
        walk_boxes(walk, 0, bytes.size(), 0, nullptr);
        run.box_count = walk.box_count;
        vnv_close(decoder);
    }
    return run;
}
