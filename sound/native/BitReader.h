// The bit reader over a channel's compressed stream: most significant bit first, refilled a byte
// at a time, bounded by the end of the chip image that the stream lies in.
//
// The reader works on a local copy of a channel's reader state (position, 32-bit buffer, valid
// bit count) and writes it back when a frame is done, so the hot decode loops keep it in
// registers. At and past the end of the chip's data it supplies zero bytes without reading
// memory and without moving its position beyond the end; reaching the end ends nothing by itself.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/ROMReader.h"

class BitReader {
public:
    // Widest field that one read supports.
    static constexpr int kMaxWidth = 24;

    // A reader over `available` bytes at `data` (null: nothing readable), continuing with the
    // buffered bits of a previous frame. A count outside 0 to 32 is taken as an empty buffer.
    BitReader(const uint8_t* data, uint64_t available, uint32_t buffer, int32_t count)
        : data_(data), available_(data != nullptr ? available : 0), buffer_(buffer), count_(count) {
        if (count_ < 0 || count_ > 32) {
            buffer_ = 0;
            count_ = 0;
        }
    }

    // A reader at a channel's stream position; `rom` is the bounded reader at that position
    // (nothing readable when the position lies outside its chip). Works for any record with the
    // fields currentFrame (ROMPointer), bitBuffer and bitCount.
    template <class Channel>
    static BitReader ForChannel(const ROMReader& rom, const Channel& channel) {
        return BitReader(rom.Position(), rom.Remaining(), channel.bitBuffer, channel.bitCount);
    }

    // Writes the reader state back: the position advances by the bytes taken into the buffer.
    template <class Channel>
    void SaveTo(Channel& channel) const {
        if (data_ != nullptr)
            channel.currentFrame.data = data_ + taken_;
        channel.bitBuffer = buffer_;
        channel.bitCount = count_;
    }

    // The next n bits (1 to 24) as an unsigned value; consumes them.
    uint32_t ReadBits(int n) { return ReadValid(ClampWidth(n)); }

    // The next n bits (1 to 24) as an n-bit two's-complement value; consumes them.
    int32_t ReadSignedBits(int n) { return ReadSignedValid(ClampWidth(n)); }

    // The next n bits (1 to 24) as an unsigned value; consumes nothing.
    uint32_t PeekBits(int n) { return PeekValid(ClampWidth(n)); }

    // The same operations for widths that the caller guarantees to lie in 1 to 24.
    uint32_t PeekValid(int n) {
        Refill(n);
        return buffer_ >> (32 - n);
    }
    uint32_t ReadValid(int n) {
        const uint32_t value = PeekValid(n);
        ConsumeValid(n);
        return value;
    }
    int32_t ReadSignedValid(int n) {
        const uint32_t value = PeekValid(n);
        ConsumeValid(n);
        // Sign extension without shifting a negative value: (v ^ sign) - sign.
        const uint32_t sign = 1u << (n - 1);
        return static_cast<int32_t>(value ^ sign) - static_cast<int32_t>(sign);
    }
    // Drops n bits that a preceding peek of at least n bits has made available.
    void SkipPeeked(int n) { ConsumeValid(n); }

    // Bytes taken from the data since construction (zeros supplied past the end not counted).
    uint64_t BytesTaken() const { return taken_; }
    uint32_t Buffer() const { return buffer_; }
    int32_t Count() const { return count_; }

private:
    static int ClampWidth(int n) { return n < 1 ? 1 : (n > kMaxWidth ? kMaxWidth : n); }

    // Takes bytes while the buffer holds n bits or fewer, so that it ends with at least n + 1.
    void Refill(int n) {
        if (count_ > n)
            return;
        // Bytes the rule takes: one, plus one for every further 8 bits still missing.
        const int bytes = ((n - count_) >> 3) + 1;
        if (available_ - taken_ >= 4) {
            uint8_t p[4];
            std::memcpy(p, data_ + taken_, sizeof p);
            const uint32_t word = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) |
                                  (uint32_t{p[2]} << 8) | uint32_t{p[3]};
            const int filled = count_ + 8 * bytes;  // at most n + 8 <= 32
            const uint32_t keep = filled >= 32 ? ~0u : ~(~0u >> filled);
            buffer_ |= (word >> count_) & keep;
            count_ = filled;
            taken_ += static_cast<uint64_t>(bytes);
            return;
        }
        while (count_ <= n) {
            uint32_t byte = 0;
            if (taken_ < available_) {
                byte = data_[taken_];
                ++taken_;
            }
            buffer_ |= byte << (24 - count_);
            count_ += 8;
        }
    }

    // n is 1 to 24 here, so the shift is always in range.
    void ConsumeValid(int n) {
        buffer_ <<= n;
        count_ -= n;
    }

    const uint8_t* data_;
    uint64_t available_;
    uint64_t taken_ = 0;
    uint32_t buffer_;
    int32_t count_;
};
