#pragma once

#include <cstdint>

// The refill rule taken literally, as a reference for the bounded reader: a byte at a time into a
// 32-bit buffer while it holds n bits or fewer; zeros past the end of the data, which are not
// counted in `taken` but in `pastEnd`.
struct ByteAtATimeReader {
    const uint8_t* data;
    uint64_t available;
    uint64_t taken = 0;
    uint32_t buffer;
    int32_t count;
    uint64_t pastEnd = 0;

    void Refill(int n) {
        while (count <= n) {
            const uint32_t byte = taken < available ? data[taken] : 0;
            if (taken < available)
                ++taken;
            else
                ++pastEnd;
            buffer |= byte << (24 - count);
            count += 8;
        }
    }
    uint32_t Peek(int n) {
        Refill(n);
        return buffer >> (32 - n);
    }
    uint32_t Read(int n) {
        const uint32_t value = Peek(n);
        buffer <<= n;
        count -= n;
        return value;
    }
};
