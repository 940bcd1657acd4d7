// romsnd as a whole: the built program rendering 10,000 frames (76.8 s of sound) of a dense
// single-channel stream, and of a track program with eight dense streams playing, to /dev/null;
// and the same render loops in process, split into the per-sample pump and the frame rendering,
// to show where the time goes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchInputs.h"
#include "native/engine/DCSDecoderNative.h"
#include "support/RomsndBoot.h"

#if defined(ROMSND_PATH) && !defined(_WIN32)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace {

constexpr int kFrames = bench::kRomsndFrames;
constexpr int kSamplesPerFrame = 240;
constexpr double kSecondsOfSound = kFrames * kSamplesPerFrame / 31250.0;

const std::vector<uint8_t>& DenseStream() {
    return bench::DenseRomsndStream();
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

// The eight-channel track program, frame by frame as romsnd --playlist renders it (the image in
// slot 0, padded); the time per iteration is the time per frame.
void BM_PlaylistFrame8Channels(benchmark::State& state) {
    std::vector<uint8_t> image = bench::EightChannelPlaylist();
    image.resize(image.size() + 0x10000, 0);
    DCSDecoder::MinHost host;
    DCSDecoderNative engine{&host};
    BootAsRomsnd(engine, image);
    engine.StartTrackProgram(0, ROMPointer{0, image.data()});
    for (auto _ : state) {
        engine.RenderFrame();
        benchmark::DoNotOptimize(engine.outputFrame);
    }
    int playing = 0;
    for (const ChannelState& ch : engine.channels)
        playing += ch.currentFrame.data != nullptr ? 1 : 0;
    state.counters["channels_playing"] = playing;
}
BENCHMARK(BM_PlaylistFrame8Channels);

#if defined(ROMSND_PATH) && !defined(_WIN32)

// Runs the built program, start to exit, output to /dev/null, on `bytes` written to a file;
// the arguments after the file name (or "--playlist FILE") are `rest`.
void RunRomsnd(benchmark::State& state, const std::vector<uint8_t>& bytes, bool playlist,
               std::vector<std::string> rest) {
    const std::string path = "/tmp/romsnd_bench_" + std::to_string(::getpid()) + ".dcs";
    if (!bench::WriteFile(path.c_str(), bytes)) {
        state.SkipWithError("cannot write the input file");
        return;
    }
    std::vector<std::string> args = {ROMSND_PATH};
    if (playlist)
        args.push_back("--playlist");
    args.push_back(path);
    args.insert(args.end(), rest.begin(), rest.end());
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0 ||
            ::waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("romsnd failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    std::remove(path.c_str());
    ReportSpeed(state);
}

// The stream form on the dense stream: romsnd FILE 0 10000 0.
void BM_RomsndProcess(benchmark::State& state) {
    RunRomsnd(state, DenseStream(), false, {"0", std::to_string(kFrames), "0"});
}
BENCHMARK(BM_RomsndProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// The track-program form with eight streams playing: romsnd --playlist FILE 0 10000.
void BM_RomsndPlaylistProcess(benchmark::State& state) {
    RunRomsnd(state, bench::EightChannelPlaylist(), true, {"0", std::to_string(kFrames)});
}
BENCHMARK(BM_RomsndPlaylistProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

#endif

}  // namespace
