// The ROM check at the end of the boot: chip checksums against the chip table in U2, the
// placeholder chip for empty sockets, and detection of the hardware type and operating-system
// version from characteristic instruction sequences in the U2 program code.

#include <cstdio>
#include <cstring>

#include "core/ChipTableEntry.h"
#include "core/DCSDecoder.h"
#include "core/ROMReader.h"
#include "core/VersionTraits.h"

namespace {

constexpr uint8_t kStatusNoTable = 2;
constexpr uint8_t kStatusAllValid = 1;

constexpr size_t kPlaceholderBytes = 0x2000;
constexpr uint32_t kPlaceholderMask = 0x1FFF;
constexpr uint8_t kPlaceholderFill = 0xFF;

constexpr uint64_t kChipSizeUnit = 4096;
constexpr uint64_t kTableEntryBytes = 6;
constexpr int kMaxTableEntries = 9;

// Where the chip table may lie. At 0x6000 (the DCS-95 board) a slot byte names slot byte / 2.
struct TablePlace {
    uint64_t offset;
    bool slotByteDoubled;
};
constexpr TablePlace kTablePlaces[] = {{0x3000, false}, {0x4000, false}, {0x6000, true}};

// A fixed range of U2 code words searched as a range of its own.
struct CodeWindow {
    uint64_t byteOffset;
    size_t words;
};

// Both audio-board patterns are found only in the older software; the first alone marks 1.0b.
constexpr const char* kAudioBoardPattern1 = "380026 3C1005 0C00C0";
constexpr CodeWindow kAudioBoardWindow1 = {0x1400, 384};
constexpr const char* kAudioBoardPattern2 = "47FFF2 47C946";
constexpr CodeWindow kAudioBoardWindow2 = {0x2800, 256};
// The DCS-95 software loads its own version word (v) in the first instruction.
constexpr const char* kDCS95Pattern =
    "4vvvvE 0F16F8 93300E 18***F 4wwwwE 0F1608 0F16F8 93300E 18***F";
constexpr CodeWindow kDCS95Window = {0x2C00, 384};
constexpr const char* kProbePattern =
    "22200F 4000n4 26E20F 221800 9****A 8****A 400mm4 26E20F 18***1";
constexpr CodeWindow kProbeWindow = {0, 6144};

// Searches one window of U2 code. A window that runs past a short image is clipped to the
// whole words that the image holds.
bool SearchWindow(const ROMChip& u2, const char* pattern, CodeWindow window,
                  DCSDecoder::OpcodeCaptures* captures) {
    const ROMReader image(u2.data, u2.size);
    const uint64_t windowBytes = static_cast<uint64_t>(window.words) * 4;
    const uint64_t rest =
        image.Remaining() > window.byteOffset ? image.Remaining() - window.byteOffset : 0;
    // Null (nothing searched) when the window starts past the image.
    const uint8_t* start = image.Bytes(window.byteOffset, 0);
    return DCSDecoder::SearchForOpcodes(
               pattern, start, static_cast<size_t>(rest < windowBytes ? rest : windowBytes), 0,
               captures) >= 0;
}

// Scans the chip table at one place. Returns 0 when its first entry is not valid (the table is
// not accepted), 1 when it ends at the end marker or after nine valid entries, and 2 + k when
// entry k (1 to 8) is not valid.
uint8_t ScanChipTable(const ROMChip (&chips)[8], const uint16_t (&checksums)[8], TablePlace place) {
    const ROMReader u2(chips[0].data, chips[0].size);
    const unsigned maxSlotByte = place.slotByteDoubled ? 15 : 7;
    for (int k = 0; k < kMaxTableEntries; ++k) {
        const uint64_t at = place.offset + static_cast<uint64_t>(k) * kTableEntryBytes;
        ChipTableEntry entry;
        // An entry that a short image cannot hold whole counts as not valid.
        const bool readable = ReadChipTableEntry(u2, at, entry);
        if (readable && entry.sizeUnits == 0) {
            return k == 0 ? 0 : kStatusAllValid;
        }
        bool valid = readable && entry.slotByte <= maxSlotByte;
        if (valid) {
            const int slot = place.slotByteDoubled ? entry.slotByte / 2 : entry.slotByte;
            valid = chips[slot].size == entry.sizeUnits * kChipSizeUnit &&
                    checksums[slot] == entry.checksum;
        }
        if (!valid) {
            return k == 0 ? 0 : static_cast<uint8_t>(kStatusNoTable + k);
        }
    }
    return kStatusAllValid;
}

}  // namespace

