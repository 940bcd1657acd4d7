// Finds boxes in real MP4 files made by the ffmpeg tool, so that tests can change a field in
// memory or lift whole boxes into a new file.
#ifndef VORNIK_TESTS_VIDEO_MP4_EDIT_H
#define VORNIK_TESTS_VIDEO_MP4_EDIT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mp4edit {

using Bytes = std::vector<uint8_t>;

struct Box {
    size_t offset;   // of the box header
    size_t size;     // whole box
    size_t payload;  // offset of the payload
};

// The box at a path of types separated by '/', each optionally followed by "#n" for the n-th
// box of that type among its siblings (from 0), e.g. "moov/trak#1/mdia/minf/stbl/stsz".
// Sample descriptions ('stsd') and the 'avc1' and 'mp4a' entries are entered past their fixed
// fields. Fails the test and returns an empty box when the path is not there.
Box find(const Bytes& file, const std::string& path);

// The box's bytes, header included.
Bytes extract(const Bytes& file, const Box& box);

uint32_t be32(const Bytes& file, size_t offset);
void set_be32(Bytes& file, size_t offset, uint32_t value);

}  // namespace mp4edit

#endif  // VORNIK_TESTS_VIDEO_MP4_EDIT_H
