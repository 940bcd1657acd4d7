// MP4 box-tree walk over the caller's callbacks. Every value read here is big-endian, as ISO
// BMFF defines. Only box headers and the payloads of 'mvhd', 'mdhd', 'hdlr' and 'elst' are read;
// everything else is skipped by its size, so the cost grows with the number of boxes only.
#include "mp4_precheck.h"

#include <cstring>
#include <limits>

#include "decoder_handle.h"
#include "ffmpeg_compat.h"

namespace vornik::video {

namespace {

// The helpers and the walk return 0 or this value; check_mp4_headers turns it into
// AVERROR_INVALIDDATA.
constexpr int kWalkFailed = -1;
constexpr uint64_t kMaxPosition = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
// Largest duration that still fits in microseconds as int64.
constexpr uint64_t kMaxDurationValue =
    static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) / 1000000;

// In ISO BMFF a size field of 0 means the box runs to the end of its enclosing range. A size of 1
// means a 64-bit size follows the type, which makes the header 16 bytes instead of 8.
constexpr uint32_t kSizeToEnd = 0;
constexpr uint32_t kSizeIsLarge = 1;
constexpr uint64_t kHeaderBytes = 8;
constexpr uint64_t kLargeHeaderBytes = 16;

uint32_t read_be32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

uint64_t read_be64(const uint8_t* p) {
    return (static_cast<uint64_t>(read_be32(p)) << 32) | read_be32(p + 4);
}

bool is_type(const uint8_t* type, const char (&name)[5]) {
    return std::memcmp(type, name, 4) == 0;
}

// 'mvhd' and 'mdhd' share their first fields; reads timescale and duration of either version.
int read_time_header(mp4_walk& walk, uint64_t payload, uint64_t payload_size, uint32_t* timescale,
                     uint64_t* duration) {
    // The buffer fits the version 1 layout. The first 20 bytes cover all of version 0 and also
    // hold the version byte.
    uint8_t head[32];
    if (payload_size < 20 || read_exact_at(walk, payload, head, 20) != 0) {
        return kWalkFailed;
    }
    const uint8_t version = head[0];
    // Version 1 has 4 bytes of version and flags, then 8-byte creation and modification times. So
    // the timescale is at offset 20 and the 64-bit duration at 24. An all-ones duration is stored
    // as 0, the value for no duration.
    if (version == 1) {
        if (payload_size < 32 || read_exact_at(walk, payload, head, 32) != 0) {
            return kWalkFailed;
        }
        *timescale = read_be32(head + 20);
        const uint64_t value = read_be64(head + 24);
        *duration = value == std::numeric_limits<uint64_t>::max() ? 0 : value;
    } else if (version == 0) {
        *timescale = read_be32(head + 12);
        // Version 0 uses 4-byte times, so the timescale is at offset 12 and the 32-bit duration at
        // 16.
        const uint32_t value = read_be32(head + 16);
        *duration = value == std::numeric_limits<uint32_t>::max() ? 0 : value;
    } else {
        return kWalkFailed;
    }
    // A zero timescale fails the box, so a track's media_timescale is never 0 once its 'mdhd' has
    // been read.
    return *timescale == 0 ? kWalkFailed : 0;
}

int read_handler(mp4_walk& walk, uint64_t payload, uint64_t payload_size, mp4_track* track) {
    uint8_t head[12];
    if (payload_size < 12 || read_exact_at(walk, payload, head, 12) != 0) {
        return kWalkFailed;
    }
    // The handler type comes after 4 bytes of version and flags and 4 pre_defined bytes. A later
    // 'hdlr' in the same track overwrites this flag.
    track->is_video = is_type(head + 8, "vide") ? 1 : 0;
    return 0;
}

int read_edit_list(mp4_walk& walk, uint64_t payload, uint64_t payload_size, mp4_track* track) {
    uint8_t head[8];
    if (payload_size < 8 || read_exact_at(walk, payload, head, 8) != 0) {
        return kWalkFailed;
    }
    const uint8_t version = head[0];
    if (version > 1) {
        return kWalkFailed;
    }
    // Each entry holds a segment duration, a media time and a 4-byte rate. That is 4+4+4 bytes in
    // version 0 and 8+8+4 in version 1.
    const uint64_t entry_size = version == 0 ? 12 : 20;
    const uint32_t count = read_be32(head + 4);
    // count is capped first, so count * entry_size is at most 256 * 20 = 5120. payload_size is at
    // least 8 here, so the subtraction cannot wrap.
    if (count > kMaxEditEntries || payload_size - 8 < count * entry_size) {
        return kWalkFailed;
    }
    track->has_edit_list = 1;
    static const uint8_t kRateOne[4] = {0x00, 0x01, 0x00, 0x00};
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t entry[20];
        if (read_exact_at(walk, payload + 8 + i * entry_size, entry,
                          static_cast<int32_t>(entry_size)) != 0) {
            return kWalkFailed;
        }
        // Only a rate of exactly 1.0 in 16.16 fixed point is accepted; any other rate fails the
        // walk.
        if (std::memcmp(entry + entry_size - 4, kRateOne, 4) != 0) {
            return kWalkFailed;
        }
        uint64_t segment_duration;
        bool empty_edit;  // negative media time
        if (version == 0) {
            segment_duration = read_be32(entry);
            // Only the top bit is tested, so every negative media time counts as an empty edit and
            // adds nothing to edit_total.
            empty_edit = (read_be32(entry + 4) >> 31) != 0;
        } else {
            segment_duration = read_be64(entry);
            empty_edit = (read_be64(entry + 8) >> 63) != 0;
        }
        if (empty_edit) {
            continue;
        }
        // A sum that would go past 2^64 - 1 fails instead of wrapping to a small value.
        if (segment_duration > std::numeric_limits<uint64_t>::max() - track->edit_total) {
            return kWalkFailed;
        }
        track->edit_total += segment_duration;
    }
    return 0;
}

}  // namespace

