// The header pre-check reads headers only: its cost should follow the number of boxes, not the
// size of the file. Compare a file with a large sample-data box against one of equal box count,
// and one at the 2048-header limit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "decoder_boundary.h"
#include "mp4_precheck.h"
#include "vnv_decoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

void put_be32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(v >> shift));
    }
}

Bytes box(const char* type, const Bytes& payload) {
    Bytes out;
    put_be32(out, static_cast<uint32_t>(8 + payload.size()));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes append(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes time_header(uint32_t timescale, uint32_t duration) {
    Bytes p(12, 0);
    put_be32(p, timescale);
    put_be32(p, duration);
    return p;
}

Bytes movie(size_t sample_bytes, int free_boxes) {
    Bytes handler(8, 0);
    handler.insert(handler.end(), {'v', 'i', 'd', 'e'});
    handler.resize(24, 0);
    const Bytes trak = box(
        "trak", box("mdia", append(box("mdhd", time_header(1000, 5000)), box("hdlr", handler))));
    Bytes file = append(box("ftyp", Bytes(8, 0)),
                        box("moov", append(box("mvhd", time_header(1000, 5000)), trak)));
    for (int i = 0; i < free_boxes; ++i) {
        file = append(file, box("free", {}));
    }
    return append(file, box("mdat", Bytes(sample_bytes, 0)));
}

struct File {
    const Bytes* bytes;
    int64_t position;
};

int32_t read_cb(void* user, uint8_t* buffer, int32_t size) {
    auto* f = static_cast<File*>(user);
    const int64_t left = static_cast<int64_t>(f->bytes->size()) - f->position;
    const int64_t count = std::max<int64_t>(0, std::min<int64_t>(size, left));
    std::memcpy(buffer, f->bytes->data() + f->position, static_cast<size_t>(count));
    f->position += count;
    return static_cast<int32_t>(count);
}

int64_t seek_cb(void* user, int64_t offset, int32_t whence) {
    auto* f = static_cast<File*>(user);
    if (whence == 0x10000) {
        return static_cast<int64_t>(f->bytes->size());
    }
    f->position = offset;
    return offset;
}

void run(benchmark::State& state, const Bytes& bytes) {
    File file{&bytes, 0};
    vnv_io io{};
    io.size = sizeof io;
    io.user = &file;
    io.read = read_cb;
    io.seek = seek_cb;
    vnv_bounds bounds{sizeof(vnv_bounds), 1920, 1080, 60, 1, 1 << 20, 5000, 180000000};
    vnv_decoder* out = nullptr;
    vnv_decoder* decoder = nullptr;
    if (create_decoder(&io, &bounds, &out, nullptr, 0, &decoder) != 0) {
        state.SkipWithError("no handle");
        return;
    }
    decoder->deadline_us = 0;
    for (auto _ : state) {
        if (check_mp4_headers(decoder, bytes.size()) != 0) {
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
    run(state, movie(1024, 2038));
}

BENCHMARK(BM_PrecheckSmallFile);
BENCHMARK(BM_PrecheckLargeSampleData);
BENCHMARK(BM_PrecheckHeaderLimit);

}  // namespace
