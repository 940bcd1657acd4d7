// Cost of one 94x frame: decoding a dense frame into the accumulator, the inverse transform, and
// both together as the engine runs them for one playing channel.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "native/engine/DCSDecoderNative.h"
#include "support/RomsndBoot.h"
#include "support/StreamWriter94x.h"

namespace {

constexpr int kFrames = 256;

// An engine booted as romsnd boots it, playing a dense stream on channel 0.
struct DenseEngine {
    DenseEngine() : image(testsupport::DenseStream94x(kFrames, 7, 64 * 1024)) {
        BootAsRomsnd(engine, image);
        engine.StartStream(0, ROMPointer{0, image.data()}, 0);
        engine.channels[0].passesLeft = 0;  // loop the stream for good
        engine.PrimeStreamState(engine.channels[0]);
        start = engine.channels[0];
    }

    // Decodes the channel's next frame, starting the stream again after its last frame.
    void DecodeNext() {
        ChannelState& channel = engine.channels[0];
        if (++decoded == kFrames) {
            channel = start;
            decoded = 0;
        }
        engine.decoderImpl->DecodeFrame(channel, engine.accumulator);
    }

    std::vector<uint8_t> image;
    DCSDecoder::MinHost host;
    DCSDecoderNative engine{&host};
    ChannelState start;
    int decoded = 0;
};

void BM_DecodeFrame94x(benchmark::State& state) {
    DenseEngine dense;
    for (auto _ : state) {
        std::fill(std::begin(dense.engine.accumulator), std::end(dense.engine.accumulator), 0);
        dense.DecodeNext();
        benchmark::DoNotOptimize(dense.engine.accumulator);
    }
}
BENCHMARK(BM_DecodeFrame94x);

void BM_InverseTransform94x(benchmark::State& state) {
    DenseEngine dense;
    dense.DecodeNext();
    int16_t spectrum[DCSDecoderNative::kAccumulatorSize];
    std::copy(std::begin(dense.engine.accumulator), std::end(dense.engine.accumulator), spectrum);
    for (auto _ : state) {
        std::copy(std::begin(spectrum), std::end(spectrum), dense.engine.accumulator);
        dense.engine.decoderImpl->InverseTransform(3);
        benchmark::DoNotOptimize(dense.engine.outputFrame);
    }
}
BENCHMARK(BM_InverseTransform94x);

void BM_DecodeAndTransform94x(benchmark::State& state) {
    DenseEngine dense;
    for (auto _ : state) {
        std::fill(std::begin(dense.engine.accumulator), std::end(dense.engine.accumulator), 0);
        dense.DecodeNext();
        dense.engine.decoderImpl->InverseTransform(3);
        benchmark::DoNotOptimize(dense.engine.outputFrame);
    }
}
BENCHMARK(BM_DecodeAndTransform94x);

// The whole engine frame (track programs, gains, decode, transform, level update).
void BM_RenderFrame94x(benchmark::State& state) {
    DenseEngine dense;
    for (auto _ : state) {
        dense.engine.RenderFrame();
        benchmark::DoNotOptimize(dense.engine.outputFrame);
    }
}
BENCHMARK(BM_RenderFrame94x);

}  // namespace