int read_exact_at(mp4_walk& walk, uint64_t position, uint8_t* buffer, int32_t count) {
    // The stop test runs before every read, so a cancel or a passed deadline is seen between any
    // two box reads.
    if (must_stop(walk.decoder)) {
        return kWalkFailed;
    }
    // position is compared with file_size before the subtraction, so the subtraction cannot wrap.
    // The last test keeps the cast to int64 from going negative.
    if (count < 0 || position > walk.file_size ||
        walk.file_size - position < static_cast<uint64_t>(count) || position > kMaxPosition) {
        return kWalkFailed;
    }
    const vnv_io& io = walk.decoder->io;
    const int64_t target = static_cast<int64_t>(position);
    // The callback must return exactly the target position; any other result fails.
    if (io.seek(io.user, target, 0) != target) {
        return kWalkFailed;
    }
    int32_t have = 0;
    while (have < count) {
        const int32_t wanted = count - have;
        const int32_t got = io.read(io.user, buffer + have, wanted);
        // A read of 0 or less, or of more bytes than asked, fails. Short reads loop until count
        // bytes have arrived.
        if (got < 1 || got > wanted) {
            return kWalkFailed;
        }
        have += got;
    }
    return 0;
}

int walk_boxes(mp4_walk& walk, uint64_t start, uint64_t end, int32_t depth, mp4_track* track) {
    // Depth first, so that an empty container nested too deep also fails.
    if (depth > kMaxBoxDepth) {
        return kWalkFailed;
    }
    uint64_t p = start;
    while (p < end) {
        const uint64_t remaining = end - p;
        if (remaining < kHeaderBytes) {
            return kWalkFailed;
        }
        uint8_t header[8];
        if (read_exact_at(walk, p, header, 8) != 0) {
            return kWalkFailed;
        }
        // The count is checked after each header is read, so at most 2048 headers are accepted
        // across all depths and the 2049th fails.
        if (walk.box_count >= kMaxBoxHeaders) {
            return kWalkFailed;
        }
        ++walk.box_count;

        const uint32_t size_field = read_be32(header);
        const uint8_t* type = header + 4;
        uint64_t header_bytes = kHeaderBytes;
        uint64_t box_size;
        if (size_field == kSizeIsLarge) {
            uint8_t large[8];
            if (remaining < kLargeHeaderBytes || read_exact_at(walk, p + 8, large, 8) != 0) {
                return kWalkFailed;
            }
            box_size = read_be64(large);
            header_bytes = kLargeHeaderBytes;
        } else if (size_field == kSizeToEnd) {
            box_size = remaining;
        } else {
            box_size = size_field;
        }
        // Each box must hold its own header and fit in what is left of its range, so p moves
        // forward by at least 8 bytes and the loop ends. For example, at p 100 with end 1000, a
        // large size of 200 gives a payload from 116 to 300.
        if (box_size < header_bytes || box_size > remaining) {
            return kWalkFailed;
        }
        const uint64_t payload = p + header_bytes;
        const uint64_t payload_end = p + box_size;
        const uint64_t payload_size = box_size - header_bytes;

        int result = 0;
        if (is_type(type, "trak")) {
            // Each 'trak' takes a new slot even if it turns out empty; a 17th track fails.
            if (walk.track_count >= kMaxTracks) {
                return kWalkFailed;
            }
            mp4_track* slot = &walk.tracks[walk.track_count];
            ++walk.track_count;
            result = walk_boxes(walk, payload, payload_end, depth + 1, slot);
        } else if (is_type(type, "moov") || is_type(type, "mdia") || is_type(type, "edts")) {
            result = walk_boxes(walk, payload, payload_end, depth + 1, track);
        } else if (is_type(type, "mvhd")) {
            uint32_t timescale = 0;
            uint64_t duration = 0;
            result = read_time_header(walk, payload, payload_size, &timescale, &duration);
            if (result == 0) {
                walk.movie_timescale = timescale;
            }
        } else if (is_type(type, "mdhd")) {
            uint32_t timescale = 0;
            uint64_t duration = 0;
            result = read_time_header(walk, payload, payload_size, &timescale, &duration);
            // An 'mdhd' outside any 'trak' is still parsed, so its errors still fail the walk, but
            // its values are dropped.
            if (result == 0 && track != nullptr) {
                track->media_timescale = timescale;
                track->media_duration = duration;
            }
        } else if (is_type(type, "hdlr") && track != nullptr) {
            result = read_handler(walk, payload, payload_size, track);
        } else if (is_type(type, "elst") && track != nullptr) {
            result = read_edit_list(walk, payload, payload_size, track);
        }
        if (result != 0) {
            return kWalkFailed;
        }
        p = payload_end;
    }
    return 0;
}

