#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "native/decoders/94x/FrameDecoder94x.h"
#include "native/decoders/94x/Tables94x.h"
#include "native/dsp/BitReader.h"
#include "native/dsp/FrameElements.h"
#include "support/ByteAtATimeReader.h"
#include "support/StreamWriter94x.h"

using namespace testsupport;

using dsp::BitReader;

namespace {

constexpr size_t kHeaderEnd = 18;  // count word and 16 header bytes

// Decodes frames of a stream built by the writer, one accumulator per frame, carrying band
// states and the bit reader from frame to frame as a channel does.
struct Decoder {
    explicit Decoder(const std::vector<uint8_t>& stream, uint16_t gain = 0xFFFF)
        : bytes(stream), gain(gain) {
        for (size_t i = 0; i < 16; ++i)
            header[i] = bytes[2 + i];
    }

    std::array<int16_t, 512> Next(bool* ok = nullptr) {
        std::array<int16_t, 512> acc{};
        BitReader reader(bytes.data() + kHeaderEnd + offset, bytes.size() - kHeaderEnd - offset,
                         buffer, count);
        const bool valid = dsp::DecodeFrame94x(reader, header, bandState, gain, acc.data());
        if (ok != nullptr)
            *ok = valid;
        offset += reader.BytesTaken();
        buffer = reader.Buffer();
        count = reader.Count();
        return acc;
    }
    // Bits consumed since the first frame began.
    size_t BitsConsumed() const { return offset * 8 - static_cast<size_t>(count); }

