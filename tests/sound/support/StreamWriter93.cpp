/*
 * Builds test streams for the 1993 formats. Stream93 wraps a header and a BitWriter's frame bits
 * in a container with a big-endian frame count and trailing zero padding, and BandHeader93 fills
 * out a band header. PutAllocationDelta93 turns a delta into a symbol and searches the decoder's
 * allocation tree for that symbol's path. PutBandCode93a and PutExponentChange93a write the
 * vector-quantised codes. Each Put function appends most significant bit first and throws
 * std::invalid_argument when a value has no code.
 */
#include "support/StreamWriter93.h"

#include <stdexcept>

#include "native/decoders/93/Tables93.h"
#include "native/decoders/93a/Tables93a.h"

namespace testsupport {

std::vector<uint8_t> BandHeader93(std::initializer_list<uint8_t> bands) {
    std::vector<uint8_t> header(bands);
    // Pads with 0x7F, or truncates when more than 16 bytes are given; {3, 5} becomes 3, 5 and then
    // fourteen 0x7F bytes.
    header.resize(16, 0x7F);
    return header;
}

std::vector<uint8_t> Stream93(uint16_t frameCount, const std::vector<uint8_t>& header,
                              const BitWriter& frames, size_t padding) {
    std::vector<uint8_t> stream;
    stream.reserve(2 + header.size() + frames.Bytes().size() + padding);
    // High byte first: a count of 0x0102 is written as 0x01, 0x02.
    stream.push_back(static_cast<uint8_t>(frameCount >> 8));
    stream.push_back(static_cast<uint8_t>(frameCount));
    stream.insert(stream.end(), header.begin(), header.end());
    stream.insert(stream.end(), frames.Bytes().begin(), frames.Bytes().end());
    stream.resize(stream.size() + padding, 0);
    return stream;
}

namespace {

// Path to the leaf with `symbol` in the allocation tree, found by walking every path.
bool FindSymbol(uint32_t node, int symbol, uint32_t path, int length, BitWriter& out) {
    // Bit 15 marks a leaf, and its low 6 bits hold the symbol. An inner node's low byte indexes
    // the child for bit 0 and its high byte the child for bit 1. The bit-0 side is tried first, so
    // the first matching path in that order is the one written.
    if (node & 0x8000u) {
        if (static_cast<int>(node & 0x3Fu) != symbol) {
            return false;
        }
        out.Put(path, length);
        return true;
    }
    return FindSymbol(dsp::AllocationDeltaTable93[node & 0xFFu], symbol, path << 1, length + 1,
                      out) ||
           FindSymbol(dsp::AllocationDeltaTable93[(node >> 8) & 0xFFu], symbol, (path << 1) | 1u,
                      length + 1, out);
}

}  // namespace

void PutAllocationDelta93(BitWriter& out, int delta, bool toggle) {
    // Without a toggle, -15..14 maps to symbols 0..29; with one, -16..15 maps to 30..61. For
    // example, delta 0 with a toggle gives symbol 46.
    const int symbol = toggle ? delta + 46 : delta + 15;
    // The search runs only for a symbol in range. It writes nothing unless it finds a leaf, so
    // `out` is unchanged when this throws.
    if (symbol < (toggle ? 30 : 0) || symbol > (toggle ? 61 : 29) ||
        !FindSymbol(dsp::AllocationDeltaTable93[0], symbol, 0, 0, out)) {
        throw std::invalid_argument("no allocation code for this change");
    }
}

void PutBandCode93a(BitWriter& out, int subTable, int indexBits) {
    // kEndOfFrame93a becomes the decoder's end marker; kSkipBand93a (0) passes through as index
    // bits 0.
    const uint16_t wanted =
        indexBits == kEndOfFrame93a ? dsp::kVqEndOfFrame : static_cast<uint16_t>(indexBits);
    // The sub-table has one entry per 4-bit peek value. An entry's code is the top `length` bits
    // of the first index that holds it: index 0b1000 with length 2 writes 0b10.
    for (uint32_t next = 0; next < 16; ++next) {
        const dsp::VqBandCode& code = dsp::VqBandCodes93a[subTable][next];
        if (code.indexBits == wanted) {
            out.Put(next >> (4 - code.length), code.length);
            return;
        }
    }
    throw std::invalid_argument("no codebook code in this sub-table");
}

void PutExponentChange93a(BitWriter& out, int change) {
    // The codes as the format lists them, first bit first.
    if (change == 0 || change == 1) {
        out.Put(static_cast<uint32_t>(change), 2);
    } else if (change == 2 || change == 3) {
        // A change of 2 is written as 1010 and 3 as 1011.
        out.Put(0b1010u + static_cast<uint32_t>(change - 2), 4);
    } else if (change >= 4 && change <= 11) {
        // A 4-bit prefix followed by a 3-bit offset: a change of 7 is written as 1101 011.
        out.Put(0b1101u, 4);
        out.Put(static_cast<uint32_t>(change - 4), 3);
    } else if (change >= 12 && change <= 27) {
        out.Put(0b1111u, 4);
        out.Put(static_cast<uint32_t>(change - 12), 4);
    } else if (change >= 28 && change <= 43) {
        out.Put(0b1110u, 4);
        out.Put(static_cast<uint32_t>(change - 28), 4);
    } else if (change >= 44 && change <= 51) {
        out.Put(0b1100u, 4);
        out.Put(static_cast<uint32_t>(change - 44), 3);
    } else if (change == 52 || change == 53) {
        out.Put(0b1000u + static_cast<uint32_t>(change - 52), 4);
    } else {
        throw std::invalid_argument("exponent change outside 0 to 53");
    }
}

}  // namespace testsupport
