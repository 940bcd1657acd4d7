// A file in memory behind vnv_io callbacks, with knobs that make it misbehave the way a
// caller's I/O can: a size that differs from the data, short reads, seeks that land elsewhere,
// reads that fail after a number of calls or report more bytes than asked.
#ifndef VORNIK_TESTS_VIDEO_MEMORY_IO_H
#define VORNIK_TESTS_VIDEO_MEMORY_IO_H

#include <cstdint>
#include <optional>
#include <vector>

#include "vornik_video.h"

class MemoryFile {
public:
    explicit MemoryFile(std::vector<uint8_t> data = {});

    // A vnv_io whose callbacks work on this object; it must outlive every use of the record.
    vnv_io io();

    const std::vector<uint8_t>& data() const { return data_; }
    int64_t position() const { return position_; }

    // Answer to the size query (whence AVSEEK_SIZE) instead of the data's real size.
    std::optional<int64_t> reported_size;
    // At most this many bytes per read call (0: as many as asked).
    int32_t max_read_bytes = 0;
    // Absolute seeks to this offset or beyond land (and report) this many bytes further on.
    int64_t seek_skew_from = 0;
    int64_t seek_skew = 0;
    // Reads fail with read_error once this many read calls have succeeded (-1: never).
    int32_t fail_read_after = -1;
    int32_t read_error = -5;
    // Reads report this many bytes more than asked, without copying them.
    int32_t read_overshoot = 0;

    int32_t read_calls = 0;
    int32_t seek_calls = 0;
    int32_t size_queries = 0;

private:
    static int32_t read_cb(void* user, uint8_t* buffer, int32_t size);
    static int64_t seek_cb(void* user, int64_t offset, int32_t whence);

    std::vector<uint8_t> data_;
    int64_t position_ = 0;
};

// Opens a handle over clip held in a MemoryFile and closes it again; false when the opening
// fails.
bool open_and_close(const std::vector<uint8_t>& clip, const vnv_bounds& bounds);

#endif  // VORNIK_TESTS_VIDEO_MEMORY_IO_H
