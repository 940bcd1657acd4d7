// Test tool: renders a compressed stream the way romsnd does, but for an operating-system version
// index given on the command line, so that the stream formats of every version can be rendered
// end to end.
//
//   render_version VERSION FILE OFFSET FRAMES LEVEL
//
// Writes FRAMES x 240 raw signed 16-bit little-endian samples to standard output and prints
// nothing else. Exit codes as romsnd's: 0 done, 2 wrong argument count, 3 unreadable file, file
// too short or argument out of range, 4 standard output failed, 5 failure while rendering.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#ifndef _WIN32
#include <csignal>
#endif

#include "RenderSetup.h"
#include "native/engine/StreamContainer.h"

namespace {

constexpr int kSamplesPerFrame = 240;
constexpr long long kMaxFrames = 10000;

// A whole decimal number in [low, high]; false for anything else.
bool ParseNumber(const char* text, long long low, long long high, long long& out) {
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || value < low || value > high) {
        return false;
    }
    out = value;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
    std::signal(SIGPIPE, SIG_IGN);
#endif
    if (argc != 6) {
        return 2;
    }
    long long version = 0;
    long long offset = 0;
    long long frames = 0;
    long long level = 0;
    std::ifstream file(argv[2], std::ios::binary);
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
    if (!file.is_open() || file.bad()) {
        return 3;
    }
    if (!ParseNumber(argv[1], INT32_MIN, INT32_MAX, version) ||
        !ParseNumber(argv[3], 0, INT64_MAX, offset) ||
        !ParseNumber(argv[4], 1, kMaxFrames, frames) || !ParseNumber(argv[5], -128, 127, level)) {
        return 3;
    }
    // The frame count and the stream header, as long as the version makes it, must lie in the
    // file.
    const uint64_t size = image.size();
    const uint64_t at = static_cast<uint64_t>(offset);
    const uint64_t countAndFirstByte = StreamContainer::kFrameCountSize + 1;
    if (size < countAndFirstByte || at > size - countAndFirstByte) {
        return 3;
    }
    const uint64_t needed =
        StreamContainer::kFrameCountSize +
        StreamContainer::HeaderLength(static_cast<int32_t>(version),
                                      image[at + StreamContainer::kFrameCountSize]);
    if (size < needed || at > size - needed) {
        return 3;
    }
    DCSDecoder::MinHost host;
    BankDecoder decoder(&host);
    romsnd::StartRender(decoder, image, false, at, static_cast<int32_t>(level),
                        static_cast<int>(version));

    std::vector<char> bytes(2 * kSamplesPerFrame);
    try {
        for (long long f = 0; f < frames; ++f) {
            for (int n = 0; n < kSamplesPerFrame; ++n) {
                const uint16_t bits = static_cast<uint16_t>(decoder.GetNextSample());
                bytes[2 * n] = static_cast<char>(bits & 0xFF);
                bytes[2 * n + 1] = static_cast<char>(bits >> 8);
            }
            std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        }
    } catch (...) {
        return 5;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        return 4;
    }
    return 0;
}
