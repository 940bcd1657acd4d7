#include "native/dsp/BitReader.h"

// Bits below the valid ones are either zero or the very bits that belong there, so OR-ing a byte
// in again changes nothing.
void BitReader::Fill() {
    if (loaded_ + 8 <= available_) {
        uint8_t bytes[8];
        std::memcpy(bytes, data_ + loaded_, sizeof bytes);
        uint64_t word = 0;
        for (uint8_t byte : bytes)
            word = (word << 8) | byte;
        window_ |= word >> windowBits_;
        const int added = (63 - windowBits_) >> 3;
        loaded_ += static_cast<uint64_t>(added);
        windowBits_ += 8 * added;
        return;
    }
    while (windowBits_ <= 56) {
        const uint64_t byte = loaded_ < available_ ? data_[loaded_] : 0;
        window_ |= byte << (56 - windowBits_);
        windowBits_ += 8;
        ++loaded_;
    }
}
