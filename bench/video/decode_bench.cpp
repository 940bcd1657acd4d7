// Decoding a 1080p 25 fps clip with stereo audio through vnv_next, against the ffmpeg tool doing
// the same conversions (bilinear RGBA pictures, 31,250 Hz s16 stereo) with the same decoder
// thread count; and the memory that decoding and repeated opening leave behind.
//
// The clips are made with the ffmpeg tool on first use, in the system's temporary folder.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/memory_io.h"
#include "support/test_records.h"
#include "vornik_video.h"

namespace {

namespace fs = std::filesystem;

struct ClipRecipe {
    const char* name;
    const char* ffmpeg_inputs_and_codecs;
};

const ClipRecipe kHd1080 = {"hd1080p25_stereo_4s.mp4",
                            "-f lavfi -i testsrc2=size=1920x1080:rate=25:duration=4 "
                            "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=4 -ac 2 "
                            "-c:v libx264 -preset veryfast -c:a aac"};
const ClipRecipe kHd1080Long = {
    "hd1080p25_stereo_12s.mp4",
    "-f lavfi -i testsrc2=size=1920x1080:rate=25:duration=12 "
    "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=12 -ac 2 "
    "-c:v libx264 -preset ultrafast -c:a aac"};
const ClipRecipe kSmall = {"small_stereo_1s.mp4",
                           "-f lavfi -i testsrc2=size=160x90:rate=25:duration=1 "
                           "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 -ac 2 "
                           "-c:v libx264 -preset veryfast -c:a aac"};

// The clip's path, made first when it is missing (written aside, then renamed into place).
std::string clip_path(const ClipRecipe& recipe) {
    const fs::path dir = fs::temp_directory_path() / "vornik_video_bench";
    fs::create_directories(dir);
    const fs::path file = dir / recipe.name;
    if (!fs::exists(file)) {
        const fs::path partial = dir / (std::string("partial_") + recipe.name);
        const std::string command = std::string("ffmpeg -nostdin -loglevel error -y ") +
                                    recipe.ffmpeg_inputs_and_codecs + " '" + partial.string() + "'";
        if (std::system(command.c_str()) != 0) {
            return "";
        }
        fs::rename(partial, file);
    }
    return file.string();
}

// The clip's path, or "" with the benchmark marked as skipped when it can't be made.
std::string clip_or_skip(benchmark::State& state, const ClipRecipe& recipe) {
    const std::string path = clip_path(recipe);
    if (path.empty()) {
        state.SkipWithError("the ffmpeg tool could not make the clip");
    }
    return path;
}

std::vector<uint8_t> load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

vnv_bounds bounds_with_threads(int32_t threads) {
    vnv_bounds bounds = valid_bounds();
    bounds.threads = threads;
    return bounds;
}

// Resident memory of this process in KiB.
long resident_kib() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * 4;
}

// User and system time, in seconds, of this process (all its threads) or of its finished
// children.
double cpu_seconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct DecodeCounts {
    int64_t pictures = 0;
    int64_t blocks = 0;
    int32_t last = 0;
};

// Opens and decodes the whole clip; after_first_second is called once, after the 25th picture.
template <typename Callback>
DecodeCounts decode_all(const std::vector<uint8_t>& bytes, int32_t threads,
                        Callback after_first_second) {
    DecodeCounts counts;
    MemoryFile file(bytes);
    const vnv_io io = file.io();
    const vnv_bounds bounds = bounds_with_threads(threads);
    vnv_decoder* handle = nullptr;
    if (vnv_open(&io, &bounds, &handle, nullptr, 0) != 0) {
        counts.last = -1;
        return counts;
    }
    vnv_frame frame{};
    frame.size = sizeof(vnv_frame);
    int32_t result = 0;
    while ((result = vnv_next(handle, &frame)) > 0) {
        if (result == VNV_KIND_VIDEO) {
            if (++counts.pictures == 25) {
                after_first_second();
            }
        } else {
            ++counts.blocks;
        }
        benchmark::DoNotOptimize(frame.data);
    }
    counts.last = result;
    vnv_close(handle);
    return counts;
}

