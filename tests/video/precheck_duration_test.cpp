// The header boxes the pre-check reads ('mvhd', 'mdhd', 'hdlr', 'elst'), their payload rules,
// and the video duration derived from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "support/error_codes.h"
#include "support/mp4_builder.h"
#include "support/precheck_runner.h"

namespace {

using mp4::Bytes;
using mp4::Edit;

constexpr int kOk = 0;

// Builds ftyp, then a moov holding an mvhd with the given movie timescale followed by the video
// track and any other tracks in that order, then an mdat of eight zero bytes.
Bytes file_with(uint32_t movie_timescale, const Bytes& video_track,
                std::initializer_list<Bytes> other_tracks = {}) {
    Bytes tracks = video_track;
    for (const Bytes& t : other_tracks) {
        tracks.insert(tracks.end(), t.begin(), t.end());
    }
    return mp4::concat({mp4::box("ftyp", mp4::zeros(8)),
                        mp4::box("moov", mp4::concat({mp4::mvhd(movie_timescale, 0), tracks})),
                        mp4::box("mdat", mp4::zeros(8))});
}

// A track whose media box holds exactly the given boxes.
Bytes raw_track(std::initializer_list<Bytes> media_boxes, const Bytes& before_media = {}) {
    // The optional before_media bytes go inside the trak ahead of 'mdia'. Unlike mp4::trak,
    // nothing is added to the media box, so a test can leave out or break any box in it.
    return mp4::box("trak",
                    mp4::concat({before_media, mp4::box("mdia", mp4::concat(media_boxes))}));
}

Bytes edit_list(uint8_t version, const std::vector<Edit>& edits) {
    return mp4::elst(version, edits);
}

// The rate is four big-endian bytes of a 16.16 fixed-point number, so the default {0, 1, 0, 0} is
// exactly 1.0 and {0, 1, 0x80, 0} is 1.5.
Edit edit(uint64_t duration, int64_t media_time, std::array<uint8_t, 4> rate = {0, 1, 0, 0}) {
    Edit e{duration, media_time};
    std::copy(rate.begin(), rate.end(), e.rate);
    return e;
}

struct Case {
    const char* name;
    Bytes file;
    int expected;
    // Ignored for failing cases, which list 0 only to fill the field.
    int64_t duration_us;  // checked when the walk passes
};

// The file of each case gets its own pre-check run, and the case name labels any failed
// expectation.
void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const PrecheckRun run = run_precheck(c.file);
        EXPECT_EQ(run.result, c.expected) << c.name;
        if (c.expected == kOk) {
            EXPECT_EQ(run.header_duration_us, c.duration_us) << c.name;
        }
    }
}

// Without an edit list the duration is the media header's duration over its timescale, in
// microseconds. For example, 900000 / 90000 is 10 s, or 10000000 µs. A version 1 header carries 64
// bits, so 2^32 units at 1 MHz give 2^32 µs. Both all-ones and 0 give a duration of 0.
TEST(PrecheckDuration, MediaHeaderGivesTheDurationWithoutAnEditList) {
    // Rounding cases: 1/3 s is 333333.3 µs and becomes 333333, 2/3 s becomes 666667, and 1 unit at
    // 2 MHz is 0.5 µs and becomes 1. For the limit, 9223372036854 s is 9223372036854000000 µs,
    // which is still below the int64 maximum of 9223372036854775807, while one more second exceeds
    // it.
    run_cases({
        {"v0 90 kHz", file_with(1000, mp4::trak("vide", 90000, 900000)), kOk, 10000000},
        {"v1 90 kHz", file_with(1000, raw_track({mp4::mdhd(90000, 900000, 1), mp4::hdlr("vide")})),
         kOk, 10000000},
        {"v1 beyond 32 bits",
         file_with(1000, raw_track({mp4::mdhd(1000000, 0x100000000ull, 1), mp4::hdlr("vide")})),
         kOk, 0x100000000ll},
        // Rounded to the nearest microsecond, halves away from zero.
        {"one third", file_with(1000, mp4::trak("vide", 3, 1)), kOk, 333333},
        {"two thirds", file_with(1000, mp4::trak("vide", 3, 2)), kOk, 666667},
        {"half", file_with(1000, mp4::trak("vide", 2000000, 1)), kOk, 1},
        {"v0 duration all ones means none", file_with(1000, mp4::trak("vide", 1000, 0xFFFFFFFFu)),
         kOk, 0},
        {"v1 duration all ones means none",
         file_with(1000, raw_track({mp4::mdhd(1000, ~0ull, 1), mp4::hdlr("vide")})), kOk, 0},
        {"duration 0 means none", file_with(1000, mp4::trak("vide", 1000, 0)), kOk, 0},
        // The audio track's own header plays no part.
        {"audio ignored",
         file_with(1000, mp4::trak("vide", 25, 50), {mp4::trak("soun", 48000, 480000)}), kOk,
         2000000},
        {"largest value that fits",
         file_with(1000, raw_track({mp4::mdhd(1, 9223372036854ull, 1), mp4::hdlr("vide")})), kOk,
         9223372036854000000ll},
        {"one more than fits",
         file_with(1000, raw_track({mp4::mdhd(1, 9223372036855ull, 1), mp4::hdlr("vide")})),
         kInvalidData, 0},
    });
}

