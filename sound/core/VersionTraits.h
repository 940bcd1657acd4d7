#pragma once

#include <cstdint>

// The sound board's operating-system versions and hardware types, and what each of them means for
// the rest of the library. Every rule that depends on the version or the board reads it here.
//
// The traits are constant per version: a record is looked up from DCSDecoder::osVersionIndex at
// the moment it is needed, so the ROM check, SetOSVersion and a caller that writes the field
// directly all take effect at once.

// Values of DCSDecoder::osVersionIndex.
enum OSVersionIndex : int32_t {
    kOSVersionUnset = 0,
    kOSVersionNotDetected = 1,
    kOSVersion10a = 2,  // "Software 1.0a (1993)"
    kOSVersion10b = 3,  // "Software 1.0b (1993)"
    kOSVersion101 = 4,  // "Software 1.01 (1993)"
    kOSVersion102 = 5,  // "Software 1.02 (1995)" and later
};

// Values of DCSDecoder::hardwareType.
enum HardwareType : int32_t {
    kHardwareUnset = 0,
    kHardwareNotDetected = 1,
    kHardwareAudioBoard = 2,  // "DCS audio board"
    kHardwareDCS95 = 3,       // "DCS-95 A/V board"
};

// The frame decoder that a version's streams need.
enum class FrameFormat : uint8_t {
    k94x,  // every version from 1.01 on, and any index that names no 1993 version
    k93,   // 1.0b: the band format
    k93a,  // 1.0a: the vector-quantised format, and the band format behind a 16-byte header
};

struct VersionTraits {
    // The board that DCSDecoderNative::SetOSVersion sets with this index; kHardwareKept for the
    // indexes outside 0 to 5, which leave the board as it is.
    int32_t hardwareType;
    FrameFormat frameFormat;
    // A stream whose first header byte has bit 7 set has a header of that one byte.
    bool oneByteHeaders;
    // Track opcode 0x04 is SetChannelTimer (6 bytes) instead of WriteDataPort (4 bytes).
    bool channelTimer;
    // The interpreter reads track opcode 0x06 as a bare 3-byte event without effect.
    bool ignoresSetVariable;
    // Channel gains start from full scale (0x7FFF) instead of the host's mixing level.
    bool ignoresHostMixLevel;
    // Stream info reports variant 3 for a header whose byte 1 has bit 7 set.
    bool headerVariants;
    // Version word that the ROM check reports when the ROM code shows none; 0 for none.
    uint16_t impliedVersionNumber;
    // How the version information names the software when no version word refines it.
    const char* softwareText;
};

// Hardware type of VersionTraits for the indexes that leave the board unchanged.
constexpr int32_t kHardwareKept = -1;

// By index 0 to 5. Fields in order: hardware type, frame format, one-byte headers, channel timer,
// SetVariable ignored, host mixing level ignored, header variants, implied version word, software
// text.
inline constexpr VersionTraits kVersionTraits[] = {
    {kHardwareUnset, FrameFormat::k94x, false, false, false, false, false, 0, "Unknown"},
    {kHardwareNotDetected, FrameFormat::k94x, false, false, false, false, false, 0, "Not detected"},
    {kHardwareAudioBoard, FrameFormat::k93a, true, true, true, true, false, 0x0100,
     "Software 1.0a (1993)"},
    {kHardwareAudioBoard, FrameFormat::k93, false, false, true, false, false, 0x0100,
     "Software 1.0b (1993)"},
    {kHardwareAudioBoard, FrameFormat::k94x, false, false, false, false, true, 0x0101,
     "Software 1.01 (1993)"},
    {kHardwareDCS95, FrameFormat::k94x, false, false, false, false, true, 0,
     "Software 1.02 (1995)"},
};
static_assert(sizeof kVersionTraits / sizeof kVersionTraits[0] == kOSVersion102 + 1,
              "one record for each index 0 to 5");
inline constexpr VersionTraits kOtherVersionTraits = {
    kHardwareKept, FrameFormat::k94x, false, false, false, false, false, 0, "Unknown"};

// The traits of an operating-system version index; any index outside 0 to 5 behaves as no
// particular version.
constexpr const VersionTraits& TraitsOfVersion(int32_t osVersionIndex) {
    return static_cast<uint32_t>(osVersionIndex) <= static_cast<uint32_t>(kOSVersion102)
               ? kVersionTraits[osVersionIndex]
               : kOtherVersionTraits;
}

// Release year of a version word (major in the high byte, minor in the low byte) as the version
// information gives it.
constexpr const char* VersionYear(uint16_t versionNumber) {
    switch (versionNumber) {
        case 0x0104:
        case 0x0105:
            return "1997";
        case 0x0103:
            return "1995";
        default:
            return "1995+";
    }
}

// The one version word under which track programs switch channel 5's full level with the data
// bytes they send.
constexpr uint16_t kFullLevelSwitchVersion = 0x0105;

struct HardwareTraits {
    // ROM address bit at which the 3-bit chip slot number begins.
    int chipSelectShift;
    // How the version information names the board.
    const char* text;
};

constexpr HardwareTraits TraitsOfHardware(int32_t hardwareType) {
    switch (hardwareType) {
        case kHardwareNotDetected:
            return {20, "Hardware type not detected"};
        case kHardwareAudioBoard:
            return {20, "DCS audio board"};
        case kHardwareDCS95:
            return {21, "DCS-95 A/V board"};
        default:
            return {20, "Unknown hardware type"};
    }
}
