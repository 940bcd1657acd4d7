/*
 * Builds each benchmark input once, on first call, as a function-local static, and writes byte
 * images to files. The playlist image is a track program padded to 0x100 bytes followed by eight
 * dense streams back to back. Each Play event is given the address where its stream will land, so
 * the addresses worked out in the first loop must follow the order in which streams are appended.
 */
#include "BenchInputs.h"

#include <cstdio>

#include "support/ProgramBuilder.h"
#include "support/StreamWriter94x.h"

namespace bench {

const std::vector<uint8_t>& DenseRomsndStream() {
    static const std::vector<uint8_t> stream = testsupport::DenseStream94x(kRomsndFrames, 11, 0);
    return stream;
}

const std::vector<uint8_t>& EightChannelPlaylist() {
    static const std::vector<uint8_t> image = [] {
        constexpr int kChannels = 8;
        constexpr size_t kProgramBytes = 0x100;
        // Stream lengths differ so that the channels start their passes again at other frames.
        constexpr int kFrames[kChannels] = {1000, 997, 991, 983, 977, 971, 967, 953};
        std::vector<std::vector<uint8_t>> streams;
        for (int k = 0; k < kChannels; ++k) {
            streams.push_back(
                testsupport::DenseStream94x(kFrames[k], 100 + static_cast<uint32_t>(k), 0));
        }
        ProgramBuilder program;
        // The first stream starts at 0x100, and each next address adds the previous stream's size.
        size_t address = kProgramBytes;
        for (int k = 0; k < kChannels; ++k) {
            program.Play(0, static_cast<uint8_t>(k), static_cast<uint32_t>(address), 0);
            address += streams[static_cast<size_t>(k)].size();
        }
        program.WaitForever();
        std::vector<uint8_t> bytes = program.bytes;
        // Padding puts the first stream at kProgramBytes, the address the first Play was given.
        bytes.resize(kProgramBytes, 0);
        for (const std::vector<uint8_t>& stream : streams)
            bytes.insert(bytes.end(), stream.begin(), stream.end());
        return bytes;
    }();
    return image;
}

bool WriteFile(const char* path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed whether or not the write was complete; success needs both.
    return std::fclose(file) == 0 && written;
}

}  // namespace bench