TEST(PrecheckDuration, EditListGivesTheDurationInTheMovieTimescale) {
    // The media header alone would give 9000000 / 90000 = 100 s, so any other result shows that
    // the edit list took over.
    const auto edited_track = [](const Bytes& elst) {
        return mp4::trak("vide", 90000, 9000000, elst);  // the media header says 100 s
    };
    // Edit durations are in the movie timescale: 1800 at 600 is 3 s, whatever the media time
    // (1024) is. Edits whose media time is -1 are skipped, and the rest are summed, also across
    // two lists: 1000 + 2500 ms is 3.5 s. Without an mvhd there is no timescale, so the walk
    // fails. Two entries of 2^63 overflow 64 bits, and 9223372036855 s does not fit in
    // microseconds.
    run_cases({
        {"one entry v0", file_with(1000, edited_track(edit_list(0, {edit(5000, 0)}))), kOk,
         5000000},
        {"one entry v1", file_with(600, edited_track(edit_list(1, {edit(1800, 1024)}))), kOk,
         3000000},
        {"empty edit skipped",
         file_with(1000, edited_track(edit_list(0, {edit(500, -1), edit(4000, 0)}))), kOk, 4000000},
        {"v1 empty edit skipped",
         file_with(1000, edited_track(edit_list(1, {edit(500, -1), edit(4000, 0)}))), kOk, 4000000},
        {"all edits empty give none",
         file_with(1000, edited_track(edit_list(0, {edit(5000, -1), edit(100, -1)}))), kOk, 0},
        {"no entries give none", file_with(1000, edited_track(edit_list(0, {}))), kOk, 0},
        {"entries add up",
         file_with(1000, edited_track(edit_list(0, {edit(1000, 0), edit(2500, 3000)}))), kOk,
         3500000},
        {"two edit lists add up",
         file_with(1000, edited_track(mp4::concat(
                             {edit_list(0, {edit(1000, 0)}), edit_list(1, {edit(2000, 0)})}))),
         kOk, 3000000},
        {"edit list without any mvhd",
         mp4::concat({mp4::box("ftyp", mp4::zeros(8)),
                      mp4::box("moov", edited_track(edit_list(0, {edit(5000, 0)})))}),
         kInvalidData, 0},
        {"sum overflows",
         file_with(1000, edited_track(edit_list(1, {edit(1ull << 63, 0), edit(1ull << 63, 0)}))),
         kInvalidData, 0},
        {"sum too large for microseconds",
         file_with(1, edited_track(edit_list(1, {edit(9223372036855ull, 0)}))), kInvalidData, 0},
    });
}

TEST(PrecheckDuration, EditListRules) {
    // The media header here gives 2000 / 1000 = 2 s, so a result of 2000000 means no edit list
    // counted, as in the last case, where with_elst({}) supplies the track and a broken 'elst'
    // sits outside it.
    const auto with_elst = [](const Bytes& elst) {
        return file_with(1000, mp4::trak("vide", 1000, 2000, elst));
    };
    // 256 entries of 10 ms are accepted (2560000 µs); the 257-entry list is one past that limit
    // and fails.
    std::vector<Edit> full(256, edit(10, 0));
    std::vector<Edit> over(257, edit(10, 0));
    // The rate must be exactly 1.0 on every entry, even an empty edit or a later one. Only
    // versions 0 and 1 are read, and the 8-byte head (version, flags, count) must be complete. In
    // the trailing-bytes case, one version 0 entry of 0x03E8 = 1000 ms at rate 1.0 gives 1 s, and
    // the five extra bytes after it are allowed.
    run_cases({
        {"rate 2.0", with_elst(edit_list(0, {edit(1000, 0, {0, 2, 0, 0})})), kInvalidData, 0},
        {"rate 1.5", with_elst(edit_list(0, {edit(1000, 0, {0, 1, 0x80, 0})})), kInvalidData, 0},
        {"rate 0", with_elst(edit_list(1, {edit(1000, 0, {0, 0, 0, 0})})), kInvalidData, 0},
        {"bad rate on an empty edit", with_elst(edit_list(0, {edit(1000, -1, {0, 2, 0, 0})})),
         kInvalidData, 0},
        {"bad rate on a later entry",
         with_elst(edit_list(0, {edit(1000, 0), edit(1000, 0, {1, 1, 0, 0})})), kInvalidData, 0},
        {"version 2", with_elst(mp4::box("elst", mp4::concat({{2, 0, 0, 0}, mp4::zeros(4)}))),
         kInvalidData, 0},
        {"256 entries", with_elst(edit_list(0, full)), kOk, 2560000},
        {"257 entries", with_elst(edit_list(0, over)), kInvalidData, 0},
        {"count beyond the payload", with_elst(mp4::elst(0, {edit(1000, 0)}, 2)), kInvalidData, 0},
        {"v1 count beyond the payload", with_elst(mp4::elst(1, {edit(1000, 0)}, 2)), kInvalidData,
         0},
        {"head cut short", with_elst(mp4::box("elst", mp4::zeros(7))), kInvalidData, 0},
        // Extra bytes after the entries are allowed.
        {"trailing bytes",
         with_elst(mp4::box("elst", mp4::concat({{0, 0, 0, 0, 0, 0, 0, 1},
                                                 {0, 0, 0x03, 0xE8, 0, 0, 0, 0, 0, 1, 0, 0},
                                                 mp4::zeros(5)}))),
         kOk, 1000000},
        // Outside a track an 'elst' is not read at all, whatever it holds.
        {"broken elst outside a track",
         mp4::concat({with_elst({}), mp4::container("edts", {mp4::box("elst", {9})})}), kOk,
         2000000},
    });
}

