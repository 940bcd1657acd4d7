/*
 * Builds in-memory ROM images and whole ROM sets for tests. ROMImage owns an exact-size heap
 * buffer; its Put helpers write big-endian fields and throw instead of writing past the end. Build
 * fills U2 in a fixed order: header bytes, signature, code words, the catalog with its chip table
 * and track fields, raw bytes, and last the checksum balancing. That way U2's board checksum
 * equals its own table entry. The other chips are pseudo-random images whose true size and
 * checksum go into the table.
 */
#include "ROMSetBuilder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "core/DCSDecoder.h"

namespace romtest {

// The buffer is exactly size bytes and every byte starts as fill.
ROMImage::ROMImage(size_t size, uint8_t fill) : bytes_(new uint8_t[size]), size_(size) {
    std::memset(bytes_.get(), fill, size);
}

// Delegates to the sized constructor, so the copy owns a new buffer of the same size; the memcpy
// is skipped for an empty image, whose buffer may be null.
ROMImage::ROMImage(const ROMImage& other) : ROMImage(other.size_) {
    if (size_ != 0) {
        std::memcpy(bytes_.get(), other.bytes_.get(), size_);
    }
}

ROMImage& ROMImage::operator=(const ROMImage& other) {
    if (this != &other) {
        *this = ROMImage(other);
    }
    return *this;
}

void ROMImage::Put16(size_t offset, uint16_t value) {
    PutBytes(offset, {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
}

void ROMImage::Put24(size_t offset, uint32_t value) {
    PutBytes(offset, {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                      static_cast<uint8_t>(value)});
}

void ROMImage::PutBytes(size_t offset, const std::vector<uint8_t>& bytes) {
    // offset is checked first, so size_ - offset cannot wrap; nothing is written when the range
    // does not fit.
    if (offset > size_ || bytes.size() > size_ - offset) {
        throw std::out_of_range("ROMImage: write past the end of the image");
    }
    std::copy(bytes.begin(), bytes.end(), bytes_.get() + offset);
}

void ROMImage::PutText(size_t offset, const std::string& text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    PutBytes(offset, bytes);
}

void ROMImage::PutCodeWords(size_t offset, const std::vector<uint32_t>& words, uint8_t padding) {
    std::vector<uint8_t> bytes;
    for (uint32_t word : words) {
        // Each word takes 4 bytes: bits 23 to 0 high byte first, then the padding byte; 0x123456
        // gives 12 34 56 00.
        bytes.push_back(static_cast<uint8_t>(word >> 16));
        bytes.push_back(static_cast<uint8_t>(word >> 8));
        bytes.push_back(static_cast<uint8_t>(word));
        bytes.push_back(padding);
    }
    PutBytes(offset, bytes);
}

ROMImage ROMImage::Resized(size_t newSize) const {
    ROMImage copy(newSize);
    // Bytes beyond the old size keep the zero fill of the new image.
    std::memcpy(copy.data(), data(), std::min(newSize, size_));
    return copy;
}

uint16_t BoardChecksum(const uint8_t* data, size_t size) {
    unsigned even = 0;
    unsigned odd = 0;
    for (size_t i = 0; i < size; ++i) {
        if (i % 2 == 0) {
            even += data[i];
        } else {
            odd += data[i];
        }
    }
    // Each sum keeps only its low byte; bytes 01 02 03 give even 4, odd 2, so 0x0402.
    return static_cast<uint16_t>(((even & 0xFF) << 8) | (odd & 0xFF));
}

void BalanceChecksum(ROMImage& image, size_t evenSpare, size_t oddSpare, uint16_t target) {
    // Each spare must sit in a different half of the checksum, or one half could not be adjusted.
    if (evenSpare % 2 != 0 || oddSpare % 2 != 1) {
        throw std::invalid_argument("BalanceChecksum: spare offsets of the wrong parity");
    }
    // With the spares zeroed, now is the checksum of every other byte; each spare becomes the
    // target half minus the current half, modulo 256. For target 0 and now 0x0402 the spares
    // become 0xFC and 0xFE.
    image[evenSpare] = 0;
    image[oddSpare] = 0;
    uint16_t now = BoardChecksum(image.data(), image.size());
    image[evenSpare] = static_cast<uint8_t>((target >> 8) - (now >> 8));
    image[oddSpare] = static_cast<uint8_t>((target & 0xFF) - (now & 0xFF));
}

std::vector<size_t> SizesAroundTablePlaces(size_t span) {
    std::vector<size_t> sizes;
    for (size_t place : {0x3000u, 0x4000u, 0x6000u}) {
        // span + 1 sizes per place, from place + 0 to place + span, so 3 × (span + 1) in all.
        for (size_t extra = 0; extra <= span; ++extra) {
            sizes.push_back(place + extra);
        }
    }
    return sizes;
}

void ROMSet::InstallInto(DCSDecoder& decoder) const {
    // U2 goes in as chip 2, then the other chips in ascending chip number, the map's order.
    decoder.AddROM(2, u2.data(), u2.size());
    for (const auto& chip : chips) {
        decoder.AddROM(chip.first, chip.second.data(), chip.second.size());
    }
}

ROMSetBuilder::ROMSetBuilder(size_t u2Size) : u2Size_(u2Size) {}

ROMSetBuilder& ROMSetBuilder::HeaderBytes(uint8_t byte0, uint8_t byte2) {
    header0_ = byte0;
    header2_ = byte2;
    return *this;
}

ROMSetBuilder& ROMSetBuilder::Signature(const std::string& text) {
    signature_ = text;
    return *this;
}

ROMSetBuilder& ROMSetBuilder::CatalogAt(uint32_t offset) {
    catalogOffset_ = offset;
    return *this;
}

ROMSetBuilder& ROMSetBuilder::Chip(int chipNumber, size_t size) {
    chips_.emplace_back(chipNumber, size);
    return *this;
}

ROMSetBuilder& ROMSetBuilder::Entry(TableEntry entry) {
    extraEntries_.push_back(entry);
    return *this;
}

ROMSetBuilder& ROMSetBuilder::U2ChecksumField(uint16_t value) {
    u2ChecksumField_ = value;
    return *this;
}

ROMSetBuilder& ROMSetBuilder::Tracks(uint32_t indexOffset, uint32_t directoryOffset,
                                     uint16_t count) {
    trackIndexOffset_ = indexOffset;
    directoryOffset_ = directoryOffset;
    trackCount_ = count;
    return *this;
}

ROMSetBuilder& ROMSetBuilder::Code(uint32_t byteOffset, std::vector<uint32_t> words) {
    code_.emplace_back(byteOffset, std::move(words));
    return *this;
}

ROMSetBuilder& ROMSetBuilder::Bytes(uint32_t byteOffset, std::vector<uint8_t> bytes) {
    bytes_.emplace_back(byteOffset, std::move(bytes));
    return *this;
}

namespace {

// Deterministic filler so that every chip has its own, non-trivial checksum.
ROMImage PseudoRandomImage(size_t size, uint32_t seed) {
    ROMImage image(size);
    // The seed is scrambled first, so nearby chip numbers start far apart; each byte is the top
    // byte of the next state.
    uint32_t state = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        image[i] = static_cast<uint8_t>(state >> 24);
    }
    return image;
}

}  // namespace

ROMSet ROMSetBuilder::Build() const {
    ROMSet set;
    set.u2 = ROMImage(u2Size_);
    ROMImage& u2 = set.u2;
    // The header's bytes 1 and 3 stay zero; the signature starts at 4. Code words written later
    // can overwrite it.
    u2.PutBytes(0, {header0_, 0x00, header2_, 0x00});
    u2.PutText(4, signature_);
    for (const auto& code : code_) {
        u2.PutCodeWords(code.first, code.second);
    }

    for (const auto& chip : chips_) {
        set.chips[chip.first] = PseudoRandomImage(chip.second, static_cast<uint32_t>(chip.first));
    }

    if (catalogOffset_ != 0) {
        // The 0x6000 table names a slot by twice its number.
        const int slotFactor = catalogOffset_ == 0x6000 ? 2 : 1;
        std::vector<TableEntry> entries;
        // U2's entry has size units truncated to whole 4096-byte blocks (0x80000 gives 128), slot
        // byte 0 and the chosen checksum field value.
        entries.push_back({static_cast<uint16_t>(u2Size_ / 4096), 0, u2ChecksumField_});
        for (const auto& chip : chips_) {
            const ROMImage& image = set.chips[chip.first];
            entries.push_back({static_cast<uint16_t>(image.size() / 4096),
                               static_cast<uint8_t>((chip.first - 2) * slotFactor),
                               BoardChecksum(image.data(), image.size())});
        }
        entries.insert(entries.end(), extraEntries_.begin(), extraEntries_.end());
        // Ten 6-byte entries fill 0x3C bytes, ending before the spares at 0x3E and the track
        // fields at 0x40.
        if (entries.size() > 10) {
            throw std::invalid_argument("ROMSetBuilder: more chip-table entries than fit");
        }
        size_t at = catalogOffset_;
        for (const TableEntry& entry : entries) {
            u2.Put16(at, entry.sizeUnits);
            u2.PutBytes(at + 2, {entry.slotByte, 0});
            u2.Put16(at + 4, entry.checksum);
            at += 6;
        }
        // Track index and directory offsets as 24-bit values, then the track count, right after
        // the spares.
        u2.Put24(catalogOffset_ + 0x40, trackIndexOffset_);
        u2.Put24(catalogOffset_ + 0x43, directoryOffset_);
        u2.Put16(catalogOffset_ + 0x46, trackCount_);
    }

    // Raw bytes may overwrite anything written above; any that land on the two spares are
    // overwritten by the balancing.
    for (const auto& bytes : bytes_) {
        u2.PutBytes(bytes.first, bytes.second);
    }

    if (catalogOffset_ != 0) {
        // U2's own checksum field lies inside U2, so the image is made to sum to it.
        BalanceChecksum(u2, catalogOffset_ + kEvenSpare, catalogOffset_ + kOddSpare,
                        u2ChecksumField_);
    }
    return set;
}

}  // namespace romtest
