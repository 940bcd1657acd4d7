// romsnd: renders a compressed stream, or a track program, found at a byte offset in a file of
// sound ROM data, as raw mono signed 16-bit little-endian samples on standard output.
//
//   romsnd FILE OFFSET FRAMES LEVEL
//   romsnd --playlist FILE OFFSET FRAMES
//
// It prints nothing; the exit code tells what happened: 0 done, 2 wrong argument count,
// 3 unreadable file, file too short or argument out of range, 4 standard output failed,
// 5 failure while rendering.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <csignal>
#endif

#include "ImageBuffer.h"
#include "RenderSetup.h"

namespace {

enum ExitCode {
    kExitOk = 0,
    kExitUsage = 2,
    kExitBadInput = 3,
    kExitOutputFailed = 4,
    kExitRenderFailed = 5,
};

constexpr int kSamplesPerFrame = 240;
constexpr int32_t kMaxFrames = 10000;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Lenient decimal reading: leading white space, an optional sign, then digits up to the first
// other character; no digits reads as 0. `negative` and the digits' magnitude (saturated at
// `limit`, with `overflow` set when the digits went beyond it) are returned separately so that
// each caller applies its own type's rules.
uint64_t ReadMagnitude(const char* text, bool& negative, bool& overflow, uint64_t limit) {
    while (IsSpace(*text)) {
        ++text;
    }
    negative = false;
    overflow = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    uint64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        const unsigned digit = static_cast<unsigned>(*text - '0');
        if (value > (limit - digit) / 10) {
            value = limit;
            overflow = true;
        } else {
            value = value * 10 + digit;
        }
    }
    return value;
}

// Unsigned 64-bit; a minus sign negates modulo 2^64, as unsigned reading does. Only digits
// beyond 2^64 - 1 give the limit: the largest value itself, negated, is 1.
uint64_t ReadOffset(const char* text) {
    bool negative = false;
    bool overflow = false;
    const uint64_t value =
        ReadMagnitude(text, negative, overflow, std::numeric_limits<uint64_t>::max());
    if (overflow) {
        return std::numeric_limits<uint64_t>::max();  // out of range in either direction
    }
    return negative ? uint64_t{0} - value : value;
}

// Signed 32-bit, values beyond the type clamped to its limits.
int32_t ReadInt32(const char* text) {
    bool negative = false;
    bool overflow = false;  // the magnitude saturates at 2^31, which already decides the limit
    const uint64_t limit = uint64_t{1} << 31;
    const uint64_t value = ReadMagnitude(text, negative, overflow, limit);
    if (negative) {
        return value >= limit ? std::numeric_limits<int32_t>::min() : -static_cast<int32_t>(value);
    }
    return value >= limit ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(value);
}

// Reads the whole file, leaving room for `padding` more bytes; false when it can't be opened or
// read. A regular file is read in one go into a buffer of its size; anything else (a pipe, a
// device) in growing blocks.
bool ReadFile(const char* path, size_t padding, romsnd::ImageBuffer& image) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    struct stat info {};
    size_t expected = 0;
    if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        expected = static_cast<size_t>(info.st_size);
    }
    image.reserve(expected + padding);
    image.resize(expected);
    size_t used = std::fread(image.data(), 1, image.size(), file);
    // Read on until the end: the file may have grown, or its size was not known. Growing block
    // by block stays within the room reserved for the padding when nothing more comes.
    constexpr size_t kBlock = size_t{1} << 16;
    while (used == image.size() && std::ferror(file) == 0 && std::feof(file) == 0) {
        image.resize(used + kBlock);
        used += std::fread(image.data() + used, 1, kBlock, file);
    }
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    image.resize(used);
    return ok;
}

// A sample as its two output bytes, low byte first, in the order they lie in memory.
inline uint16_t LittleEndianBits(int16_t sample) {
    const uint16_t bits = static_cast<uint16_t>(sample);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return static_cast<uint16_t>((bits >> 8) | (bits << 8));
#else
    return bits;
#endif
}

// Samples go out in blocks: the per-sample path is one GetNextSample and one 16-bit store, and
// standard output sees few large writes. A failed write is remembered by the stream's error
// state; the caller goes on.
class SampleBlocks {
public:
    static constexpr size_t kSamples = 1 << 15;
    static constexpr size_t kAlign = 64;
    // Bytes to leave after the padded image for a block that starts aligned.
    static constexpr size_t kRoom = kSamples * sizeof(uint16_t) + kAlign;

    // The block lives in the image's allocation, after the padded image: its pages come with the
    // image's (one huge page where the system gives them) instead of being faulted in one by
    // one. The image must have capacity for kRoom more bytes; its start does not move.
    explicit SampleBlocks(romsnd::ImageBuffer& image) {
        const size_t start = (image.size() + kAlign - 1) & ~(kAlign - 1);
        image.resize(start + kSamples * sizeof(uint16_t));
        block_ = reinterpret_cast<uint16_t*>(image.data() + start);
    }

    uint16_t* Data() { return block_; }

    void Write(size_t count) { std::fwrite(block_, sizeof(block_[0]), count, stdout); }

private:
    uint16_t* block_;
};

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#else
    // A reader that goes away makes writes fail (exit 4) instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // An exception during the set-up still ends the process as an uncaught one does, but
    // without the runtime's message: romsnd writes nothing besides samples.
    std::set_terminate([] { std::abort(); });
    if (argc != 5) {
        return kExitUsage;
    }
    const bool playlist = std::strcmp(argv[1], "--playlist") == 0;
    const char* path = playlist ? argv[2] : argv[1];

    romsnd::ImageBuffer image;
    const bool readable = ReadFile(path, romsnd::kImagePadding + SampleBlocks::kRoom, image);

    const uint64_t offset = ReadOffset(playlist ? argv[3] : argv[2]);
    const int32_t frames = ReadInt32(playlist ? argv[4] : argv[3]);
    const int32_t level = playlist ? 0 : ReadInt32(argv[4]);

    if (!readable || !romsnd::HoldsStartAt(image.size(), offset, playlist)) {
        return kExitBadInput;
    }
    if (frames < 1 || frames > kMaxFrames || level < -128 || level > 127) {
        return kExitBadInput;
    }
    // Room for the padding and the sample block, so that neither moves the image (a file that
    // is not a regular one may have been read into less).
    image.reserve(image.size() + romsnd::kImagePadding + SampleBlocks::kRoom);
    DCSDecoder::MinHost host;
    BankDecoder decoder(&host);
    romsnd::StartRender(decoder, image, playlist, offset, level);

    SampleBlocks blocks(image);
    uint16_t* const out = blocks.Data();
    size_t filled = 0;
    try {
        int64_t remaining = int64_t{frames} * kSamplesPerFrame;
        while (remaining > 0) {
            const size_t count =
                static_cast<size_t>(std::min<int64_t>(remaining, SampleBlocks::kSamples));
            for (filled = 0; filled < count; ++filled) {
                out[filled] = LittleEndianBits(decoder.GetNextSample());
            }
            blocks.Write(count);
            filled = 0;
            remaining -= static_cast<int64_t>(count);
        }
    } catch (...) {
        blocks.Write(filled);  // what was rendered before the failure still goes out
        return kExitRenderFailed;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        return kExitOutputFailed;
    }
    return kExitOk;
}
