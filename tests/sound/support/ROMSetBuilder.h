#pragma once

// Builds DCS sound ROM sets in memory for tests: a U2 image with header word, signature text,
// catalog and chip table, program code words, and the other chips with their checksums.
// Every image lives in a heap buffer of exactly its own size, so that the sanitizer build
// reports any read past its end.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class DCSDecoder;

namespace romtest {

// One chip image in a heap buffer of exactly size() bytes.
class ROMImage {
public:
    ROMImage() = default;
    explicit ROMImage(size_t size, uint8_t fill = 0);
    ROMImage(const ROMImage& other);
    ROMImage& operator=(const ROMImage& other);
    ROMImage(ROMImage&&) noexcept = default;
    ROMImage& operator=(ROMImage&&) noexcept = default;

    const uint8_t* data() const { return bytes_.get(); }
    uint8_t* data() { return bytes_.get(); }
    size_t size() const { return size_; }
    uint8_t& operator[](size_t offset) { return bytes_[offset]; }
    uint8_t operator[](size_t offset) const { return bytes_[offset]; }

    void Put16(size_t offset, uint16_t value);  // big-endian
    void Put24(size_t offset, uint32_t value);  // big-endian, low 24 bits
    void PutBytes(size_t offset, const std::vector<uint8_t>& bytes);
    // Text bytes followed by a 0x00 terminator.
    void PutText(size_t offset, const std::string& text);
    // ROM code words: bytes 0 to 2 of each word big-endian, byte 3 set to `padding`.
    void PutCodeWords(size_t offset, const std::vector<uint32_t>& words, uint8_t padding = 0);

    // A copy of the first `newSize` bytes (zero-extended when longer).
    ROMImage Resized(size_t newSize) const;

private:
    std::unique_ptr<uint8_t[]> bytes_;
    size_t size_ = 0;
};

// Chip checksum as the sound board computes it: high byte the sum of the even-offset bytes,
// low byte the sum of the odd-offset bytes, both modulo 256.
uint16_t BoardChecksum(const uint8_t* data, size_t size);

// Writes the two spare bytes so that the whole image's checksum equals `target`.
// `evenSpare` must be an even offset and `oddSpare` an odd one.
void BalanceChecksum(ROMImage& image, size_t evenSpare, size_t oddSpare, uint16_t target);

// Image sizes that end at every byte from each catalog place (0x3000, 0x4000, 0x6000) up to
// `span` bytes after it: the cuts where a short U2 tempts a reader past its end.
std::vector<size_t> SizesAroundTablePlaces(size_t span);

// One raw 6-byte chip-table entry.
struct TableEntry {
    uint16_t sizeUnits;  // chip size in 4096-byte units; 0 ends the table
    uint8_t slotByte;    // slot (0x3000/0x4000 tables) or 2 x slot (0x6000 table)
    uint16_t checksum;
};

// A built ROM set: U2 plus chips U3 to U9 by chip number.
struct ROMSet {
    ROMImage u2;
    std::map<int, ROMImage> chips;

    // AddROM of U2 and then of every other chip.
    void InstallInto(DCSDecoder& decoder) const;
};

class ROMSetBuilder {
public:
    // A U2 image of `u2Size` bytes with a header word and an empty signature text.
    explicit ROMSetBuilder(size_t u2Size = 0x80000);

    // The header word's bytes 0 and 2 (0x18 and 0x0F by default).
    ROMSetBuilder& HeaderBytes(uint8_t byte0, uint8_t byte2);
    ROMSetBuilder& Signature(const std::string& text);

    // Where the catalog with its chip table goes: 0x3000, 0x4000 or 0x6000 (0 = none).
    ROMSetBuilder& CatalogAt(uint32_t offset);
    // A chip U3 to U9 of `size` bytes of deterministic pseudo-random content, listed in the
    // chip table after U2 with its true size and checksum.
    ROMSetBuilder& Chip(int chipNumber, size_t size);
    // A raw entry appended after U2's entry and the chips' entries.
    ROMSetBuilder& Entry(TableEntry entry);
    // Value of U2's own checksum field; the builder balances U2 to it. 0 keeps the catalog
    // test true.
    ROMSetBuilder& U2ChecksumField(uint16_t value);
    ROMSetBuilder& Tracks(uint32_t indexOffset, uint32_t directoryOffset, uint16_t count);
    // Program code words placed at a byte offset of U2.
    ROMSetBuilder& Code(uint32_t byteOffset, std::vector<uint32_t> words);
    // Raw bytes placed at an offset of U2 after everything else (before balancing).
    ROMSetBuilder& Bytes(uint32_t byteOffset, std::vector<uint8_t> bytes);

    ROMSet Build() const;

    // Offsets of the two spare bytes, inside the catalog's unused range, that balance U2.
    static constexpr uint32_t kEvenSpare = 0x3E;
    static constexpr uint32_t kOddSpare = 0x3F;

private:
    size_t u2Size_;
    uint8_t header0_ = 0x18;
    uint8_t header2_ = 0x0F;
    std::string signature_;
    uint32_t catalogOffset_ = 0;
    std::vector<std::pair<int, size_t>> chips_;
    std::vector<TableEntry> extraEntries_;
    uint16_t u2ChecksumField_ = 0;
    uint32_t trackIndexOffset_ = 0;
    uint32_t directoryOffset_ = 0;
    uint16_t trackCount_ = 0;
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> code_;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> bytes_;
};

}  // namespace romtest