int check_mp4_headers(vnv_decoder* decoder, uint64_t file_size) {
    mp4_walk walk{};
    walk.decoder = decoder;
    walk.file_size = file_size;
    if (walk_boxes(walk, 0, file_size, 0, nullptr) != 0) {
        return AVERROR_INVALIDDATA;
    }
    // Hand the file to the demuxer from its start; deliberately not behind the stop test.
    if (decoder->io.seek(decoder->io.user, 0, 0) != 0) {
        return AVERROR_INVALIDDATA;
    }
    if (walk.track_count == 0) {
        return AVERROR_INVALIDDATA;
    }
    int video_tracks = 0;
    for (int32_t i = 0; i < walk.track_count; ++i) {
        const mp4_track& track = walk.tracks[i];
        if (track.is_video == 0) {
            continue;
        }
        ++video_tracks;
        const bool edited = track.has_edit_list == 1;
        // An edit list, when present, takes priority. Its total is in the movie timescale from
        // 'mvhd', while the 'mdhd' duration uses the track's own timescale.
        const uint64_t value = edited ? track.edit_total : track.media_duration;
        const uint32_t timescale = edited ? walk.movie_timescale : track.media_timescale;
        if (value == 0) {
            continue;  // the headers give no duration
        }
        // Capping value at INT64_MAX / 1,000,000 keeps the product with 1,000,000 inside int64.
        // For example, edit_total 90000 with movie timescale 1000 gives 90,000,000 µs, which is 90
        // s.
        if (timescale == 0 || value > kMaxDurationValue) {
            return AVERROR_INVALIDDATA;
        }
        decoder->header_duration_us = av_rescale(static_cast<int64_t>(value), 1000000, timescale);
    }
    // Any number of non-video tracks may be present, but exactly one track must be video.
    return video_tracks == 1 ? 0 : AVERROR_INVALIDDATA;
}

}  // namespace vornik::video
