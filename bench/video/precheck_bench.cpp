// The header pre-check reads headers only: its cost should follow the number of boxes, not the
// size of the file. Compare a small file, one with 64 MiB of sample data and the same boxes,
// and one at the 2048-header limit.
#include <benchmark/benchmark.h>

#include "mp4_precheck.h"
#include "support/memory_io.h"
#include "support/mp4_builder.h"
#include "support/test_handle.h"
#include "support/test_records.h"
#include "vnv_decoder.h"

using vornik::video::check_mp4_headers;

namespace {

using mp4::Bytes;

Bytes movie(size_t sample_bytes, int free_boxes) {
    Bytes file = mp4::concat(
        {mp4::box("ftyp", mp4::zeros(8)),
         mp4::box("moov", mp4::concat({mp4::mvhd(1000, 0), mp4::trak("vide", 1000, 5000)}))});
    for (int i = 0; i < free_boxes; ++i) {
        file = mp4::concat({file, mp4::box("free")});
    }
    return mp4::concat({file, mp4::box("mdat", mp4::zeros(sample_bytes))});
}

void run(benchmark::State& state, Bytes bytes) {
    MemoryFile file(std::move(bytes));
    vnv_decoder* decoder = make_handle(file.io());
    if (decoder == nullptr) {
        state.SkipWithError("no handle");
        return;
    }
    decoder->deadline_us = 0;
    for (auto _ : state) {
        if (check_mp4_headers(decoder, file.data().size()) != 0) {
            state.SkipWithError("pre-check failed");
            break;
        }
    }
    vnv_close(decoder);
}

void BM_PrecheckSmallFile(benchmark::State& state) {
    run(state, movie(1024, 0));
}
void BM_PrecheckLargeSampleData(benchmark::State& state) {
    run(state, movie(64 << 20, 0));
}
void BM_PrecheckHeaderLimit(benchmark::State& state) {
    run(state, movie(1024, 2030));
}

BENCHMARK(BM_PrecheckSmallFile);
BENCHMARK(BM_PrecheckLargeSampleData);
BENCHMARK(BM_PrecheckHeaderLimit);

}  // namespace
