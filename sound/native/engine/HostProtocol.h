#pragma once

#include <cstdint>

// The host's data-port protocol: two-byte command words, first byte high, some of them followed
// by a parameter byte and its complement. Every word that names no command is a track number.
namespace HostProtocol {

// Frames that may pass between two bytes of one command; a longer gap abandons the command and
// makes the next byte the first of a new one.
constexpr int32_t kCommandGapFrames = 12;

// States of DCSDecoderNative::dataPortState: the byte that the parser waits for.
enum ParserState : int32_t {
    kAwaitCommandHigh = 0,
    kAwaitCommandLow = 1,
    kAwaitParameter = 2,
    kAwaitComplement = 3,
};

enum CommandWord : uint16_t {
    kSetMasterVolume = 0x55AA,       // parameter: the volume
    kSetMixLevelFirst = 0x55AB,      // channel 0 ...
    kSetMixLevelLast = 0x55B2,       // ... to channel 7; parameter: the mixing level
    kReservedFirst = 0x55B3,         // ignored, no parameter
    kReservedLast = 0x55B9,          //
    kSetAuxHostLevelFirst = 0x55BA,  // channel 0 ...
    kSetAuxHostLevelLast = 0x55C1,   // ... to channel 7; parameter: the host's aux level
    kVersionHighByte = 0x55C2,       // answered with the version word's high byte
    kVersionLowByte = 0x55C3,        // answered with the version word's low byte
    kArabianNightsQuery = 0x03E7,    // answered instead of queued by one game
};

// A first byte with this bit set makes a word that is ignored.
constexpr uint16_t kIgnoredWordBit = 0x8000;

// A parameter counts only when the byte after it is its complement: the two XOR to this.
constexpr uint8_t kComplementCheck = 0xFF;

// The game that answers kArabianNightsQuery ("Tales of the Arabian Nights"), and its answer.
constexpr int32_t kArabianNightsGameId = 25;
constexpr uint8_t kArabianNightsReply = 0x11;

constexpr bool TakesParameter(uint16_t word) {
    return (word >= kSetMasterVolume && word <= kSetMixLevelLast) ||
           (word >= kSetAuxHostLevelFirst && word <= kSetAuxHostLevelLast);
}

}  // namespace HostProtocol