uint8_t DCSDecoder::CheckROMs() {
    // Every check starts from "nothing detected".
    hardwareType = kHardwareNotDetected;
    osVersionIndex = kOSVersionNotDetected;
    osVersionNumber = 0;
    if (chips[0].data == nullptr) {
        return kStatusNoTable;
    }

    uint16_t checksums[8] = {};
    for (int slot = 0; slot < 8; ++slot) {
        ROMChip& chip = chips[slot];
        if (chip.data != nullptr && chip.size > 0 && !chip.placeholder) {
            checksums[slot] = Checksum(chip.data, static_cast<size_t>(chip.size));
            continue;
        }
        // Every socket without a chip reads as 0xFF bytes; the shared block's checksum is 0.
        if (!placeholderChip) {
            placeholderChip.reset(new uint8_t[kPlaceholderBytes]);
            std::memset(placeholderChip.get(), kPlaceholderFill, kPlaceholderBytes);
        }
        chip = ROMChip{slot, placeholderChip.get(), kPlaceholderBytes, kPlaceholderMask, true};
        checksums[slot] = 0;
    }

    uint8_t status = 0;
    const TablePlace* accepted = nullptr;
    for (const TablePlace& place : kTablePlaces) {
        status = ScanChipTable(chips, checksums, place);
        if (status != 0) {
            accepted = &place;
            break;
        }
    }
    if (accepted == nullptr) {
        return kStatusNoTable;
    }

    if (!accepted->slotByteDoubled) {
        hardwareType = kHardwareAudioBoard;
        osVersionIndex = kOSVersion101;
        if (SearchWindow(chips[0], kAudioBoardPattern1, kAudioBoardWindow1, nullptr)) {
            osVersionIndex = kOSVersion10b;
            if (SearchWindow(chips[0], kAudioBoardPattern2, kAudioBoardWindow2, nullptr)) {
                osVersionIndex = kOSVersion10a;
            }
        }
    } else {
        hardwareType = kHardwareDCS95;
        osVersionIndex = kOSVersion102;
        OpcodeCaptures captures;
        if (SearchWindow(chips[0], kDCS95Pattern, kDCS95Window, &captures)) {
            osVersionNumber = static_cast<uint16_t>(captures['v'] & 0xFFFF);
        }
    }
    return status;
}

uint16_t DCSDecoder::Checksum(const uint8_t* data, size_t length) {
    const ROMReader image(data, length);
    const uint8_t* bytes = image.Bytes(0, length);
    if (bytes == nullptr) {
        return 0;
    }
    // Even-offset bytes sum into the high byte, odd-offset bytes into the low byte. An odd
    // length counts its last byte with the even ones and reads nothing after it.
    unsigned even = 0;
    unsigned odd = 0;
    for (size_t i = 0; i + 1 < length; i += 2) {
        even += bytes[i];
        odd += bytes[i + 1];
    }
    if (length % 2 != 0) {
        even += bytes[length - 1];
    }
    return static_cast<uint16_t>(((even & 0xFF) << 8) | (odd & 0xFF));
}

uint16_t DCSDecoder::GetOSVersionNumber() const {
    if (osVersionNumber != 0) {
        return osVersionNumber;
    }
    return TraitsOfVersion(osVersionIndex).impliedVersionNumber;
}

std::string DCSDecoder::GetVersionInfo(int* hardwareTypeOut, int* osVersionIndexOut) const {
    if (hardwareTypeOut != nullptr) {
        *hardwareTypeOut = hardwareType;
    }
    if (osVersionIndexOut != nullptr) {
        *osVersionIndexOut = osVersionIndex;
    }
    char numbered[32] = "";
    if (osVersionNumber != 0) {
        std::snprintf(numbered, sizeof numbered, "Software %d.%02d (%s)", osVersionNumber >> 8,
                      osVersionNumber & 0xFF, VersionYear(osVersionNumber));
    }
    const char* software = TraitsOfVersion(osVersionIndex).softwareText;
    if (osVersionIndex == kOSVersion102 && osVersionNumber != 0) {
        software = numbered;
    }
    char text[128];
    std::snprintf(text, sizeof text, "%s, %s", TraitsOfHardware(hardwareType).text, software);
    return text;
}

unsigned DCSDecoder::ProbeMaskBitCount() const {
    if (chips[0].data == nullptr) {
        return 0;
    }
    OpcodeCaptures captures;
    if (!SearchWindow(chips[0], kProbePattern, kProbeWindow, &captures)) {
        return 0;
    }
    // m must hold exactly n low one-bits.
    const uint32_t n = captures['n'];
    const uint32_t m = captures['m'];
    return m == (1u << n) - 1 ? n : 0;
}
