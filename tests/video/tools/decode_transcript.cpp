// Writes down everything the video library makes of a set of clips, so that two builds of it
// (Linux and Windows) can be held against each other, and compares two such transcripts.
//
//   video_decode_transcript write OUT_DIR CLIP...   for each CLIP: OUT_DIR/NAME.txt with the
//       opening's result and message, the info record and every unit (pictures with their MD5),
//       once with one decoder thread and once with two, and OUT_DIR/NAME.t1.pcm and .t2.pcm
//       with all audio samples.
//   video_decode_transcript compare DIR_A DIR_B     the texts must be equal byte for byte; the
//       samples may differ by at most one step each (the two compilers' floating-point AAC
//       decoding), and how many do is printed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/clips.h"
#include "vornik_video.h"

namespace {

namespace fs = std::filesystem;

// The tolerance is in 16-bit sample steps between the two builds' PCM. A file over it is a
// failure; smaller differences are only counted.
constexpr int kLargestSampleDifference = 1;

// An unopenable file gives an empty vector, which write_transcripts treats as unreadable, so an
// empty clip fails too.
std::vector<uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The stream state after the write covers both a failed open and a failed write.
bool write_bytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Units are printed in the order run.kinds gives them, and every kind other than video counts as
// audio. pictures and blocks are consumed by separate indices, so their counts must match the
// kinds. A failed opening prints only the open line.
std::string describe(const DecodeRun& run) {
    std::ostringstream text;
    text << "open " << run.open_result << " " << run.message << "\n";
    if (run.open_result != 0) {
        return text.str();
    }
    const vnv_info& info = run.info;
    text << "info " << info.width << "x" << info.height << " " << info.fps_num << "/"
         << info.fps_den << " audio " << info.has_audio << " mask " << info.stream_mask << " one "
         << info.always_one << " duration " << info.duration_us << " start " << info.start_us
         << " audio start " << info.audio_start_us << "\n";
    size_t picture = 0;
    size_t block = 0;
    for (int32_t kind : run.kinds) {
        if (kind == VNV_KIND_VIDEO) {
            const DecodedPicture& p = run.pictures[picture++];
            text << "picture " << p.pts_us << " " << p.duration_us << " " << p.width << "x"
                 << p.height << " " << p.md5 << "\n";
        } else {
            const DecodedAudioBlock& b = run.blocks[block++];
            text << "audio " << b.pts_us << " " << b.duration_us << " " << b.bytes << "\n";
        }
    }
    text << "end " << run.last_result << "\n";
    return text.str();
}

int write_transcripts(const fs::path& out_dir, int count, char** clips) {
    fs::create_directories(out_dir);
    for (int i = 0; i < count; ++i) {
        const fs::path clip(clips[i]);
        const std::vector<uint8_t> bytes = read_bytes(clip);
        if (bytes.empty()) {
            std::fprintf(stderr, "cannot read %s\n", clips[i]);
            return 1;
        }
        const std::string name = clip.stem().string();
        std::string text;
        // Both thread runs go into one text, each under its own "threads N" line. The PCM of each
        // run goes to its own file: clip "a.mp4" gives a.txt, a.t1.pcm and a.t2.pcm.
        for (int32_t threads : {1, 2}) {
            const DecodeRun run = decode_clip(bytes, threads);
            text += "threads " + std::to_string(threads) + "\n" + describe(run);
            const fs::path pcm = out_dir / (name + ".t" + std::to_string(threads) + ".pcm");
            if (!write_bytes(pcm, run.audio)) {
                std::fprintf(stderr, "cannot write %s\n", pcm.string().c_str());
                return 1;
            }
        }
        if (!write_bytes(out_dir / (name + ".txt"),
                         std::vector<uint8_t>(text.begin(), text.end()))) {
            std::fprintf(stderr, "cannot write the transcript of %s\n", name.c_str());
            return 1;
        }
    }
    return 0;
}

// Little-endian signed 16-bit: bytes 34 12 give 0x1234, and FF FF give -1.
int16_t sample_at(const std::vector<uint8_t>& pcm, size_t index) {
    return static_cast<int16_t>(pcm[2 * index] | (pcm[2 * index + 1] << 8));
}

int compare_transcripts(const fs::path& a, const fs::path& b) {
    int failures = 0;
    size_t clips = 0;
    size_t pictures = 0;
    size_t samples = 0;
    size_t differing = 0;
    int largest = 0;
    // Only the entries of A are visited; a file present only in B goes unnoticed.
    for (const fs::directory_entry& entry : fs::directory_iterator(a)) {
        const fs::path path = entry.path();
        const std::string file = path.filename().string();
        const std::vector<uint8_t> mine = read_bytes(path);
        if (!fs::exists(b / file)) {
            std::printf("%s: missing in %s\n", file.c_str(), b.string().c_str());
            ++failures;
            continue;
        }
        const std::vector<uint8_t> theirs = read_bytes(b / file);
        // Texts must match whole. Pictures are counted from "\npicture " because every text starts
        // with a "threads" line, and the count covers both thread runs.
        if (path.extension() == ".txt") {
            ++clips;
            const std::string text(mine.begin(), mine.end());
            for (size_t at = text.find("\npicture "); at != std::string::npos;
                 at = text.find("\npicture ", at + 1)) {
                ++pictures;
            }
            if (mine != theirs) {
                std::printf("%s: the transcripts differ\n", file.c_str());
                ++failures;
            }
            continue;
        }
        // PCM files of different or odd length are reported without comparing samples.
        if (mine.size() != theirs.size() || mine.size() % 2 != 0) {
            std::printf("%s: %zu bytes against %zu\n", file.c_str(), mine.size(), theirs.size());
            ++failures;
            continue;
        }
        int file_largest = 0;
        for (size_t i = 0; i < mine.size() / 2; ++i) {
            // The subtraction happens in int, so -32768 against 32767 gives 65535 without
            // overflow.
            const int difference = std::abs(sample_at(mine, i) - sample_at(theirs, i));
            if (difference != 0) {
                ++differing;
                file_largest = std::max(file_largest, difference);
            }
        }
        samples += mine.size() / 2;
        largest = std::max(largest, file_largest);
        // Samples 100 and 101 count as differing but pass; a difference of 2 fails the file.
        if (file_largest > kLargestSampleDifference) {
            std::printf("%s: samples differ by up to %d steps\n", file.c_str(), file_largest);
            ++failures;
        }
    }
    std::printf("%zu clips, %zu pictures (both thread counts): transcripts %s\n", clips, pictures,
                failures == 0 ? "equal" : "differ");
    std::printf("%zu audio samples: %zu differ, by at most %d step(s)\n", samples, differing,
                largest);
    // Success also needs at least one .txt, so an empty A directory fails.
    return failures == 0 && clips > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    // write accepts zero clips and then writes nothing and returns 0. compare needs exactly two
    // directories, and anything else prints the usage and returns 2.
    if (mode == "write" && argc >= 3) {
        return write_transcripts(argv[2], argc - 3, argv + 3);
    }
    if (mode == "compare" && argc == 4) {
        return compare_transcripts(argv[2], argv[3]);
    }
    std::fprintf(stderr,
                 "usage: video_decode_transcript write OUT_DIR CLIP...\n"
                 "       video_decode_transcript compare DIR_A DIR_B\n");
    return 2;
}
