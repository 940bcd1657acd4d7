#pragma once

#include <cstdint>

#include "core/VersionTraits.h"

// The track-program event layout: {big-endian 16-bit delay, opcode, argument bytes}. Every
// reader of track programs steps through events with these sizes and then applies its own
// rule for the cases where it reads an event differently.
namespace TrackEvents {

// Delay that keeps a program at its event for good.
constexpr uint16_t kWaitForever = 0xFFFF;

// Opcode 0x04 where the version makes it SetChannelTimer: data byte and 16-bit counter.
constexpr uint64_t kSetChannelTimerSize = 6;

// A track header: type byte, channel byte, then the program's first event or the deferred value.
constexpr uint64_t kTrackHeaderSize = 2;

// Type byte of a track header. A channel's parked deferred type uses the same values.
enum TrackType : uint8_t {
    kNoDeferred = 0,        // parked: nothing; queued: empties the channel's parked track
    kProgramTrack = 1,      // a track program
    kDeferredTrack = 2,     // parks a track number until StartDeferred
    kDeferredIndirect = 3,  // parks a variable and an indirect table until StartDeferred
    kLastTrackType = kDeferredIndirect,
};

enum Opcode : uint8_t {
    kEnd = 0x00,
    kPlay = 0x01,
    kStop = 0x02,
    kQueue = 0x03,
    kWriteDataPort = 0x04,  // SetChannelTimer on the earliest software (index 2)
    kStartDeferred = 0x05,
    kSetVariable = 0x06,
    kSetLevel = 0x07,
    kIncreaseLevel = 0x08,
    kDecreaseLevel = 0x09,
    kRampLevel = 0x0A,
    kRampIncrease = 0x0B,
    kRampDecrease = 0x0C,
    kNop = 0x0D,
    kLoop = 0x0E,
    kLoopEnd = 0x0F,
    kAuxSet = 0x10,
    kAuxIncrease = 0x11,
    kAuxDecrease = 0x12,
    kLastValid = kAuxDecrease,
};

// Bytes before an event's arguments: the delay and the opcode.
constexpr uint64_t kEventHeadBytes = 3;

// The big-endian 16- and 24-bit fields of an event, from bytes the caller has bounds-checked.
constexpr uint16_t Field16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
constexpr uint32_t Field24(const uint8_t* p) {
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

// The stream address of a Play event from its argument bytes: bytes 1 to 3 (byte 0 is the
// channel, byte 4 the repeat count).
constexpr uint32_t PlayStreamAddress(const uint8_t* args) {
    return Field24(args + 1);
}

// Loops a program may hold open at once. The interpreter takes a Loop beyond it as bad data, and
// the text listing indents no deeper, so that its lines stay short however deep a program nests.
constexpr uint32_t kMaxLoopDepth = 64;

// The SetMixingLevel events 0x07 to 0x0C: set, increase and decrease a level, at once and then
// the same three over a number of steps.
enum class LevelChange : uint8_t { kSet = 0, kIncrease = 1, kDecrease = 2 };

constexpr LevelChange LevelChangeOf(uint8_t levelOpcode) {
    return static_cast<LevelChange>((levelOpcode - kSetLevel) % 3);
}

constexpr bool IsRampedLevel(uint8_t levelOpcode) {
    return levelOpcode >= kRampLevel;
}

// Whole event size in bytes, delay and opcode included, of a valid opcode (0x00 to 0x12) as
// the format defines it; opcode 0x04 carries three argument bytes where the version has the
// channel timer.
// Returns 0 for opcodes above 0x12, which the format does not define.
constexpr uint64_t EventSize(uint8_t opcode, int32_t osVersionIndex) {
    constexpr uint8_t kSizes[kLastValid + 1] = {
        3, 8, 4, 5, 4, 4, 5, 5, 5, 5, 7, 7, 7, 3, 4, 3, 5, 7, 7,
    };
    if (opcode > kLastValid) {
        return 0;
    }
    if (opcode == kWriteDataPort && TraitsOfVersion(osVersionIndex).channelTimer) {
        return kSetChannelTimerSize;
    }
    return kSizes[opcode];
}

// Argument bytes of an event; 0 for opcodes above 0x12, which have none that the format defines.
constexpr uint64_t ArgumentBytes(uint8_t opcode, int32_t osVersionIndex) {
    return opcode > kLastValid ? 0 : EventSize(opcode, osVersionIndex) - kEventHeadBytes;
}

}  // namespace TrackEvents
