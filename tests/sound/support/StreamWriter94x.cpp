/*
 * Builds 94x test streams by inverting the decoder's tables. BitWriter packs fields most
 * significant bit first, and the Put functions search the allocation tree and the coefficient
 * tables for a value's code. StreamWriter94x keeps a running state per band, as the decoder does.
 * AddFrame writes every present band's delta first, then the coefficients of each band that has a
 * nonzero state and a positive bit count. Stream adds the frame count, the header and padding.
 * DcStream94x and DenseStream94x build their fixtures through AddFrame.
 */
#include "support/StreamWriter94x.h"

#include <stdexcept>

#include "native/decoders/94x/Tables94x.h"

namespace testsupport {

// Only the low `bits` bits of value are written. A new zero byte starts at each multiple of 8
// bits, so Put(0b101, 3) on an empty writer gives 0xA0.
void BitWriter::Put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
        if (bitCount_ % 8 == 0)
            bytes_.push_back(0);
        if ((value >> i) & 1u)
            bytes_.back() |= static_cast<uint8_t>(0x80u >> (bitCount_ % 8));
        ++bitCount_;
    }
}

void PutAllocationDelta94x(BitWriter& out, int delta) {
    const int symbol = delta + dsp::kAllocationSymbolBias94x;
    // Depth-first search of the tree for the leaf with this symbol, remembering the path.
    struct Step {
        int node;
        uint32_t path;
        int length;
    };
    // An inner node's 0-child is the next entry and its 1-child lies `entry` entries ahead. The
    // 1-branch is pushed last, so it is explored first.
    std::vector<Step> pending{{0, 0, 0}};
    while (!pending.empty()) {
        const Step step = pending.back();
        pending.pop_back();
        const uint16_t entry = dsp::AllocationTree94x[step.node];
        // Bit 15 marks a leaf, and its low byte is the biased symbol.
        if (entry & 0x8000) {
            if ((entry & 0xFF) == symbol) {
                out.Put(step.path, step.length);
                return;
            }
            continue;
        }
        pending.push_back({step.node + 1, step.path << 1, step.length + 1});
        pending.push_back({step.node + entry, (step.path << 1) | 1u, step.length + 1});
    }
    throw std::invalid_argument("allocation delta outside -16..14");
}

namespace {

// Finds the code of an entry in the direct-lookup table of a bit count: the first index whose
// entry matches, read as a code of the entry's own length.
void PutTableCode(BitWriter& out, int bitCount, bool twoZeros, int value) {
    // The table has 2^peek entries. An entry's high byte is its code length and its low 7 bits are
    // the value plus 2^(bitCount-1). For bitCount 3, a low part of 5 means the value 1.
    const int peek = dsp::PeekWidths94x[bitCount];
    const uint16_t* table = dsp::CoefficientTables94x[bitCount];
    for (int index = 0; index < (1 << peek); ++index) {
        const uint16_t entry = table[index];
        const bool isTwoZeros = (entry & dsp::kTwoZerosFlag94x) != 0;
        if (isTwoZeros != twoZeros)
            continue;
        if (!twoZeros && (entry & 0x7F) - (1 << (bitCount - 1)) != value)
            continue;
        const int length = entry >> 8;
        // The top `length` bits of the index form the code.
        out.Put(static_cast<uint32_t>(index) >> (peek - length), length);
        return;
    }
    throw std::invalid_argument("coefficient outside the bit count's range");
}

}  // namespace

void PutCoefficient94x(BitWriter& out, int bitCount, int value) {
    if (bitCount < 1 || bitCount > 24)
        throw std::invalid_argument("bit count outside 1..24");
    // Bit counts 1 to 6 use the table codes. Wider counts take a raw field, which must hold the
    // value: for 8 bits that is -128 to 127.
    if (bitCount <= 6) {
        PutTableCode(out, bitCount, false, value);
        return;
    }
    if (value < -(1 << (bitCount - 1)) || value >= (1 << (bitCount - 1))) {
        throw std::invalid_argument("coefficient wider than its bit count");
    }
    // The value is written in two's complement through Put's low-bit mask: -1 in 8 bits becomes
    // 0xFF.
    out.PutSigned(value, bitCount);
}

void PutTwoZeros94x(BitWriter& out, int bitCount) {
    if (bitCount < 1 || bitCount > 6)
        throw std::invalid_argument("no two-zeros code");
    PutTableCode(out, bitCount, true, 0);
}

int BandCoefficientCount94x(int band, uint8_t headerByte) {
    const int width = dsp::BandWidths94x[band];
    // With header bit 6 set, the width is halved, rounding down for an odd width.
    return (headerByte & 0x40) ? width / 2 : width;
}

StreamWriter94x::StreamWriter94x(const std::array<uint8_t, 16>& header) : header_(header) {}

int StreamWriter94x::PresentBands() const {
    int bands = 0;
    // Only the leading run of bytes whose low 7 bits differ from 0x7F counts; bit 7 is ignored.
    while (bands < 16 && (header_[static_cast<size_t>(bands)] & 0x7F) != 0x7F)
        ++bands;
    return bands;
}

int StreamWriter94x::BitCountOf(int band) const {
    const int state = states_[static_cast<size_t>(band)];
    // Bit 7 of header byte 0 selects type-1. In type-0, the bit count is the state itself.
    if ((header_[0] & 0x80) == 0)
        return state;
    // For a state outside 0..15, -1 is returned, and AddFrame skips that band.
    if (state < 0 || state > 15)
        return -1;
    // Bands 0–2, 3–5 and 6 onward use the three rows of the pair table.
    const int group = band < 3 ? 0 : (band < 6 ? 1 : 2);
    return dsp::AllocationPairs94x[group][state].bitCount;
}

