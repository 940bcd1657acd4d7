// romsnd as a whole: the built program rendering 10,000 frames (76.8 s of sound) of a dense
// single-channel stream to /dev/null, and the same render loop in process, split into its
// per-sample pump and its frame rendering, to show where the time goes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "native/engine/DCSDecoderNative.h"
#include "support/StreamWriter94x.h"

#if defined(ROMSND_PATH) && !defined(_WIN32)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace {

constexpr int kFrames = 10000;
constexpr int kSamplesPerFrame = 240;
constexpr double kSecondsOfSound = kFrames * kSamplesPerFrame / 31250.0;

const std::vector<uint8_t>& DenseStream() {
    static const std::vector<uint8_t> stream = testsupport::DenseStream94x(kFrames, 11, 0);
    return stream;
}

void ReportSpeed(benchmark::State& state) {
    state.counters["x_real_time"] = benchmark::Counter(
        kSecondsOfSound * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The engine set up as romsnd sets it up.
struct RomsndEngine {
    RomsndEngine() : image(DenseStream()) {
        image.resize(image.size() + 0x10000, 0);
        engine.SetOSVersion(5);
        engine.masterVolume = 255;
        engine.SoftBoot();
        engine.chips[0] = ROMChip{0, image.data(), image.size(), 0x1FFFFF, false};
        engine.StartStream(0, ROMPointer{0, image.data()}, 0);
    }
    std::vector<uint8_t> image;
    DCSDecoder::MinHost host;
    DCSDecoderNative engine{&host};
};

// romsnd's loop without the program around it: every sample through GetNextSample and two
// bytes into a buffer.
void BM_RomsndLoopInProcess(benchmark::State& state) {
    static char sink[1 << 16];
    for (auto _ : state) {
        state.PauseTiming();
        auto setup = std::make_unique<RomsndEngine>();
        state.ResumeTiming();
        DCSDecoderNative& engine = setup->engine;
        size_t used = 0;
        for (int i = 0; i < kFrames * kSamplesPerFrame; ++i) {
            const uint16_t bits = static_cast<uint16_t>(engine.GetNextSample());
            if (used + 2 > sizeof(sink)) {
                benchmark::DoNotOptimize(sink);
                used = 0;
            }
            sink[used] = static_cast<char>(bits & 0xFF);
            sink[used + 1] = static_cast<char>(bits >> 8);
            used += 2;
        }
        benchmark::DoNotOptimize(sink);
        state.PauseTiming();
        setup.reset();
        state.ResumeTiming();
    }
    ReportSpeed(state);
}
BENCHMARK(BM_RomsndLoopInProcess)->Unit(benchmark::kMillisecond);

// The frames alone: 10,000 RenderFrame calls, no per-sample pump.
void BM_RomsndFramesOnly(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto setup = std::make_unique<RomsndEngine>();
        state.ResumeTiming();
        for (int f = 0; f < kFrames; ++f) {
            setup->engine.RenderFrame();
            benchmark::DoNotOptimize(setup->engine.outputFrame);
        }
        state.PauseTiming();
        setup.reset();
        state.ResumeTiming();
    }
    ReportSpeed(state);
}
BENCHMARK(BM_RomsndFramesOnly)->Unit(benchmark::kMillisecond);

#if defined(ROMSND_PATH) && !defined(_WIN32)

// The built program, start to exit, output to /dev/null.
void BM_RomsndProcess(benchmark::State& state) {
    const std::string path = "/tmp/romsnd_bench_" + std::to_string(::getpid()) + ".dcs";
    {
        const std::vector<uint8_t>& stream = DenseStream();
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) {
            state.SkipWithError("cannot write the stream file");
            return;
        }
        std::fwrite(stream.data(), 1, stream.size(), file);
        std::fclose(file);
    }
    const std::string program = ROMSND_PATH;
    const std::string frames = std::to_string(kFrames);
    std::vector<char*> argv = {
        const_cast<char*>(program.c_str()), const_cast<char*>(path.c_str()), const_cast<char*>("0"),
        const_cast<char*>(frames.c_str()),  const_cast<char*>("0"),          nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0 ||
            ::waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("romsnd failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    std::remove(path.c_str());
    ReportSpeed(state);
}
BENCHMARK(BM_RomsndProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

#endif

}  // namespace
