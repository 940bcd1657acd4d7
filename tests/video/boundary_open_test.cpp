// The checks with which vnv_open and vnv_probe receive their records, the message buffer rule
// and the size query that starts the opening.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "support/error_codes.h"
#include "support/memory_io.h"
#include "support/mp4_builder.h"
#include "support/test_records.h"
#include "vornik_video.h"

namespace {

const char kInfoAbi[] = "Info ABI mismatch";
const char kDecoderAbi[] = "Decoder ABI mismatch";
const char kBadBounds[] = "Invalid decoder bounds";
const char kTooLarge[] = "MP4 member exceeds256MiB bound";
const char kBadHeaders[] = "Invalid MP4 duration/edit headers";

// A small file whose size query answers 0, so that every opening that gets past the record
// and bounds checks stops at the size step with a message of its own.
struct EmptySizeFile {
    EmptySizeFile() { file.reported_size = 0; }
    MemoryFile file{mp4::zeros(64)};
};

struct OpenResult {
    int32_t result;
    std::string message;
    bool out_is_null;
};

// Opens through vnv_open with a buffer and an output pointer chosen so that the result shows
// whether the library wrote a message and whether it cleared the handle.
OpenResult open_with(const vnv_io* io, const vnv_bounds* bounds) {
    char message[128];
    // The buffer is filled with 'x' and terminated, so an unwritten message reads as a run of x's
    // rather than an empty string and cannot be mistaken for a written one.
    std::memset(message, 'x', sizeof message);
    message[sizeof message - 1] = '\0';
    vnv_decoder* handle = reinterpret_cast<vnv_decoder*>(0x1);  // must be cleared
    const int32_t result = vnv_open(io, bounds, &handle, message, sizeof message);
    // out_is_null is true only if vnv_open overwrote the non-null placeholder handle with nullptr.
    return {result, message, handle == nullptr};
}

TEST(BoundaryProbe, RejectsMissingOrWrongInfoBeforeAnythingElse) {
    // The buffer starts with known text so the test can see that the message was replaced, not
    // just left alone.
    char message[64] = "untouched";
    // With every pointer null, the info check fails first, so the message names the info record
    // and not the decoder record.
    EXPECT_EQ(vnv_probe(nullptr, nullptr, nullptr, message, sizeof message), kInvalidData);
    EXPECT_STREQ(message, kInfoAbi);

    vnv_info info{};
    // 55 and 57 lie one each side of the 56 that the success test expects in info.size, and 0 is
    // the zero-initialised record; all three must fail in the same way as a null record.
    for (uint32_t size : {0u, 55u, 57u}) {
        info.size = size;
        // Restored on each pass so that each size's own write is what gets compared.
        std::strcpy(message, "untouched");
        EXPECT_EQ(vnv_probe(nullptr, nullptr, &info, message, sizeof message), kInvalidData);
        EXPECT_STREQ(message, kInfoAbi) << "info size " << size;
    }
}

TEST(BoundaryProbe, LeavesInfoUntouchedWhenTheOpeningFails) {
    EmptySizeFile f;
    const vnv_io io = f.file.io();
    const vnv_bounds bounds = valid_bounds();
    vnv_info info;
    // The 0xAB fill, with only size set correctly, lets the memcmp below catch a write to any byte
    // of the record, padding included.
    std::memset(&info, 0xAB, sizeof info);
    info.size = sizeof(vnv_info);
    vnv_info before = info;
    char message[64] = "";
    // EmptySizeFile reports a size of 0, which the size step rejects with the too-large message,
    // so the probe fails after the records pass their checks.
    EXPECT_EQ(vnv_probe(&io, &bounds, &info, message, sizeof message), kInvalidData);
    EXPECT_STREQ(message, kTooLarge);
    EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);
}

