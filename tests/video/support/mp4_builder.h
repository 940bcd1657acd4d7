// Builds MP4 box trees byte by byte for the header pre-check tests. All fields big-endian.
#ifndef VORNIK_TESTS_VIDEO_MP4_BUILDER_H
#define VORNIK_TESTS_VIDEO_MP4_BUILDER_H

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace mp4 {

using Bytes = std::vector<uint8_t>;

void put_be16(Bytes& out, uint16_t value);
void put_be32(Bytes& out, uint32_t value);
void put_be64(Bytes& out, uint64_t value);
Bytes concat(std::initializer_list<Bytes> parts);
Bytes zeros(size_t count);

// A box with a 32-bit size over the given payload.
Bytes box(const std::string& type, const Bytes& payload = {});
// A container box over its children, concatenated.
Bytes container(const std::string& type, std::initializer_list<Bytes> children);
// A box with size field 1 and a 64-bit size (normally header + payload; override to lie).
Bytes large_box(const std::string& type, const Bytes& payload, uint64_t large_size = 0);
// A box with size field 0: it reaches to the end of its enclosing range.
Bytes box_to_end(const std::string& type, const Bytes& payload = {});
// A box header with an arbitrary size field and no payload.
Bytes header(uint32_t size_field, const std::string& type);

// 'mvhd' / 'mdhd' payloads of version 0 or 1 (a version other than 0 or 1 is written with the
// version 0 layout).
Bytes mvhd(uint32_t timescale, uint64_t duration, uint8_t version = 0);
Bytes mdhd(uint32_t timescale, uint64_t duration, uint8_t version = 0);
Bytes hdlr(const std::string& handler_type);

struct Edit {
    uint64_t segment_duration;
    int64_t media_time;
    uint8_t rate[4] = {0x00, 0x01, 0x00, 0x00};
};
// 'elst'; entry_count overrides the count field when not negative.
Bytes elst(uint8_t version, const std::vector<Edit>& edits, int64_t entry_count = -1);

// A track of the given handler type with an 'mdhd' and optionally an 'edts'/'elst'.
Bytes trak(const std::string& handler_type, uint32_t media_timescale, uint64_t media_duration,
           const Bytes& edit_list = {});
// 'ftyp' + 'moov'(mvhd + tracks) + an 'mdat' with a few bytes.
Bytes movie(uint32_t movie_timescale, std::initializer_list<Bytes> tracks);

}  // namespace mp4

#endif  // VORNIK_TESTS_VIDEO_MP4_BUILDER_H