    std::vector<uint8_t> bytes;
    uint16_t gain;
    uint8_t header[16] = {};
    uint16_t bandState[16] = {};
    size_t offset = 0;
    uint32_t buffer = 0;
    int32_t count = 0;
};

// What gain 0xFFFF adds for a scaled coefficient v: floor(((v mod 65536) + 65535 v) / 65536),
// which is v for v >= 0 and v + 1 below.
int WithFullGain(int v) {
    return v >= 0 ? v : v + 1;
}

std::array<uint8_t, 16> Header(std::initializer_list<uint8_t> bytes) {
    std::array<uint8_t, 16> header;
    header.fill(0x7F);
    size_t i = 0;
    for (uint8_t b : bytes)
        header[i++] = b;
    return header;
}

TEST(Decode94x, AllocationCodesOfTheTree) {
    const struct {
        int delta;
        uint32_t bits;
        int length;
    } cases[] = {{0, 0b1, 1}, {-1, 0b00, 2}, {1, 0b011, 3}, {2, 0b0100, 4}, {-2, 0b01011, 5}};
    for (const auto& c : cases) {
        BitWriter expected, written;
        expected.Put(c.bits, c.length);
        PutAllocationDelta94x(written, c.delta);
        EXPECT_EQ(written.BitCount(), static_cast<size_t>(c.length)) << c.delta;
        EXPECT_EQ(written.Bytes(), expected.Bytes()) << c.delta;
    }
    // Every delta has a code, and the longest is 23 bits.
    size_t longest = 0;
    for (int delta = -16; delta <= 14; ++delta) {
        BitWriter w;
        PutAllocationDelta94x(w, delta);
        longest = std::max(longest, w.BitCount());
    }
    EXPECT_EQ(longest, 23u);
}

TEST(Decode94x, HandWrittenFrameWithTwoZerosCodes) {
    // Band 0 only, scale index 60 (scale 32768). Allocation 011 (+1) gives bit count 1, whose
    // codes are 1 = two zeros, 00 = 0, 01 = -1. Coefficients: Z Z Z -1 -> 0 0 0 0 0 0 -1.
    const std::vector<uint8_t> stream = {0,    1,    60,         0x7F, 0x7F, 0x7F, 0x7F, 0x7F,
                                         0x7F, 0x7F, 0x7F,       0x7F, 0x7F, 0x7F, 0x7F, 0x7F,
                                         0x7F, 0x7F, 0b01111101, 0,    0,    0,    0};
    Decoder decoder(stream, 0x7FFF);
    bool ok = false;
    const auto acc = decoder.Next(&ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(decoder.bandState[0], 1);
    EXPECT_EQ(decoder.BitsConsumed(), 8u);
    // -1 * 32768 stays -32768; with gain 0x7FFF: floor((32768 - 32768 * 32767) / 65536) = -16383.
    for (int i = 0; i < 512; ++i)
        EXPECT_EQ(acc[i], i == 7 ? -16383 : 0) << i;
}

TEST(Decode94x, NoBandsReadsNothing) {
    const std::vector<uint8_t> data(40, 0xFF);
    uint8_t header[16];
    for (uint8_t& b : header)
        b = 0x11;
    header[0] = 0xFF;  // bits 0 to 6 all set: the band list ends before band 0
    uint16_t states[16] = {};
    std::array<int16_t, 512> acc{};
    acc[0] = 5;
    acc[1] = 6;
    BitReader reader(data.data(), data.size(), 0, 0);
    EXPECT_TRUE(dsp::DecodeFrame94x(reader, header, states, 0xFFFF, acc.data()));
    EXPECT_EQ(reader.BytesTaken(), 0u);
    EXPECT_EQ(acc[0], 5);
    EXPECT_EQ(acc[1], 6);
}

TEST(Decode94x, DcCoefficientFoldsIntoElementZero) {
    Decoder decoder(DcStream94x(3, -100, 40));  // scale 1024
    for (int f = 0; f < 3; ++f) {
        const auto acc = decoder.Next();
        EXPECT_EQ(acc[0], 28672) << f;  // q * scale wraps to 16 bits
        EXPECT_EQ(acc[1], 0);
        for (int i = 2; i < 512; ++i)
            ASSERT_EQ(acc[i], 0) << i;
    }
    // Scale index 60 (32768) makes -100 * 32768 a multiple of 65536: nothing is added.
    Decoder wrapped(DcStream94x(2, -100, 60));
    EXPECT_EQ(wrapped.Next()[0], 0);
}

TEST(Decode94x, StrideBitHalvesTheBandAndSpreadsIt) {
    // Band 0 with the stride bit: 3 coefficients at positions 1, 3, 5. Skipped, it advances the
    // position by 3; decoded, by 6. Scale index 40 is 1024; gain 0xFFFF adds q * 1024 for q >= 0.
    const auto header = Header({0x40 | 40, 40});
    StreamWriter94x writer(header);
    Frame94x skipped;
    skipped.deltas = {0, 8};
    skipped.coefficients[1] = {10, 0, 0, 0, 0, 0, 0, 20};
    writer.AddFrame(skipped);
    Frame94x decoded;
    decoded.deltas = {8, 0};
    decoded.coefficients[0] = {1, 2, 3};
    decoded.coefficients[1] = {10, 0, 0, 0, 0, 0, 0, 20};
    writer.AddFrame(decoded);
    Decoder decoder(writer.Stream());
    const auto first = decoder.Next();
    EXPECT_EQ(first[4], 10240);   // band 1 begins at 1 + 3
    EXPECT_EQ(first[11], 20480);  // and ends at 4 + 7
    const auto second = decoder.Next();
    EXPECT_EQ(second[0], 1024);  // position 1, folded
    EXPECT_EQ(second[1], 0);
    EXPECT_EQ(second[3], 2048);
    EXPECT_EQ(second[5], 3072);
    EXPECT_EQ(second[7], 10240);  // band 1 begins at 1 + 6
    EXPECT_EQ(second[14], 20480);
    EXPECT_EQ(decoder.BitsConsumed(), writer.Bits().BitCount());
}

TEST(Decode94x, TwoZerosCodeAtTheBandsEnd) {
    // Band 0 at bit count 1 has 7 coefficients: three pairs then one single.
    const auto header = Header({40, 40});
    StreamWriter94x good(header);
    Frame94x frame;
    frame.deltas = {1, 8};
    frame.pairZeros = true;
    frame.coefficients[0] = {0, 0, 0, 0, -1, 0, 0};  // Z Z -1 Z: exactly two left for the last
    frame.coefficients[1] = {5, 0, 0, 0, 0, 0, 0, 0};
    good.AddFrame(frame);
    Decoder ok(good.Stream());
    bool valid = false;
    auto acc = ok.Next(&valid);
    EXPECT_TRUE(valid);
    EXPECT_EQ(acc[5], WithFullGain(-1024));
    EXPECT_EQ(acc[8], 5 * 1024);
    EXPECT_EQ(ok.BitsConsumed(), good.Bits().BitCount());

    // Z Z Z Z: the fourth two-zeros code meets the last coefficient. The band is dropped, the
    // stop request raised, and band 1's bits are still read but add nothing.
    StreamWriter94x bad(header);
    BitWriter& bits = bad.Bits();
    PutAllocationDelta94x(bits, 1);
    PutAllocationDelta94x(bits, 8);
    for (int i = 0; i < 4; ++i)
        PutTwoZeros94x(bits, 1);
    for (int i = 0; i < 8; ++i)
        PutCoefficient94x(bits, 8, 5);
    PutAllocationDelta94x(bits, 0);  // the next frame's first code
    Decoder broken(bad.Stream(2));
    acc = broken.Next(&valid);
    EXPECT_FALSE(valid);
    for (int i = 0; i < 512; ++i)
        EXPECT_EQ(acc[i], 0) << i;
    EXPECT_EQ(broken.BitsConsumed(), bits.BitCount() - 1);
}

TEST(Decode94x, BandStatesOutsideTheTablesStopWithoutReading) {
    // Type 0: state 24 reads 24-bit raw coefficients (low 16 bits kept); state 25 is too wide.
    StreamWriter94x wide(Header({60 - 60}));
    Frame94x up;
    up.deltas = {14};
    wide.AddFrame(up);
    Frame94x more;
    more.deltas = {10};
    more.coefficients[0] = {0x12345, 0, 0, 0, 0, 0, -0x800000};
    wide.AddFrame(more);
    BitWriter& tail = wide.Bits();
    PutAllocationDelta94x(tail, 1);  // state 25: nothing read for the band
    const size_t validBits = tail.BitCount();
    Decoder decoder(wide.Stream(), 0xFFFF);
    bool valid = false;
    decoder.Next(&valid);
    EXPECT_TRUE(valid);
    auto acc = decoder.Next(&valid);
    EXPECT_TRUE(valid);
    EXPECT_EQ(acc[0], 0x2345);  // scale 1, gain 0xFFFF: the low 16 bits exactly
    EXPECT_EQ(acc[7], 0);       // -0x800000 has zero low bits
    acc = decoder.Next(&valid);
    EXPECT_FALSE(valid);
    EXPECT_EQ(decoder.bandState[0], 25);
    EXPECT_EQ(decoder.BitsConsumed(), validBits);
    for (int i = 0; i < 512; ++i)
        EXPECT_EQ(acc[i], 0) << i;

    // Type 1: states above 15 lie outside the allocation pairs (and, for bands 0 to 2, the
    // scale offsets). Band 1 entering at 16 is not read; band 0 at 0 stays skipped.
    StreamWriter94x typeOne(Header({0x80, 0}));
    PutAllocationDelta94x(typeOne.Bits(), 0);
    PutAllocationDelta94x(typeOne.Bits(), 0);
    const size_t allocationBits = typeOne.Bits().BitCount();
    Decoder one(typeOne.Stream(1));
    one.bandState[1] = 16;
    acc = one.Next(&valid);
    EXPECT_FALSE(valid);
    EXPECT_EQ(one.BitsConsumed(), allocationBits);
    // Band 0 entering at 20 leaves the offset table even though its delta brings it back to 15.
    StreamWriter94x back(Header({0x80}));
    PutAllocationDelta94x(back.Bits(), -5);
    Decoder stray(back.Stream(1));
    stray.bandState[0] = 20;
    acc = stray.Next(&valid);
    EXPECT_FALSE(valid);
    EXPECT_EQ(stray.bandState[0], 15);
    for (int i = 0; i < 512; ++i)
        EXPECT_EQ(acc[i], 0) << i;
}

TEST(Decode94x, TypeOneScaleOffsetsComeFromTheStateBeforeTheDelta) {
    // Band 0 of a type-1 stream: states 14, 15, 10 over three frames. In the third frame it
    // enters at 15, so its offset is 1 (bytes 1 and 2 without bit 7) or 4 (either with it),
    // whatever the delta; state 10 gives bit count 6 and exponent offset 13.
    for (const uint8_t selector : {0x00, 0x80}) {
        StreamWriter94x writer(Header({0x80, static_cast<uint8_t>(selector | 0x7F)}));
        Frame94x f1, f2, f3;
        f1.deltas = {14};
        f2.deltas = {1};
        f3.deltas = {-5};
        f3.coefficients[0] = {31, 0, 0, 0, 0, 0, 0};
        writer.AddFrame(f1);
        writer.AddFrame(f2);
        writer.AddFrame(f3);
        EXPECT_EQ(writer.BitCountOf(0), 6);
        Decoder decoder(writer.Stream());
        decoder.Next();
        decoder.Next();
        const auto acc = decoder.Next();
        // Scale index 0 + 13 + 1 = 14 -> 46341 >> 12 = 11; 0 + 13 + 4 = 17 -> 38968 >> 11 = 19.
        EXPECT_EQ(acc[0], selector == 0 ? 31 * 11 : 31 * 19);
        EXPECT_EQ(decoder.BitsConsumed(), writer.Bits().BitCount());
    }
}

TEST(Decode94x, ScaleIndexSumsWrapAtSixtyFour) {
    // Band 6 (first six bands skipped, 79 positions) of a type-1 stream at state 15: bit count 7,
    // exponent offset 35; scale index 62 + 35 = 97 wraps to 33: 38968 >> 7 = 304.
    StreamWriter94x writer(Header({0x80, 0, 0, 0, 0, 0, 62}));
    Frame94x f1, f2;
    f1.deltas = {0, 0, 0, 0, 0, 0, 14};
    f2.deltas = {0, 0, 0, 0, 0, 0, 1};
    f2.coefficients[6] = std::vector<int>(16, 0);
    f2.coefficients[6][0] = 1;
    f2.coefficients[6][15] = -2;
    writer.AddFrame(f1);
    writer.AddFrame(f2);
    Decoder decoder(writer.Stream());
    decoder.Next();
    const auto acc = decoder.Next();
    EXPECT_EQ(acc[80], 304);
    EXPECT_EQ(acc[95], WithFullGain(-608));
    EXPECT_EQ(decoder.BitsConsumed(), writer.Bits().BitCount());
}

TEST(Decode94x, EveryCodedBitCountRoundTrips) {
    // Every value of bit counts 1 to 6 through the code tables, in band 2 (16 wide, from
    // position 16), scale 1024 and gain 0xFFFF, so each element is q * 1024 exactly.
    for (int bitCount = 1; bitCount <= 6; ++bitCount) {
        StreamWriter94x writer(Header({40, 40, 40}));
        Frame94x frame;
        frame.deltas = {0, 0, bitCount};
        std::vector<int> values;
        for (int k = 0; k < 16; ++k)
            values.push_back(k % (1 << bitCount) - (1 << (bitCount - 1)));
        frame.coefficients[2] = values;
        writer.AddFrame(frame);
        frame.deltas = {0, 0, 0};
        frame.coefficients[2].assign(values.rbegin(), values.rend());
        frame.pairZeros = true;
        writer.AddFrame(frame);
        Decoder decoder(writer.Stream());
        for (int f = 0; f < 2; ++f) {
            const auto acc = decoder.Next();
            for (int k = 0; k < 16; ++k) {
                const int q = values[static_cast<size_t>(f == 0 ? k : 15 - k)];
                EXPECT_EQ(acc[16 + k], WithFullGain(q * 1024))
                    << bitCount << " frame " << f << " value " << k;
            }
        }
        EXPECT_EQ(decoder.BitsConsumed(), writer.Bits().BitCount()) << bitCount;
    }
    // Wider bands use raw fields: -64 and 63 at bit count 7, scale index 20 (32).
    StreamWriter94x raw(Header({20}));
    Frame94x frame;
    frame.deltas = {7};
    frame.coefficients[0] = {0, -64, 63, 0, 0, 0, -1};
    raw.AddFrame(frame);
    Decoder decoder(raw.Stream());
    const auto acc = decoder.Next();
    EXPECT_EQ(acc[2], WithFullGain(-64 * 32));
    EXPECT_EQ(acc[3], 63 * 32);
    EXPECT_EQ(acc[7], WithFullGain(-32));
}

// One frame decoded step by step from the format's rules, with the tables as given and no fast
// paths: the yardstick for the lookahead reader, the unpacked code tables and the block mixing.
bool LiteralDecode(ByteAtATimeReader& r, const uint8_t* h, uint16_t* s, uint16_t gain, int16_t* A) {
    using namespace dsp;
    const int16_t e1 = A[1];
    const bool typeOne = (h[0] & 0x80) != 0;
    const uint16_t* offsetTable = ScaleOffsets94x[((h[1] | h[2]) & 0x80) != 0 ? 1 : 0];
    int off[3];
    for (int b = 0; b < 3; ++b)
        off[b] = s[b] < 16 ? offsetTable[s[b]] : -1;
    int bands = 0;
    while (bands < 16 && (h[bands] & 0x7F) != 0x7F)
        ++bands;
    for (int b = 0; b < bands; ++b) {
        int i = 0;
        while ((AllocationTree94x[i] & 0x8000) == 0)
            i += r.Read(1) != 0 ? AllocationTree94x[i] : 1;
        s[b] = static_cast<uint16_t>(s[b] + (AllocationTree94x[i] & 0xFF) - 46);
    }
    uint16_t position = 1;
    bool valid = true;
    for (int b = 0; b < bands; ++b) {
        const int width = BandWidths94x[b];
        const int count = (h[b] & 0x40) != 0 ? width / 2 : width;
        const int stride = (h[b] & 0x40) != 0 ? 2 : 1;
        if (s[b] == 0) {
            position = static_cast<uint16_t>(position + count);
            continue;
        }
        int c = 0;  // 0 also for a state outside the tables: stop, read nothing
        uint32_t v = h[b] & 0x7F;
        if (!typeOne) {
            c = s[b] <= 24 ? s[b] : 0;
        } else if (s[b] < 16 && (b >= 3 || off[b] >= 0)) {
            const AllocationPair94x& pair = AllocationPairs94x[b < 3 ? 0 : (b < 6 ? 1 : 2)][s[b]];
            c = pair.bitCount;
            v += static_cast<uint32_t>(pair.exponentOffset + (b < 3 ? off[b] : 0));
        }
        int16_t q[32] = {};
        if (c == 0) {
            valid = false;
        } else if (c <= 6) {
            for (int i = 0; i < count;) {
                const uint16_t e = CoefficientTables94x[c][r.Peek(PeekWidths94x[c])];
                r.Read(e >> 8);
                if ((e & 0x80) == 0) {
                    q[i++] = static_cast<int16_t>((e & 0x7F) - (1 << (c - 1)));
                } else if (count - i < 2) {
                    valid = false;
                    break;
                } else {
                    q[i++] = 0;
                    q[i++] = 0;
                }
            }
        } else {
            for (int i = 0; i < count; ++i) {
                const uint32_t raw = r.Read(c);
                q[i] = static_cast<int16_t>(raw >= (1u << (c - 1)) ? raw - (1u << c) : raw);
            }
        }
        for (int i = 0; i < count; ++i) {
            MixCoefficient(A, position, valid ? q[i] : 0, BandScale(v), gain);
            position = static_cast<uint16_t>(position + stride);
        }
    }
    FoldElementOne(A, e1);
    return valid;
}

// Random headers, band states, buffered bits and stream bytes (many of them 0xFF, whose runs
// give long codes and two-zeros codes) over several frames: the decoder must give the literal
// form's accumulator, band states, stop decision and reader state exactly.
TEST(Decode94x, MatchesTheLiteralFormBitForBit) {
    std::mt19937 random(4242);
    int valid = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> data(random() % 300);
        for (uint8_t& byte : data)
            byte = static_cast<uint8_t>(round % 3 == 0 && random() % 4 != 0 ? 0xFF : random());
        uint8_t header[16];
        for (uint8_t& byte : header)
            byte = static_cast<uint8_t>(random() % 24 == 0 ? 0x7F : random());
        uint16_t statesA[16], statesB[16];
        for (int b = 0; b < 16; ++b) {
            statesA[b] = static_cast<uint16_t>(random() % 8 == 0 ? random() % 40 : random() % 16);
            statesB[b] = statesA[b];
        }
        const uint16_t gain = static_cast<uint16_t>(random());
        const int32_t count = static_cast<int32_t>(random() % 33);
        const uint32_t buffer =
            static_cast<uint32_t>(random()) & static_cast<uint32_t>(~uint64_t{0} << (32 - count));
        ByteAtATimeReader literal{data.data(), data.size(), 0, buffer, count};
        BitReader reader(data.data(), data.size(), buffer, count);
        std::array<int16_t, 512> accA, accB;
        for (int16_t& x : accA)
            x = static_cast<int16_t>(random());
        accB = accA;
        for (int frame = 0; frame < 3; ++frame) {
            const bool okA = dsp::DecodeFrame94x(reader, header, statesA, gain, accA.data());
            const bool okB = LiteralDecode(literal, header, statesB, gain, accB.data());
            ASSERT_EQ(okA, okB) << round << ":" << frame;
            ASSERT_EQ(accA, accB) << round << ":" << frame;
            ASSERT_EQ(0, std::memcmp(statesA, statesB, sizeof statesA)) << round << ":" << frame;
            ASSERT_EQ(reader.BytesTaken(), std::min(literal.taken, data.size()));
            ASSERT_EQ(reader.Count(), literal.count) << round << ":" << frame;
            ASSERT_EQ(reader.Buffer(), literal.buffer) << round << ":" << frame;
            valid += okA ? 1 : 0;
        }
    }
    EXPECT_GT(valid, 1000);  // the good paths were exercised, not just the stops
}

}  // namespace
