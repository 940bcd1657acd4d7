// The MP4 header pre-check: a walk over the file's box tree, through the caller's own read and
// seek callbacks (never through FFmpeg), that bounds the file's structure and derives the header
// duration of its one video track.
#ifndef VORNIK_VIDEO_MP4_PRECHECK_H
#define VORNIK_VIDEO_MP4_PRECHECK_H

#include <cstdint>

#include "vnv_decoder.h"

namespace vornik::video {

constexpr int kMaxBoxDepth = 6;
constexpr int32_t kMaxBoxHeaders = 2048;
constexpr int32_t kMaxTracks = 16;
constexpr uint32_t kMaxEditEntries = 256;

// One 'trak' box's slot.
struct mp4_track {
    uint32_t is_video;         // the track's last 'hdlr' says "vide"
    uint32_t media_timescale;  // from 'mdhd'
    uint64_t media_duration;   // from 'mdhd', in media_timescale
    uint64_t edit_total;       // sum of non-empty edit segment durations, in the movie timescale
    uint32_t has_edit_list;    // an 'elst' passed its head checks
};

// State of one pre-check.
struct mp4_walk {
    vnv_decoder* decoder;  // whose callbacks, cancel flag and deadline the walk uses
    uint64_t file_size;
    uint32_t movie_timescale;  // from the last 'mvhd' met; 0 until then
    mp4_track tracks[kMaxTracks];
    int32_t track_count;
    int32_t box_count;  // box headers read so far, all depths together
};

// Walks the file and sets decoder->header_duration_us (left 0 when the headers give no
// duration). Puts the caller's file position back at 0 on success. Called by the opening after
// the size test, before any FFmpeg object exists. Returns 0 or AVERROR_INVALIDDATA.
int check_mp4_headers(vnv_decoder* decoder, uint64_t file_size);

// Walks the boxes tiling [start, end), recursing into containers; 0 or -1.
int walk_boxes(mp4_walk& walk, uint64_t start, uint64_t end, int32_t depth, mp4_track* track);

// Reads exactly count bytes at position through the caller's callbacks, after the stop test;
// 0 or -1.
int read_exact_at(mp4_walk& walk, uint64_t position, uint8_t* buffer, int32_t count);

}  // namespace vornik::video

#endif  // VORNIK_VIDEO_MP4_PRECHECK_H
