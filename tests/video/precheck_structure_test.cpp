// The box walk's structural limits: ranges, box sizes, depth, header count and track count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_codes.h"
#include "support/mp4_builder.h"
#include "support/precheck_runner.h"

namespace {

using mp4::Bytes;

// The result every passing case expects; failures are compared against the kInvalidData value from
// error_codes.h.
constexpr int kOk = 0;

// Baseline that passes: ftyp, a moov with an mvhd and one 'vide' track, and a 16-byte mdat; most
// cases append bad bytes after it.
Bytes video_movie() {
    return mp4::movie(1000, {mp4::trak("vide", 1000, 3000)});
}

// Wraps innermost in levels boxes of the same type, innermost first; levels 0 returns innermost
// unchanged. E.g. nested("moov", 2) is a 16-byte moov holding an 8-byte empty moov.
Bytes nested(const std::string& type, int levels, const Bytes& innermost = {}) {
    Bytes inside = innermost;
    for (int i = 0; i < levels; ++i) {
        inside = mp4::box(type, inside);
    }
    return inside;
}

// Each empty 'free' box is 8 bytes and adds one header to the walk, so count boxes give count * 8
// bytes and count headers.
Bytes free_boxes(int count) {
    Bytes out;
    for (int i = 0; i < count; ++i) {
        const Bytes one = mp4::box("free");
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

struct Case {
    const char* name;
    Bytes file;
    int expected;
};

// EXPECT_EQ rather than ASSERT keeps the later cases running after a failure; the name tells which
// case failed.
void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(run_precheck(c.file).result, c.expected) << c.name;
    }
}

// With 1 or 7 stray bytes, fewer than the 8 header bytes remain. The size-2 case still has 16
// bytes after it, so it fails on the size field alone and not for lack of data.
TEST(PrecheckStructure, BoxesMustTileTheirRangeExactly) {
    std::vector<Case> cases = {
        {"plain movie", video_movie(), kOk},
        {"1 stray byte at the end", mp4::concat({video_movie(), mp4::zeros(1)}), kInvalidData},
        {"7 stray bytes at the end", mp4::concat({video_movie(), mp4::zeros(7)}), kInvalidData},
        {"last box with size 0 takes the rest",
         mp4::concat({video_movie(), mp4::box_to_end("mdat", mp4::zeros(5))}), kOk},
        {"size-0 box with only its header", mp4::concat({video_movie(), mp4::box_to_end("free")}),
         kOk},
        {"box larger than the file", mp4::concat({video_movie(), mp4::header(9, "free")}),
         kInvalidData},
        {"box size field below the header length",
         mp4::concat({video_movie(), mp4::header(7, "free")}), kInvalidData},
        {"box size field 2", mp4::concat({video_movie(), mp4::header(2, "free"), mp4::zeros(8)}),
         kInvalidData},
    };
    // Each stray count from 1 to 7 becomes the whole payload of a second top-level moov.
    for (int stray = 1; stray <= 7; ++stray) {
        // Inside a container, a remainder too small for a header fails as well.
        cases.push_back({"stray bytes inside moov",
                         mp4::concat({video_movie(), mp4::box("moov", mp4::zeros(stray))}),
                         kInvalidData});
    }
    run_cases(cases);
}

TEST(PrecheckStructure, ChildBoxMustFitItsParent) {
    Bytes moov = mp4::box("moov", mp4::concat({mp4::mvhd(1000, 0), mp4::trak("vide", 1000, 10)}));
    // The track is the moov's last child (after the moov header and the 40-byte mvhd). Grow
    // its size field by 4: it now runs past the end of its moov, while the file still has
    // bytes after the moov.
    Bytes overlong = moov;
    // The mvhd is 8 header bytes plus a 32-byte version 0 payload (4 version/flag bytes, four
    // 32-bit fields, 12 trailing zero bytes).
    const size_t trak_at = 8 + 40;
    // Checks that the offset really points at the trak header before its size is patched; the type
    // sits 4 bytes after the size field.
    ASSERT_EQ(std::string(overlong.begin() + trak_at + 4, overlong.begin() + trak_at + 8), "trak");
    // Only the low 16 bits of the big-endian size are read, which holds the whole value here: tkhd
    // 92 + mdia 113 + header 8 gives 213, patched to 217.
    const uint32_t trak_size = (uint32_t{overlong[trak_at + 2]} << 8) | overlong[trak_at + 3];
    // The high byte is written as well, so a carry out of the low byte would not be lost.
    overlong[trak_at + 2] = static_cast<uint8_t>((trak_size + 4) >> 8);
    overlong[trak_at + 3] = static_cast<uint8_t>(trak_size + 4);
    // Both files end in the same 16-byte free box, so the patched size field is the only
    // difference between them.
    run_cases({
        {"fitting", mp4::concat({moov, mp4::box("free", mp4::zeros(8))}), kOk},
        {"child past its parent", mp4::concat({overlong, mp4::box("free", mp4::zeros(8))}),
         kInvalidData},
    });
}

TEST(PrecheckStructure, LargeSizeBoxes) {
    // A 64-bit box is 16 header bytes (size field 1, type, 8-byte size); 15 is below that header,
    // and 8 counts only the 32-bit part. The 21-byte case has 20 bytes, and 2^64-1 is too large to
    // add to any file offset.
    run_cases({
        {"64-bit size", mp4::concat({video_movie(), mp4::large_box("mdat", mp4::zeros(20))}), kOk},
        {"64-bit size container",
         mp4::concat({mp4::box("ftyp", mp4::zeros(8)),
                      mp4::large_box(
                          "moov", mp4::concat({mp4::mvhd(600, 0), mp4::trak("vide", 600, 600)}))}),
         kOk},
        {"largesize 16, empty payload", mp4::concat({video_movie(), mp4::large_box("free", {})}),
         kOk},
        {"largesize 15", mp4::concat({video_movie(), mp4::large_box("free", {}, 15)}),
         kInvalidData},
        {"largesize 8", mp4::concat({video_movie(), mp4::large_box("free", mp4::zeros(8), 8)}),
         kInvalidData},
        {"largesize beyond the file",
         mp4::concat({video_movie(), mp4::large_box("mdat", mp4::zeros(4), 21)}), kInvalidData},
        {"largesize 2^64-1",
         mp4::concat({video_movie(), mp4::large_box("mdat", mp4::zeros(4), ~0ull)}), kInvalidData},
        // Size field 1 with fewer than 16 bytes left in the range.
        {"largesize cut off", mp4::concat({video_movie(), mp4::header(1, "mdat"), mp4::zeros(7)}),
         kInvalidData},
    });
}

TEST(PrecheckStructure, NestingDepthIsLimitedEvenForEmptyContainers) {
    // Running the same pair for three container types shows the six-level limit does not depend on
    // the box type.
    for (const std::string type : {"moov", "mdia", "edts"}) {
        run_cases({
            {"six levels", mp4::concat({video_movie(), nested(type, 6)}), kOk},
            {"seven levels", mp4::concat({video_movie(), nested(type, 7)}), kInvalidData},
        });
    }
    // A track too deep: its own payload lies at depth 7.
    run_cases({
        {"track inside five moovs",
         mp4::concat(
             {mp4::box("ftyp", mp4::zeros(8)),
              nested("moov", 4, mp4::concat({mp4::mvhd(1000, 0), mp4::trak("vide", 1000, 10)}))}),
         kOk},
        {"track inside six moovs",
         mp4::concat(
             {mp4::box("ftyp", mp4::zeros(8)),
              nested("moov", 6, mp4::concat({mp4::mvhd(1000, 0), mp4::trak("vide", 1000, 10)}))}),
         kInvalidData},
    });
}

TEST(PrecheckStructure, BoxHeadersAreCountedOverTheWholeWalk) {
    const Bytes base = video_movie();
    // The baseline's own header count as the precheck reports it; the rest of the 2048 are made up
    // from free boxes.
    const int32_t base_headers = run_precheck(base).box_count;
    ASSERT_GT(base_headers, 0);
    // Spread the rest over two depths: free boxes inside an extra container, and at the top.
    const int nested_free = 1000;
    // The 1 is the edts container's own header. If base_headers were 12, top_free would be 2048 -
    // 12 - 1 - 1000 = 1035.
    const int top_free = 2048 - base_headers - 1 - nested_free;
    // At least one top-level free box is needed, since with_large swaps one of them for a large
    // box.
    ASSERT_GT(top_free, 0);
    const Bytes at_limit =
        mp4::concat({base, mp4::box("edts", free_boxes(nested_free)), free_boxes(top_free)});
    const PrecheckRun limit = run_precheck(at_limit);
    EXPECT_EQ(limit.box_count, 2048);
    EXPECT_EQ(limit.result, kOk);

    // One more free box than the limit fails, so 2048 headers are allowed and 2049 are not.
    EXPECT_EQ(run_precheck(mp4::concat({at_limit, free_boxes(1)})).result, kInvalidData);
    // 64-bit sizes don't count as extra headers.
    const Bytes with_large = mp4::concat({base, mp4::box("edts", free_boxes(nested_free)),
                                          free_boxes(top_free - 1), mp4::large_box("free", {})});
    EXPECT_EQ(run_precheck(with_large).result, kOk);
}

TEST(PrecheckStructure, AtMostSixteenTracksOfAnyKind) {
    // One 'vide' track plus count - 1 'soun' tracks, so each movie keeps exactly one video track
    // and only the track count varies.
    auto movie_with_tracks = [](int count) {
        Bytes tracks = mp4::trak("vide", 1000, 100);
        for (int i = 1; i < count; ++i) {
            const Bytes sound = mp4::trak("soun", 48000, 4800);
            tracks.insert(tracks.end(), sound.begin(), sound.end());
        }
        return mp4::concat({mp4::box("ftyp", mp4::zeros(8)),
                            mp4::box("moov", mp4::concat({mp4::mvhd(1000, 0), tracks}))});
    };
    run_cases({
        {"16 tracks", movie_with_tracks(16), kOk},
        {"17 tracks", movie_with_tracks(17), kInvalidData},
        // Tracks in a second moov count towards the same limit.
        {"16 + 1 in another moov",
         mp4::concat({movie_with_tracks(16), mp4::box("moov", mp4::trak("soun", 1, 1))}),
         kInvalidData},
    });
}

TEST(PrecheckStructure, ExactlyOneVideoTrack) {
    // Wraps mp4::movie with a movie timescale of 1000.
    auto movie = [](std::initializer_list<Bytes> tracks) { return mp4::movie(1000, tracks); };
    run_cases({
        {"no track at all",
         mp4::concat({mp4::box("ftyp", mp4::zeros(8)), mp4::box("moov", mp4::mvhd(1000, 0))}),
         kInvalidData},
        {"audio only", movie({mp4::trak("soun", 48000, 48000)}), kInvalidData},
        {"two video tracks", movie({mp4::trak("vide", 1000, 10), mp4::trak("vide", 1000, 10)}),
         kInvalidData},
        {"video and audio", movie({mp4::trak("soun", 48000, 48000), mp4::trak("vide", 1000, 10)}),
         kOk},
        {"video and text", movie({mp4::trak("vide", 1000, 10), mp4::trak("text", 1000, 10)}), kOk},
        // The track's last handler box decides.
        {"vide then soun handler",
         movie({mp4::container(
             "trak", {mp4::box("mdia", mp4::concat({mp4::mdhd(1000, 10), mp4::hdlr("vide"),
                                                    mp4::hdlr("soun")}))})}),
         kInvalidData},
        {"soun then vide handler",
         movie({mp4::container(
             "trak", {mp4::box("mdia", mp4::concat({mp4::mdhd(1000, 10), mp4::hdlr("soun"),
                                                    mp4::hdlr("vide")}))})}),
         kOk},
        // A handler box outside any track marks nothing.
        {"vide handler in moov only",
         mp4::concat({mp4::box("ftyp", mp4::zeros(8)),
                      mp4::box("moov", mp4::concat({mp4::mvhd(1000, 0), mp4::hdlr("vide"),
                                                    mp4::trak("soun", 1, 1)}))}),
         kInvalidData},
    });
}

}  // namespace
