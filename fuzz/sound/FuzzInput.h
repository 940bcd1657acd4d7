#pragma once

// Takes parameters from the front of a fuzz input; past its end every read gives 0.

#include <cstddef>
#include <cstdint>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    // `bytes` bytes, big-endian.
    uint32_t Big(int bytes) {
        uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            value = (value << 8) | Byte();
        }
        return value;
    }
    // Up to `count` of the bytes not yet taken.
    size_t Take(size_t count, const uint8_t** bytes) {
        const size_t taken = count < size_ - at_ ? count : size_ - at_;
        *bytes = data_ + at_;
        at_ += taken;
        return taken;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};