void StreamWriter94x::AddFrame(const Frame94x& frame) {
    const int bands = PresentBands();
    for (int b = 0; b < bands; ++b) {
        const size_t i = static_cast<size_t>(b);
        // All deltas come before any coefficient, as the decoder reads them.
        PutAllocationDelta94x(bits_, frame.deltas[i]);
        // The state wraps to 16 bits: state 0 plus delta -1 gives 65535, which as a type-0 bit
        // count makes the check below throw.
        states_[i] = (states_[i] + frame.deltas[i]) & 0xFFFF;
    }
    for (int b = 0; b < bands; ++b) {
        const size_t i = static_cast<size_t>(b);
        const int bitCount = BitCountOf(b);
        // A band with state 0 reads no coefficients, even if the type-1 pair table gives it a bit
        // count.
        if (states_[i] == 0 || bitCount <= 0)
            continue;
        if (bitCount > 24)
            throw std::invalid_argument("band state wider than the bit reader");
        const int count = BandCoefficientCount94x(b, header_[i]);
        std::vector<int> values = frame.coefficients[i];
        if (values.empty())
            values.assign(static_cast<size_t>(count), 0);
        if (static_cast<int>(values.size()) != count) {
            throw std::invalid_argument("coefficient count differs from the band's");
        }
        for (int k = 0; k < count; ++k) {
            // Two zeros become one code only on request, only for coded bit counts and only when a
            // second value follows; the pair uses up both values.
            const bool pair = frame.pairZeros && bitCount <= 6 && k + 1 < count &&
                              values[static_cast<size_t>(k)] == 0 &&
                              values[static_cast<size_t>(k + 1)] == 0;
            if (pair) {
                PutTwoZeros94x(bits_, bitCount);
                ++k;
            } else {
                PutCoefficient94x(bits_, bitCount, values[static_cast<size_t>(k)]);
            }
        }
    }
    ++frames_;
}

std::vector<uint8_t> StreamWriter94x::Stream(int frameCount, size_t padding) const {
    // Only the low 16 bits of the count are written.
    const int count = frameCount < 0 ? frames_ : frameCount;
    std::vector<uint8_t> out;
    out.push_back(static_cast<uint8_t>((count >> 8) & 0xFF));
    out.push_back(static_cast<uint8_t>(count & 0xFF));
    out.insert(out.end(), header_.begin(), header_.end());
    out.insert(out.end(), bits_.Bytes().begin(), bits_.Bytes().end());
    out.insert(out.end(), padding, 0);
    return out;
}

std::vector<uint8_t> DcStream94x(int frames, int dc, uint8_t scaleIndex, size_t padding) {
    // Every byte except 0 is 0x7F, so exactly one band is present. Byte 0 has bits 7 and 6 clear,
    // which makes the stream type-0 with band 0 at full width; scaleIndex keeps its low 6 bits.
    std::array<uint8_t, 16> header{};
    header.fill(0x7F);
    header[0] = static_cast<uint8_t>(scaleIndex & 0x3F);
    StreamWriter94x writer(header);
    for (int f = 0; f < frames; ++f) {
        Frame94x frame;
        // The delta of 8 in the first frame sets the state, and so the bit count, to 8, making
        // every coefficient a raw 8-bit field. Later frames keep that state.
        frame.deltas[0] = f == 0 ? 8 : 0;
        // The list must match band 0's width, or AddFrame throws.
        frame.coefficients[0] = {dc, 0, 0, 0, 0, 0, 0};
        writer.AddFrame(frame);
    }
    return writer.Stream(frames, padding);
}

std::vector<uint8_t> DenseStream94x(int frames, uint32_t seed, size_t padding) {
    std::array<uint8_t, 16> header{};
    for (size_t b = 0; b < 16; ++b)
        header[b] = static_cast<uint8_t>(40 + b);  // no stride bits
    StreamWriter94x writer(header);
    uint32_t random = seed;
    auto next = [&random]() {
        // A linear congruential step; the low 8 bits are dropped from the result.
        random = random * 1664525u + 1013904223u;
        return random >> 8;
    };
    // Bit counts 1 to 8 across the bands, reached in the first frame.
    for (int f = 0; f < frames; ++f) {
        Frame94x frame;
        for (int b = 0; b < 16; ++b) {
            const size_t i = static_cast<size_t>(b);
            // Band 0 targets 1, band 7 targets 8 and band 8 targets 1 again. Targets 1 to 6 are
            // coded, and targets 7 and 8 are raw.
            const int target = 1 + b % 8;
            // The delta is read from the writer before AddFrame, so it is the full target in frame
            // 0 and 0 in every later frame.
            frame.deltas[i] = target - writer.BandState(b);
            const int count = BandCoefficientCount94x(b, header[i]);
            const int range = 1 << (target - 1);
            for (int k = 0; k < count; ++k) {
                // The values lie in [-range, range): a target of 3 gives -4 to 3.
                frame.coefficients[i].push_back(static_cast<int>(next() % (2u * range)) - range);
            }
        }
        writer.AddFrame(frame);
    }
    return writer.Stream(frames, padding);
}

}  // namespace testsupport
