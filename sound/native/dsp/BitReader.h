// The bit reader over a channel's compressed stream: most significant bit first, bounded by the
// end of the chip image that the stream lies in.
//
// A channel keeps its reader state as a position, a 32-bit buffer whose top bits are the next
// bits, and the number of valid bits in it. Before every read or peek of n bits, the buffer is
// refilled a byte at a time while it holds n bits or fewer; this rule decides how far the position
// has advanced after a frame, and the state handed back is exactly the one it gives.
//
// For speed the reader looks ahead through a 64-bit window that it fills eight bytes at a time,
// and works out the bytes the refill rule would have taken only when asked: the rule takes the
// fewest bytes that leave n + 1 bits after C consumed bits, so after any run of operations the
// bytes taken follow from the largest C + n + 1 seen (its reach). A decode loop that knows its
// reads in advance uses the unchecked window operations (Ensure, Top, Drop) and notes the reach
// once per run of reads (NoteReach); the window's state then stays in registers. At and past the
// end of the chip's data it supplies zero bytes without reading memory; the position stays at the
// end and the channel counts the zero bytes taken there, so that its position is still known.
// Reaching the end ends nothing by itself.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/ROMReader.h"

namespace dsp {

class BitReader {
public:
    // Widest field that one read supports.
    static constexpr int kMaxWidth = 24;

    // A reader over `available` bytes at `data` (null: nothing readable), continuing with the
    // buffered bits of a previous frame. A count outside 0 to 32 is taken as an empty buffer.
    BitReader(const uint8_t* data, uint64_t available, uint32_t buffer, int32_t count)
        : data_(data), available_(data != nullptr ? available : 0), initialCount_(count) {
        if (count < 0 || count > 32) {
            initialCount_ = 0;
        }
        // Only the valid bits count; the ones below them are zero in a sound state anyway.
        const uint32_t valid = initialCount_ == 0    ? 0u
                               : initialCount_ == 32 ? buffer
                                                     : buffer & ~(~0u >> initialCount_);
        window_ = uint64_t{valid} << 32;
        windowBits_ = initialCount_;
    }

    // A reader at a channel's stream position; `rom` is the bounded reader at that position
    // (nothing readable when the position lies outside its chip). Works for any record with the
    // fields currentFrame (ROMPointer), bytesPastEnd, bitBuffer and bitCount.
    template <class Channel>
    static BitReader ForChannel(const ROMReader& rom, const Channel& channel) {
        return BitReader(rom.Position(), rom.Remaining(), channel.bitBuffer, channel.bitCount);
    }

    // Writes the reader state back: the position advances by the bytes taken into the buffer,
    // the zero bytes taken past the end adding to the channel's count of them.
    template <class Channel>
    void SaveTo(Channel& channel) {
        if (data_ != nullptr)
            channel.currentFrame.data = data_ + BytesTaken();
        channel.bytesPastEnd += BytesPastEnd();
        channel.bitBuffer = Buffer();
        channel.bitCount = Count();
    }

    // The next n bits (1 to 24) as an unsigned value; consumes them.
    uint32_t ReadBits(int n) { return ReadValid(ClampWidth(n)); }

    // The next n bits (1 to 24) as an n-bit two's-complement value; consumes them.
    int32_t ReadSignedBits(int n) { return ReadSignedValid(ClampWidth(n)); }

    // The next n bits (1 to 24) as an unsigned value; consumes nothing.
    uint32_t PeekBits(int n) { return PeekValid(ClampWidth(n)); }

    // The same operations for widths that the caller guarantees to lie in 1 to 24.
    uint32_t PeekValid(int n) {
        Ensure(n);
        NoteReach(n + 1);
        return Top(n);
    }
    uint32_t ReadValid(int n) {
        const uint32_t value = PeekValid(n);
        Drop(n);
        return value;
    }
    int32_t ReadSignedValid(int n) {
        const uint32_t value = PeekValid(n);
        Drop(n);
        // Sign extension without shifting a negative value: (v ^ sign) - sign.
        const uint32_t sign = 1u << (n - 1);
        return static_cast<int32_t>(value ^ sign) - static_cast<int32_t>(sign);
    }
    // Drops n bits (1 to 24) that a preceding peek of at least n bits has made available.
    void SkipPeeked(int n) { Drop(n); }