void BM_LibraryDecode1080p(benchmark::State& state) {
    const std::string path = clip_or_skip(state, kHd1080);
    if (path.empty()) {
        return;
    }
    const std::vector<uint8_t> clip = load(path);
    const int32_t threads = static_cast<int32_t>(state.range(0));
    DecodeCounts counts;
    const double cpu_before = cpu_seconds(RUSAGE_SELF);
    for (auto _ : state) {
        counts = decode_all(clip, threads, [] {});
        if (counts.last != 0) {
            state.SkipWithError("decoding failed");
            return;
        }
    }
    // Processor time of all threads, FFmpeg's decoder threads included.
    state.counters["library_cpu_ms"] = benchmark::Counter(
        (cpu_seconds(RUSAGE_SELF) - cpu_before) * 1000.0 / static_cast<double>(state.iterations()));
    state.counters["pictures"] = static_cast<double>(counts.pictures);
    state.counters["audio_blocks"] = static_cast<double>(counts.blocks);
}
BENCHMARK(BM_LibraryDecode1080p)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same work by the tool, as one process with both conversions into its null output (no
// file written); includes its start-up.
void BM_ToolDecode1080p(benchmark::State& state) {
    const std::string path = clip_or_skip(state, kHd1080);
    if (path.empty()) {
        return;
    }
    const std::string threads = std::to_string(state.range(0));
    const std::string command =
        "ffmpeg -nostdin -loglevel error -threads " + threads + " -filter_threads 1 -i '" + path +
        "' -map 0:v -vf scale=flags=bilinear:in_range=tv:out_range=full,format=rgba -f null -"
        " -map 0:a -ar 31250 -ac 2 -c:a pcm_s16le -f null -";
    const double cpu_before = cpu_seconds(RUSAGE_CHILDREN);
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("the ffmpeg tool failed");
            return;
        }
    }
    // The tool's own processor time, comparable with the library's CPU column under load.
    state.counters["tool_cpu_ms"] =
        benchmark::Counter((cpu_seconds(RUSAGE_CHILDREN) - cpu_before) * 1000.0 /
                           static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ToolDecode1080p)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Resident memory must not grow with the clip's length: sampled after the first second of a
// 12-second 1080p clip and again at its end.
void BM_MemoryOverALongClip(benchmark::State& state) {
    const std::string path = clip_or_skip(state, kHd1080Long);
    if (path.empty()) {
        return;
    }
    const std::vector<uint8_t> clip = load(path);
    long after_first_second = 0;
    long at_end = 0;
    for (auto _ : state) {
        const DecodeCounts counts =
            decode_all(clip, 2, [&] { after_first_second = resident_kib(); });
        at_end = resident_kib();
        if (counts.last != 0) {
            state.SkipWithError("decoding failed");
            return;
        }
    }
    state.counters["rss_growth_kib"] = static_cast<double>(at_end - after_first_second);
}
BENCHMARK(BM_MemoryOverALongClip)->Iterations(1)->Unit(benchmark::kMillisecond);

// 1,000 open/close cycles of a small clip must leave no memory behind.
void BM_OpenCloseCycles(benchmark::State& state) {
    const std::string path = clip_or_skip(state, kSmall);
    if (path.empty()) {
        return;
    }
    const std::vector<uint8_t> clip = load(path);
    const vnv_bounds bounds = bounds_with_threads(2);
    // Warm up FFmpeg's one-time tables before measuring.
    for (int i = 0; i < 20; ++i) {
        open_and_close(clip, bounds);
    }
    long before = 0;
    long after = 0;
    for (auto _ : state) {
        before = resident_kib();
        for (int i = 0; i < 1000; ++i) {
            if (!open_and_close(clip, bounds)) {
                state.SkipWithError("opening failed");
                return;
            }
        }
        after = resident_kib();
    }
    state.counters["rss_growth_kib"] = static_cast<double>(after - before);
}
BENCHMARK(BM_OpenCloseCycles)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