TEST(BoundaryMessages, TextIsCutToFitAndAlwaysTerminated) {
    struct Case {
        size_t buffer_size;
        const char* expected;
    };
    // kInfoAbi holds 17 characters, so size 1 leaves room only for the terminator, 5 gives "Info"
    // plus NUL, 17 gives 16 characters, and 18 or more gives the whole text.
    const Case cases[] = {
        {1, ""},
        {5, "Info"},
        {sizeof kInfoAbi - 1, "Info ABI mismatc"},
        {sizeof kInfoAbi, kInfoAbi},
        {64, kInfoAbi},
    };
    for (const Case& c : cases) {
        char buffer[80];
        // The 80-byte buffer is larger than every size tested, so buffer[c.buffer_size] stays
        // inside the array and still holds '#' unless the library wrote past the given size.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(vnv_probe(nullptr, nullptr, nullptr, buffer, c.buffer_size), kInvalidData);
        EXPECT_STREQ(buffer, c.expected) << "buffer size " << c.buffer_size;
        // Nothing beyond the given size is touched.
        EXPECT_EQ(buffer[c.buffer_size], '#') << "buffer size " << c.buffer_size;
    }
}

TEST(BoundaryMessages, NullBufferOrZeroSizeGetsNothingButTheSameResult) {
    char buffer[16] = "untouched";
    // A size of 0 means no byte may be written, not even a terminator.
    EXPECT_EQ(vnv_probe(nullptr, nullptr, nullptr, buffer, 0), kInvalidData);
    EXPECT_STREQ(buffer, "untouched");
    // A null buffer with a nonzero size must be skipped without being dereferenced, while the
    // result code stays the same.
    EXPECT_EQ(vnv_probe(nullptr, nullptr, nullptr, nullptr, 64), kInvalidData);

    vnv_decoder* handle = nullptr;
    EXPECT_EQ(vnv_open(nullptr, nullptr, &handle, buffer, 0), kInvalidData);
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(vnv_open(nullptr, nullptr, &handle, nullptr, 0), kInvalidData);
}

TEST(BoundaryOpen, NullOutPointerIsAnAbiMismatch) {
    EmptySizeFile f;
    const vnv_io io = f.file.io();
    const vnv_bounds bounds = valid_bounds();
    char message[64] = "";
    // A null output pointer is reported with the decoder-record message, the same as a broken io
    // or bounds record.
    EXPECT_EQ(vnv_open(&io, &bounds, nullptr, message, sizeof message), kInvalidData);
    EXPECT_STREQ(message, kDecoderAbi);
    // No seek means the check happens before the size query.
    EXPECT_EQ(f.file.seek_calls, 0);
}

TEST(BoundaryOpen, RecordChecksRejectEachBrokenRecordWithoutTouchingTheFile) {
    struct Case {
        const char* name;
        std::function<void(vnv_io&, vnv_bounds&)> breakage;
        bool null_io;
        bool null_bounds;
    };
    // The wrong sizes sit one each side of the record sizes the checks accept: 32 for io and 40
    // for bounds.
    const Case cases[] = {
        {"null io", [](vnv_io&, vnv_bounds&) {}, true, false},
        {"null bounds", [](vnv_io&, vnv_bounds&) {}, false, true},
        {"io size 31", [](vnv_io& io, vnv_bounds&) { io.size = 31; }, false, false},
        {"io size 33", [](vnv_io& io, vnv_bounds&) { io.size = 33; }, false, false},
        {"bounds size 39", [](vnv_io&, vnv_bounds& b) { b.size = 39; }, false, false},
        {"bounds size 41", [](vnv_io&, vnv_bounds& b) { b.size = 41; }, false, false},
        {"null read", [](vnv_io& io, vnv_bounds&) { io.read = nullptr; }, false, false},
        {"null seek", [](vnv_io& io, vnv_bounds&) { io.seek = nullptr; }, false, false},
        // A broken record is reported even when the bounds are out of range too.
        {"null read, bad bounds",
         [](vnv_io& io, vnv_bounds& b) {
             io.read = nullptr;
             b.max_width = 0;
         },
         false, false},
    };
    for (const Case& c : cases) {
        EmptySizeFile f;
        vnv_io io = f.file.io();
        vnv_bounds bounds = valid_bounds();
        // Each case breaks a fresh copy of valid records, so exactly one fault is present, or two
        // in the last case.
        c.breakage(io, bounds);
        const OpenResult r =
            open_with(c.null_io ? nullptr : &io, c.null_bounds ? nullptr : &bounds);
        EXPECT_EQ(r.result, kInvalidData) << c.name;
        EXPECT_EQ(r.message, kDecoderAbi) << c.name;
        EXPECT_TRUE(r.out_is_null) << c.name;
        // The record check must finish before any callback runs, so neither read nor seek is
        // called.
        EXPECT_EQ(f.file.seek_calls + f.file.read_calls, 0) << c.name;
    }
}