TEST(PrecheckDuration, TimeHeaderRules) {
    // Its 2000 / 1000 gives 2 s, so each movie_with case that passes reports 2000000, showing that
    // the extra box did not change the duration.
    const Bytes good_track = mp4::trak("vide", 1000, 2000);
    const auto movie_with = [&](const Bytes& extra) {
        return mp4::concat(
            {mp4::box("ftyp", mp4::zeros(8)),
             mp4::box("moov", mp4::concat({mp4::mvhd(1000, 0), extra, good_track}))});
    };
    // A v0 mdhd is 4 bytes of version and flags plus two 4-byte times, then the timescale and
    // duration, so exactly 20 bytes holding 10 and 25 give 2.5 s. An mdhd outside a track still
    // fails at timescale 0, but otherwise does not count: its 10 / 1 would be 10 s. The last mvhd
    // sets the edits' timescale: 3000 at 3000 is 1 s, not the 3 s that the first mvhd would give.
    run_cases({
        {"mdhd version 2",
         file_with(1000, raw_track({mp4::mdhd(1000, 2000, 2), mp4::hdlr("vide")})), kInvalidData,
         0},
        {"mdhd timescale 0", file_with(1000, mp4::trak("vide", 0, 2000)), kInvalidData, 0},
        {"mdhd timescale 0 outside a track", movie_with(mp4::box("mdia", mp4::mdhd(0, 10))),
         kInvalidData, 0},
        {"mdhd outside a track is checked, not stored",
         movie_with(mp4::box("mdia", mp4::mdhd(1, 10))), kOk, 2000000},
        {"mvhd timescale 0", movie_with(mp4::mvhd(0, 0)), kInvalidData, 0},
        {"mvhd version 3", movie_with(mp4::mvhd(1000, 0, 3)), kInvalidData, 0},
        {"mvhd v1", movie_with(mp4::mvhd(1000, 5, 1)), kOk, 2000000},
        {"mvhd payload of 19 bytes", movie_with(mp4::box("mvhd", mp4::zeros(19))), kInvalidData, 0},
        {"v1 mdhd payload of 31 bytes",
         file_with(1000, raw_track({mp4::box("mdhd", mp4::concat({{1}, mp4::zeros(30)})),
                                    mp4::hdlr("vide")})),
         kInvalidData, 0},
        {"v0 mdhd of exactly 20 bytes",
         file_with(1000, raw_track({mp4::box("mdhd", mp4::concat({mp4::zeros(12),
                                                                  {0, 0, 0, 10, 0, 0, 0, 25}})),
                                    mp4::hdlr("vide")})),
         kOk, 2500000},
        {"hdlr cut short in a track",
         file_with(1000, raw_track({mp4::mdhd(1000, 10), mp4::box("hdlr", mp4::zeros(11))})),
         kInvalidData, 0},
        {"hdlr cut short outside a track is skipped", movie_with(mp4::box("hdlr", mp4::zeros(3))),
         kOk, 2000000},
        // The last 'mvhd' sets the timescale of the edit lists.
        {"last mvhd wins",
         mp4::concat(
             {mp4::box("ftyp", mp4::zeros(8)),
              mp4::box("moov", mp4::concat({mp4::mvhd(1000, 0),
                                            mp4::trak("vide", 1, 1, edit_list(0, {edit(3000, 0)})),
                                            mp4::mvhd(3000, 0)}))}),
         kOk, 1000000},
    });
}

}  // namespace