    // Unchecked window operations for decode loops. Ensure(n), n from 1 to kMaxAhead, makes n
    // bits available; Top(n) and Drop(n), n from 1 to 32, look at and consume bits that an
    // Ensure made available; none of them moves the refill rule's reach, which the loop notes
    // with NoteReach(k): the rule looked k bits past the bits consumed so far.
    static constexpr int kMaxAhead = 56;
    void Ensure(int n) {
        if (windowBits_ < n)
            Fill();
    }
    uint32_t Top(int n) const { return static_cast<uint32_t>(window_ >> (64 - n)); }
    void Drop(int n) {
        window_ <<= n;
        windowBits_ -= n;
    }
    void NoteReach(int k) {
        const uint64_t reach = Consumed() + static_cast<uint64_t>(k);
        if (reach > maxNeed_)
            maxNeed_ = reach;
    }

    // Bytes the refill rule has taken from the data (zeros supplied past the end not counted).
    uint64_t BytesTaken() const {
        const uint64_t taken = RuleBytes();
        return taken < available_ ? taken : available_;
    }
    // Zero bytes the refill rule has taken past the end of the data.
    uint64_t BytesPastEnd() const { return RuleBytes() - BytesTaken(); }
    // Valid bits in the rule's buffer.
    int32_t Count() const {
        return static_cast<int32_t>(static_cast<uint64_t>(initialCount_) + 8 * RuleBytes() -
                                    Consumed());
    }
    // The rule's buffer: the next Count() bits at the top, zeros below.
    uint32_t Buffer() {
        const int32_t count = Count();
        if (count == 0)
            return 0;
        if (windowBits_ < count)
            Fill();
        const uint32_t top = static_cast<uint32_t>(window_ >> 32);
        return count >= 32 ? top : top & ~(~0u >> count);
    }

private:
    static int ClampWidth(int n) { return n < 1 ? 1 : (n > kMaxWidth ? kMaxWidth : n); }

    // Bytes (real or past the end) that the refill rule has taken.
    uint64_t RuleBytes() const {
        if (maxNeed_ <= static_cast<uint64_t>(initialCount_))
            return 0;
        return (maxNeed_ - static_cast<uint64_t>(initialCount_) + 7) / 8;
    }

    // Bits consumed since construction.
    uint64_t Consumed() const {
        return static_cast<uint64_t>(initialCount_) + 8 * loaded_ -
               static_cast<uint64_t>(windowBits_);
    }

    // Tops the window up to at least 56 valid bits. Where eight bytes remain inside the bound it
    // loads them at once, most significant byte first; bits below the valid ones are either zero
    // or the very bits that belong there, so OR-ing the bytes in again changes nothing. Nearer
    // the end it goes a byte at a time, out of line, and only through values, so that the
    // window's state never has to leave registers.
    void Fill() {
        if (loaded_ < available_ && available_ - loaded_ >= 8) {
            uint64_t word;
            std::memcpy(&word, data_ + loaded_, sizeof word);
            window_ |= BigEndian64(word) >> windowBits_;
            loaded_ += static_cast<uint64_t>((63 - windowBits_) >> 3);
            windowBits_ |= 56;
            return;
        }
        const Window filled = FillNearEnd(data_, available_, Window{window_, windowBits_, loaded_});
        window_ = filled.bits;
        windowBits_ = filled.count;
        loaded_ = filled.loaded;
    }

    static uint64_t BigEndian64(uint64_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        return v;
#else
        return __builtin_bswap64(v);
#endif
    }

    struct Window {
        uint64_t bits;
        int count;
        uint64_t loaded;
    };
    static Window FillNearEnd(const uint8_t* data, uint64_t available, Window w);

    const uint8_t* data_;
    uint64_t available_;
    int32_t initialCount_;
    uint64_t window_ = 0;  // the next windowBits_ bits of the stream, at the top
    int windowBits_ = 0;
    uint64_t loaded_ = 0;   // bytes (real or past the end) moved into the window
    uint64_t maxNeed_ = 0;  // the reach: largest consumed + n + 1 over all reads and peeks
};

}  // namespace dsp