TEST(BoundaryOpen, EachBoundIsAcceptedAtItsEdgesAndRejectedJustOutside) {
    struct Case {
        const char* name;
        std::function<void(vnv_bounds&)> set;
        bool accepted;
    };
    // The accepted ranges are width 1 to 1920, height 1 to 1080, fps 1 to 60, threads 1 or 2,
    // duration 1 s to 180 s in microseconds, probe size 1 to 8388608 bytes and timeout 1 to 5000
    // ms; each is tried at both ends and just beyond them.
    const Case cases[] = {
        {"max_width 1", [](vnv_bounds& b) { b.max_width = 1; }, true},
        {"max_width 1920", [](vnv_bounds& b) { b.max_width = 1920; }, true},
        {"max_width 0", [](vnv_bounds& b) { b.max_width = 0; }, false},
        {"max_width -1", [](vnv_bounds& b) { b.max_width = -1; }, false},
        {"max_width 1921", [](vnv_bounds& b) { b.max_width = 1921; }, false},
        {"max_height 1", [](vnv_bounds& b) { b.max_height = 1; }, true},
        {"max_height 1080", [](vnv_bounds& b) { b.max_height = 1080; }, true},
        {"max_height 0", [](vnv_bounds& b) { b.max_height = 0; }, false},
        {"max_height 1081", [](vnv_bounds& b) { b.max_height = 1081; }, false},
        {"max_fps 1", [](vnv_bounds& b) { b.max_fps = 1; }, true},
        {"max_fps 60", [](vnv_bounds& b) { b.max_fps = 60; }, true},
        {"max_fps 0", [](vnv_bounds& b) { b.max_fps = 0; }, false},
        {"max_fps 61", [](vnv_bounds& b) { b.max_fps = 61; }, false},
        {"max_fps 0xFFFFFFFF", [](vnv_bounds& b) { b.max_fps = 0xFFFFFFFFu; }, false},
        {"threads 1", [](vnv_bounds& b) { b.threads = 1; }, true},
        {"threads 2", [](vnv_bounds& b) { b.threads = 2; }, true},
        {"threads 0", [](vnv_bounds& b) { b.threads = 0; }, false},
        {"threads 3", [](vnv_bounds& b) { b.threads = 3; }, false},
        {"max_duration_us 1000000", [](vnv_bounds& b) { b.max_duration_us = 1000000; }, true},
        {"max_duration_us 180000000", [](vnv_bounds& b) { b.max_duration_us = 180000000; }, true},
        {"max_duration_us 999999", [](vnv_bounds& b) { b.max_duration_us = 999999; }, false},
        {"max_duration_us 180000001", [](vnv_bounds& b) { b.max_duration_us = 180000001; }, false},
        {"max_duration_us -1", [](vnv_bounds& b) { b.max_duration_us = -1; }, false},
        {"probe_size 1", [](vnv_bounds& b) { b.probe_size = 1; }, true},
        {"probe_size 8388608", [](vnv_bounds& b) { b.probe_size = 8388608; }, true},
        {"probe_size 0", [](vnv_bounds& b) { b.probe_size = 0; }, false},
        {"probe_size 8388609", [](vnv_bounds& b) { b.probe_size = 8388609; }, false},
        {"timeout 1", [](vnv_bounds& b) { b.preparation_timeout_ms = 1; }, true},
        {"timeout 5000", [](vnv_bounds& b) { b.preparation_timeout_ms = 5000; }, true},
        {"timeout 0", [](vnv_bounds& b) { b.preparation_timeout_ms = 0; }, false},
        {"timeout 5001", [](vnv_bounds& b) { b.preparation_timeout_ms = 5001; }, false},
    };
    for (const Case& c : cases) {
        EmptySizeFile f;
        const vnv_io io = f.file.io();
        vnv_bounds bounds = valid_bounds();
        c.set(bounds);
        const OpenResult r = open_with(&io, &bounds);
        EXPECT_EQ(r.result, kInvalidData) << c.name;
        EXPECT_TRUE(r.out_is_null) << c.name;
        if (c.accepted) {
            // Past the bounds, the opening asks the size and stops there.
            EXPECT_EQ(r.message, kTooLarge) << c.name;
            // Exactly one size query means the bounds passed and the opening stopped at the size
            // step, which EmptySizeFile makes fail.
            EXPECT_EQ(f.file.size_queries, 1) << c.name;
        } else {
            EXPECT_EQ(r.message, kBadBounds) << c.name;
            // A rejected bound stops the opening before any read or seek.
            EXPECT_EQ(f.file.seek_calls + f.file.read_calls, 0) << c.name;
        }
    }
}

