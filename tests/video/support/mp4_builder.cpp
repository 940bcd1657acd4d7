/*
 * Builds MP4 box trees as big-endian byte vectors. header, box, large_box and box_to_end write the
 * size field in its three forms; mvhd, mdhd, hdlr and elst lay out payloads, and trak and movie
 * nest these into whole files through container and concat. Every helper returns a fresh vector,
 * so callers may splice and patch the bytes freely.
 */
#include "support/mp4_builder.h"

#include <stdexcept>

namespace mp4 {

void put_be16(Bytes& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

// Most significant byte first: 0x12345678 is appended as 12 34 56 78.
void put_be32(Bytes& out, uint32_t value) {
    put_be16(out, static_cast<uint16_t>(value >> 16));
    put_be16(out, static_cast<uint16_t>(value));
}

void put_be64(Bytes& out, uint64_t value) {
    put_be32(out, static_cast<uint32_t>(value >> 32));
    put_be32(out, static_cast<uint32_t>(value));
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

Bytes zeros(size_t count) {
    return Bytes(count, 0);
}

// A type must be exactly four characters, since the box format gives it a fixed four-byte field;
// hdlr uses this for its handler type too.
static void put_type(Bytes& out, const std::string& type) {
    if (type.size() != 4) {
        throw std::invalid_argument("box type must have four characters");
    }
    out.insert(out.end(), type.begin(), type.end());
}

Bytes header(uint32_t size_field, const std::string& type) {
    Bytes out;
    put_be32(out, size_field);
    put_type(out, type);
    return out;
}

Bytes box(const std::string& type, const Bytes& payload) {
    // The size counts the 8 header bytes, so box("free") is 00 00 00 08 followed by "free".
    Bytes out = header(static_cast<uint32_t>(8 + payload.size()), type);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes container(const std::string& type, std::initializer_list<Bytes> children) {
    return box(type, concat(children));
}

Bytes large_box(const std::string& type, const Bytes& payload, uint64_t large_size) {
    Bytes out = header(1, type);
    // 0 selects the real size of 16 header bytes plus payload; any other value is written as
    // given, which lets tests make the size lie.
    put_be64(out, large_size != 0 ? large_size : 16 + payload.size());
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes box_to_end(const std::string& type, const Bytes& payload) {
    // Size field 0, with the payload appended as given.
    Bytes out = header(0, type);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// The version 0 payload is 4 + 16 + 12 = 32 bytes; version 1 is 4 + 28 + 12 = 44. Any version
// other than 1 gets the 32-bit layout with the duration cut to 32 bits.
static Bytes time_header(uint32_t timescale, uint64_t duration, uint8_t version) {
    Bytes out;
    out.push_back(version);
    out.insert(out.end(), {0, 0, 0});
    if (version == 1) {
        put_be64(out, 0);  // creation time
        put_be64(out, 0);  // modification time
        put_be32(out, timescale);
        put_be64(out, duration);
    } else {
        put_be32(out, 0);
        put_be32(out, 0);
        put_be32(out, timescale);
        put_be32(out, static_cast<uint32_t>(duration));
    }
    out.resize(out.size() + 12, 0);  // rest of the box as real files carry it, never read
    return out;
}

Bytes mvhd(uint32_t timescale, uint64_t duration, uint8_t version) {
    return box("mvhd", time_header(timescale, duration, version));
}

Bytes mdhd(uint32_t timescale, uint64_t duration, uint8_t version) {
    return box("mdhd", time_header(timescale, duration, version));
}

Bytes hdlr(const std::string& handler_type) {
    Bytes payload = zeros(8);
    put_type(payload, handler_type);
    // 8 zero bytes before the type, the type, then 13 zero bytes: 25 payload bytes, 33 with the
    // header.
    payload.resize(payload.size() + 13, 0);  // reserved words and an empty name
    return box("hdlr", payload);
}

Bytes elst(uint8_t version, const std::vector<Edit>& edits, int64_t entry_count) {
    Bytes payload;
    payload.push_back(version);
    payload.insert(payload.end(), {0, 0, 0});
    // A non-negative entry_count is written in place of the real count, so it can disagree with
    // the entries that follow.
    put_be32(payload, static_cast<uint32_t>(entry_count >= 0 ? entry_count : edits.size()));
    for (const Edit& edit : edits) {
        if (version == 1) {
            put_be64(payload, edit.segment_duration);
            put_be64(payload, static_cast<uint64_t>(edit.media_time));
        } else {
            put_be32(payload, static_cast<uint32_t>(edit.segment_duration));
            put_be32(payload, static_cast<uint32_t>(edit.media_time));
        }
        // Each entry ends in its four rate bytes, by default 00 01 00 00; entries are 12 bytes in
        // version 0 and 20 in version 1.
        payload.insert(payload.end(), edit.rate, edit.rate + 4);
    }
    return box("elst", payload);
}

Bytes trak(const std::string& handler_type, uint32_t media_timescale, uint64_t media_duration,
           const Bytes& edit_list) {
    // Without an edit list, edts is empty and container's concat adds nothing for it.
    Bytes edts = edit_list.empty() ? Bytes{} : box("edts", edit_list);
    Bytes minf = container("minf", {container("stbl", {box("stsd", zeros(8))})});
    return container(
        "trak",
        {box("tkhd", zeros(84)), edts,
         container("mdia", {mdhd(media_timescale, media_duration), hdlr(handler_type), minf})});
}

Bytes movie(uint32_t movie_timescale, std::initializer_list<Bytes> tracks) {
    Bytes ftyp = box("ftyp", {'i', 's', 'o', 'm', 0, 0, 2, 0, 'i', 's', 'o', 'm'});
    // The mvhd carries duration 0 and the mdat holds 16 zero bytes, 24 with its header.
    Bytes moov = box("moov", concat({mvhd(movie_timescale, 0), concat(tracks)}));
    return concat({ftyp, moov, box("mdat", zeros(16))});
}

}  // namespace mp4
