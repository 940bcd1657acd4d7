// Installing chip images, finding the U2 catalog, reading the signature text and identifying
// the game from it.

#include <regex>
#include <string>
#include <vector>

#include "core/CatalogFields.h"
#include "core/ChipTableEntry.h"
#include "core/DCSDecoder.h"
#include "core/GameTable.h"
#include "core/ROMReader.h"

namespace {

// The catalog (with the chip table at its start) may sit at any of these U2 offsets; the first
// one that passes the catalog test wins.
constexpr int kCatalogOffsets[] = {0x3000, 0x4000, 0x6000};
constexpr uint64_t kCatalogSizeUnit = 4096;

constexpr uint64_t kSignatureStart = 4;
// The terminator of the signature text lies at this offset at the latest.
constexpr uint64_t kSignatureLastTerminator = 124;
// Bytes that the one-argument GetSignature relies on being readable.
constexpr size_t kSignatureSpan = kSignatureLastTerminator + 1;

constexpr uint64_t kSecondHeaderOffset = 0x1000;
constexpr int kNoSecondHeaderOffset = 0x2000;

// A header word: byte 0 is 0x18 to 0x1B and the low nibble of byte 2 is all ones.
bool HasHeaderWord(const ROMReader& image, uint64_t offset) {
    uint8_t first = 0;
    uint8_t third = 0;
    return image.ReadU8(offset, first) && image.ReadU8(offset + 2, third) &&
           (first & 0xFC) == 0x18 && (third & 0x0F) == 0x0F;
}

bool HasCatalogAt(const ROMReader& u2, uint64_t offset) {
    ChipTableEntry entry;
    if (!ReadChipTableEntry(u2, offset, entry)) {
        return false;
    }
    return entry.slotByte == 0 && entry.checksum == 0 &&
           u2.Remaining() == entry.sizeUnits * kCatalogSizeUnit;
}

// A position `offset` bytes into the image, or null when nothing there can be read: a catalog may
// name any 24-bit offset, and a pointer past the image is never formed.
const uint8_t* PositionInside(const ROMReader& image, uint32_t offset) {
    return image.Bytes(offset, 1);
}

// The table's regular expressions, compiled once on first use.
const std::vector<std::regex>& GamePatterns() {
    static const std::vector<std::regex> patterns = [] {
        std::vector<std::regex> compiled;
        compiled.reserve(kGameTableRows);
        for (const GameInfo& game : GameTable) {
            compiled.emplace_back(game.pattern, std::regex::ECMAScript | std::regex::icase);
        }
        return compiled;
    }();
    return patterns;
}

}  // namespace

void DCSDecoder::AddROM(int chip, const uint8_t* data, size_t size) {
    if (chip < 2 || chip > 9 || size == 0) {
        return;
    }
    const int slot = chip - 2;
    chips[slot] = ROMChip{slot, data, size, static_cast<uint32_t>(size - 1), false};
    if (chip != 2) {
        return;
    }

    const ROMReader u2(data, size);
    catalogOffset = FindCatalog(data, size);
    if (catalogOffset != 0) {
        uint32_t indexOffset = 0;
        uint32_t directoryOffset = 0;
        uint16_t tracks = 0;
        u2.ReadU24(catalogOffset + CatalogFields::kTrackIndex, indexOffset);
        u2.ReadU24(catalogOffset + CatalogFields::kDirectory, directoryOffset);
        u2.ReadU16(catalogOffset + CatalogFields::kTrackCount, tracks);
        trackIndex = PositionInside(u2, indexOffset);
        indirectTableDirectory = PositionInside(u2, directoryOffset);
        trackCount = tracks;
    } else {
        // Without a catalog nothing may keep pointing into an earlier U2 image, which the caller
        // may already have freed.
        trackIndex = nullptr;
        indirectTableDirectory = nullptr;
        trackCount = 0;
    }
    gameId = IdentifyGame(GetSignature(data, size).c_str());
}

int DCSDecoder::FindCatalog(const uint8_t* u2, size_t size) {
    const ROMReader image(u2, size);
    for (int offset : kCatalogOffsets) {
        if (HasCatalogAt(image, static_cast<uint64_t>(offset))) {
            return offset;
        }
    }
    return 0;
}

std::string DCSDecoder::GetSignature(const uint8_t* u2, size_t size) {
    const ROMReader image(u2, size);
    if (!HasHeaderWord(image, 0)) {
        return std::string();
    }
    // The text is taken whole or not at all: it must end in a 0x00 inside the header (and inside
    // the image), with nothing but printable characters before it.
    for (uint64_t offset = kSignatureStart; offset <= kSignatureLastTerminator; ++offset) {
        uint8_t byte = 0;
        if (!image.ReadU8(offset, byte)) {
            return std::string();
        }
        if (byte == 0x00) {
            const auto* text = reinterpret_cast<const char*>(image.Bytes(kSignatureStart, 0));
            return std::string(text, static_cast<size_t>(offset - kSignatureStart));
        }
        if (byte < 0x20 || byte > 0x7E) {
            return std::string();
        }
    }
    return std::string();
}

std::string DCSDecoder::GetSignature(const uint8_t* u2) {
    // For callers that guarantee the whole header is readable.
    return GetSignature(u2, kSignatureSpan);
}

std::string DCSDecoder::GetSignature() const {
    return GetSignature(chips[0].data, chips[0].size);
}

int DCSDecoder::IdentifyGame(const char* signature) {
    if (signature == nullptr || *signature == '\0') {
        return 0;
    }
    const std::vector<std::regex>& patterns = GamePatterns();
    for (size_t row = 0; row < kGameTableRows; ++row) {
        if (std::regex_search(signature, patterns[row])) {
            return static_cast<int>(GameTable[row].id);
        }
    }
    return 0;
}

const char* DCSDecoder::GetGameName(int id) {
    for (const GameInfo& game : GameTable) {
        if (id > 0 && game.id == static_cast<uint32_t>(id)) {
            return game.title;
        }
    }
    return "[Unknown]";
}

int DCSDecoder::GetSecondHeaderOffset() const {
    // An empty or short slot 0 simply has no second header.
    const ROMReader u2(chips[0].data, chips[0].size);
    return HasHeaderWord(u2, kSecondHeaderOffset) ? static_cast<int>(kSecondHeaderOffset)
                                                  : kNoSecondHeaderOffset;
}