TEST(BoundaryOpen, PaddingOfTheRecordsIsNotRead) {
    EmptySizeFile f;
    vnv_io io = f.file.io();
    vnv_bounds bounds = valid_bounds();
    // Writes 0xFF into bytes 4 to 7 of io and 28 to 31 of bounds; the opening must still get past
    // both checks and reach the size step, so those bytes are not examined.
    std::memset(reinterpret_cast<uint8_t*>(&io) + 4, 0xFF, 4);
    std::memset(reinterpret_cast<uint8_t*>(&bounds) + 28, 0xFF, 4);
    EXPECT_EQ(open_with(&io, &bounds).message, kTooLarge);
}

TEST(BoundaryOpen, FileSizeMustLieWithin256MiB) {
    // The size comes from the seek callback only; no file of that size exists.
    const mp4::Bytes movie =
        mp4::concat({mp4::movie(1000, {mp4::trak("vide", 1000, 2000)}), mp4::box_to_end("free")});
    struct Case {
        int64_t reported;
        bool accepted;
    };
    // 268435456 is exactly 256 MiB and is the only accepted case; one byte more, zero and every
    // negative value are refused.
    const Case cases[] = {{0, false},         {-5, false},       {268435457, false},
                          {INT64_MAX, false}, {268435456, true}, {-1094995529, false}};
    for (const Case& c : cases) {
        // A fresh file per case keeps the read and query counters from carrying over between
        // cases.
        MemoryFile file(movie);
        file.reported_size = c.reported;
        const vnv_io io = file.io();
        const vnv_bounds bounds = valid_bounds();
        const OpenResult r = open_with(&io, &bounds);
        EXPECT_EQ(r.result, kInvalidData) << c.reported;
        EXPECT_TRUE(r.out_is_null) << c.reported;
        if (c.accepted) {
            // The last box reaches to the reported end, so the header walk passes as well and
            // the opening fails later, on the missing data.
            EXPECT_NE(r.message, kTooLarge) << c.reported;
            EXPECT_NE(r.message, kBadHeaders) << c.reported;
        } else {
            EXPECT_EQ(r.message, kTooLarge) << c.reported;
            // A refused size stops the opening before any read.
            EXPECT_EQ(file.read_calls, 0) << c.reported;
        }
    }
}

TEST(BoundaryOpen, BrokenHeadersStopTheOpeningWithTheirMessage) {
    MemoryFile file(mp4::concat({mp4::movie(1000, {mp4::trak("vide", 1000, 2000)}),
                                 mp4::zeros(3)}));  // 3 stray bytes after the last box
    const vnv_io io = file.io();
    const vnv_bounds bounds = valid_bounds();
    const OpenResult r = open_with(&io, &bounds);
    EXPECT_EQ(r.result, kInvalidData);
    // The stray bytes after the last box make the header walk fail, and its message is reported
    // instead of a later one.
    EXPECT_EQ(r.message, kBadHeaders);
    EXPECT_TRUE(r.out_is_null);
}

// Passes if neither call crashes on a null handle.
TEST(BoundaryHandle, CancelAndCloseIgnoreANullHandle) {
    vnv_cancel(nullptr);
    vnv_close(nullptr);
}

}  // namespace
