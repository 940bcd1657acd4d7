/*
 * Implements MemoryFile: vnv_io's C callbacks get the object back through the user pointer and
 * serve reads and seeks from the byte vector at a shared position. The public knobs alter the
 * answers (reported size, short, failing or overstated reads, skewed seeks) and the counters
 * record every call. open_and_close runs a whole open and close over one such file.
 */
#include "support/memory_io.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int32_t kWhenceSet = 0;
// The whence value of a size query, matching the AVSEEK_SIZE that memory_io.h names.
constexpr int32_t kWhenceSize = 0x10000;
constexpr int64_t kBadArgument = -22;
}  // namespace

MemoryFile::MemoryFile(std::vector<uint8_t> data) : data_(std::move(data)) {}

// user points at this object, so it must stay where it is for as long as the returned record is
// used.
vnv_io MemoryFile::io() {
    vnv_io io{};
    io.size = sizeof(vnv_io);
    io.user = this;
    io.read = &MemoryFile::read_cb;
    io.seek = &MemoryFile::seek_cb;
    return io;
}

int32_t MemoryFile::read_cb(void* user, uint8_t* buffer, int32_t size) {
    auto* self = static_cast<MemoryFile*>(user);
    // The check comes before the counter: with fail_read_after 2, calls 1 and 2 succeed and every
    // later call returns read_error while read_calls stays 2.
    if (self->fail_read_after >= 0 && self->read_calls >= self->fail_read_after) {
        return self->read_error;
    }
    ++self->read_calls;
    // A position past the end, which a seek may set, gives 0 bytes rather than a negative count.
    const int64_t available =
        std::max<int64_t>(0, static_cast<int64_t>(self->data_.size()) - self->position_);
    int64_t count = std::min<int64_t>(size, available);
    if (self->max_read_bytes > 0) {
        count = std::min<int64_t>(count, self->max_read_bytes);
    }
    if (count > 0) {
        std::memcpy(buffer, self->data_.data() + self->position_, static_cast<size_t>(count));
        self->position_ += count;
    }
    // The overshoot is added only to non-empty reads, so end of data is still reported as 0.
    if (self->read_overshoot > 0 && count > 0) {
        return static_cast<int32_t>(count) + self->read_overshoot;
    }
    return static_cast<int32_t>(count);
}

int64_t MemoryFile::seek_cb(void* user, int64_t offset, int32_t whence) {
    auto* self = static_cast<MemoryFile*>(user);
    ++self->seek_calls;
    // Size queries count as seeks too, and they leave the position where it was.
    if (whence == kWhenceSize) {
        ++self->size_queries;
        return self->reported_size ? *self->reported_size
                                   : static_cast<int64_t>(self->data_.size());
    }
    if (whence != kWhenceSet || offset < 0) {
        return kBadArgument;
    }
    // E.g. with seek_skew_from 100 and seek_skew 8, a seek to 120 lands at and reports 128; seeks
    // below 100 are exact.
    if (self->seek_skew != 0 && offset >= self->seek_skew_from) {
        offset += self->seek_skew;
    }
    self->position_ = offset;
    return offset;
}

bool open_and_close(const std::vector<uint8_t>& clip, const vnv_bounds& bounds) {
    MemoryFile file(clip);
    const vnv_io io = file.io();
    vnv_decoder* handle = nullptr;
    // No message buffer is passed, so only the result decides the answer.
    if (vnv_open(&io, &bounds, &handle, nullptr, 0) != 0) {
        return false;
    }
    vnv_close(handle);
    return true;
}
