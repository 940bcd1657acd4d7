// Builds compressed 94x streams for tests: the inverse of the frame decoder's code tables. Give it
// a header and, per frame, the allocation deltas and the coefficients of each band; it writes the
// bit string the decoder reads back. Helpers at the end make the common fixtures in one call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

// Appends bit fields most significant bit first.
class BitWriter {
public:
    void Put(uint32_t value, int bits);
    void PutSigned(int32_t value, int bits) { Put(static_cast<uint32_t>(value), bits); }
    size_t BitCount() const { return bitCount_; }
    // The bits so far, the last byte padded with zero bits.
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    size_t bitCount_ = 0;
};

// The code of a band-state delta (-16 to 14).
void PutAllocationDelta94x(BitWriter& out, int delta);
// One coefficient of a band with the given bit count: a prefix code for 1 to 6, a signed raw
// field for 7 to 24.
void PutCoefficient94x(BitWriter& out, int bitCount, int value);
// The two-zeros code of a bit count from 1 to 6.
void PutTwoZeros94x(BitWriter& out, int bitCount);

// Coefficients that one band reads: its width, or half of it with the stride bit (header bit 6).
int BandCoefficientCount94x(int band, uint8_t headerByte);

struct Frame94x {
    std::array<int, 16> deltas{};  // band-state delta of each present band
    // Coefficients of each band that is decoded; an empty list stands for all zeros.
    std::array<std::vector<int>, 16> coefficients;
    // Write a pair of zeros as the two-zeros code where the bit count has one.
    bool pairZeros = false;
};

class StreamWriter94x {
public:
    explicit StreamWriter94x(const std::array<uint8_t, 16>& header);

    // Appends one frame, deriving each band's bit count from the running band states as the
    // decoder does (type-0: the state; type-1: the allocation pair table).
    void AddFrame(const Frame94x& frame);
    // Raw access for malformed frames.
    BitWriter& Bits() { return bits_; }
    int BandState(int band) const { return states_[static_cast<size_t>(band)]; }
    int BitCountOf(int band) const;
    int PresentBands() const;
    int FramesAdded() const { return frames_; }

    // Frame count word (big-endian), the 16 header bytes and the frame bits, followed by
    // `padding` zero bytes. frameCount < 0 uses the number of frames added.
    std::vector<uint8_t> Stream(int frameCount = -1, size_t padding = 8) const;

private:
    std::array<uint8_t, 16> header_;
    std::array<int, 16> states_{};
    BitWriter bits_;
    int frames_ = 0;
};

// A type-0 stream with one band (band 0, 8-bit raw coefficients at the given scale index) whose
// first coefficient is `dc` (-128 to 127) in every frame and the others 0: the frame decoder
// folds it into accumulator element 0, which the transform turns into a constant.
std::vector<uint8_t> DcStream94x(int frames, int dc, uint8_t scaleIndex = 0, size_t padding = 8);

// A type-0 stream whose frames use all 16 bands with coded and raw bit counts, for timing and
// fuzz-like tests. Deterministic for a given seed.
std::vector<uint8_t> DenseStream94x(int frames, uint32_t seed = 1, size_t padding = 8);

}  // namespace testsupport
