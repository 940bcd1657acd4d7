// romsnd: renders a compressed stream, or a track program, found at a byte offset in a file of
// sound ROM data, as raw mono signed 16-bit little-endian samples on standard output.
//
//   romsnd FILE OFFSET FRAMES LEVEL
//   romsnd --playlist FILE OFFSET FRAMES
//
// It prints nothing; the exit code tells what happened: 0 done, 2 wrong argument count,
// 3 unreadable file, file too short or argument out of range, 4 standard output failed,
// 5 failure while rendering.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <csignal>
#endif

#include "BankDecoder.h"

namespace {

enum ExitCode {
    kExitOk = 0,
    kExitUsage = 2,
    kExitBadInput = 3,
    kExitOutputFailed = 4,
    kExitRenderFailed = 5,
};

constexpr size_t kImagePadding = 0x10000;
constexpr uint32_t kImageAddressMask = 0x1FFFFF;
constexpr int kOSVersionIndex = 5;
constexpr int kSamplesPerFrame = 240;
constexpr int32_t kMaxFrames = 10000;
constexpr uint64_t kStreamMinBytes = 18;   // frame count and 16-byte header
constexpr uint64_t kProgramMinBytes = 3;   // first event's delay and opcode

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Lenient decimal reading: leading white space, an optional sign, then digits up to the first
// other character; no digits reads as 0. `negative` and the digits' magnitude (saturated at
// `limit`) are returned separately so that each caller applies its own type's rules.
uint64_t ReadMagnitude(const char* text, bool& negative, uint64_t limit) {
    while (IsSpace(*text)) {
        ++text;
    }
    negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    uint64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        const unsigned digit = static_cast<unsigned>(*text - '0');
        value = (value > (limit - digit) / 10) ? limit : value * 10 + digit;
    }
    return value;
}

// Unsigned 64-bit; a minus sign negates modulo 2^64, as unsigned reading does.
uint64_t ReadOffset(const char* text) {
    bool negative = false;
    const uint64_t value = ReadMagnitude(text, negative, std::numeric_limits<uint64_t>::max());
    if (value == std::numeric_limits<uint64_t>::max()) {
        return value;  // out of range in either direction
    }
    return negative ? uint64_t{0} - value : value;
}

// Signed 32-bit, values beyond the type clamped to its limits.
int32_t ReadInt32(const char* text) {
    bool negative = false;
    const uint64_t limit = uint64_t{1} << 31;
    const uint64_t value = ReadMagnitude(text, negative, limit);
    if (negative) {
        return value >= limit ? std::numeric_limits<int32_t>::min()
                              : -static_cast<int32_t>(value);
    }
    return value >= limit ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(value);
}

// Reads the whole file; false when it can't be opened or read.
bool ReadFile(const char* path, std::vector<uint8_t>& image) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    size_t used = 0;
    image.resize(size_t{1} << 16);
    for (;;) {
        if (used == image.size()) {
            image.resize(image.size() * 2);
        }
        const size_t got = std::fread(image.data() + used, 1, image.size() - used, file);
        used += got;
        if (got == 0) {
            break;
        }
    }
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    image.resize(used);
    return ok;
}

// Collects samples and hands them to standard output in large blocks.
class SampleWriter {
public:
    void Put(int16_t sample) {
        if (used_ + 2 > sizeof(buffer_)) {
            Flush();
        }
        const uint16_t bits = static_cast<uint16_t>(sample);
        buffer_[used_] = static_cast<char>(bits & 0xFF);
        buffer_[used_ + 1] = static_cast<char>(bits >> 8);
        used_ += 2;
    }

    // A failed write is remembered by the stream's error state; the caller goes on.
    void Flush() {
        if (used_ != 0) {
            std::fwrite(buffer_, 1, used_, stdout);
            used_ = 0;
        }
    }

private:
    char buffer_[1 << 16];
    size_t used_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#else
    // A reader that goes away makes writes fail (exit 4) instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    if (argc != 5) {
        return kExitUsage;
    }
    const bool playlist = std::strcmp(argv[1], "--playlist") == 0;
    const char* path = playlist ? argv[2] : argv[1];

    std::vector<uint8_t> image;
    const bool readable = ReadFile(path, image);

    const uint64_t offset = ReadOffset(playlist ? argv[3] : argv[2]);
    const int32_t frames = ReadInt32(playlist ? argv[4] : argv[3]);
    const int32_t level = playlist ? 0 : ReadInt32(argv[4]);

    const uint64_t needed = playlist ? kProgramMinBytes : kStreamMinBytes;
    if (!readable || image.size() < needed || offset > image.size() - needed) {
        return kExitBadInput;
    }
    if (frames < 1 || frames > kMaxFrames || level < -128 || level > 127) {
        return kExitBadInput;
    }
    image.resize(image.size() + kImagePadding, 0);

    DCSDecoder::MinHost host;
    BankDecoder decoder(&host);
    decoder.SetOSVersion(kOSVersionIndex);
    decoder.masterVolume = 255;
    decoder.SoftBoot();

    // Slot 0 is the padded image in both forms: the track program's addresses are offsets
    // into the file, and every read knows where the image ends.
    decoder.chips[0].data = image.data();
    decoder.chips[0].size = image.size();
    decoder.chips[0].mask = kImageAddressMask;
    const ROMPointer start{0, image.data() + offset};
    if (playlist) {
        decoder.StartTrackProgram(0, start);
    } else {
        decoder.StartStream(0, start, level);
    }

    SampleWriter writer;
    try {
        const int64_t samples = int64_t{frames} * kSamplesPerFrame;
        for (int64_t i = 0; i < samples; ++i) {
            writer.Put(decoder.GetNextSample());
        }
        writer.Flush();
    } catch (...) {
        writer.Flush();  // what was rendered before the failure still goes out
        return kExitRenderFailed;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        return kExitOutputFailed;
    }
    return kExitOk;
}
