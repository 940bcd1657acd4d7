/*
 * Assembles track-program events into a byte vector that tests then write to a file or image. Each
 * helper encodes one opcode with its argument bytes and appends it through Event, in call order,
 * returning the builder so calls chain. Nothing checks event order or argument ranges; the bytes
 * come out exactly as given.
 */
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

// Writes track-program events as ROM bytes: a big-endian delay, the opcode, its argument bytes.
class ProgramBuilder {
public:
    // The delay value that WaitForever writes, so that event is never left.
    static constexpr uint16_t kForever = 0xFFFF;

    // The delay goes high byte first, then the opcode, then the argument bytes unchanged.
    ProgramBuilder& Event(uint16_t delay, uint8_t opcode,
                          std::initializer_list<uint8_t> args = {}) {
        bytes.push_back(static_cast<uint8_t>(delay >> 8));
        bytes.push_back(static_cast<uint8_t>(delay));
        bytes.push_back(opcode);
        bytes.insert(bytes.end(), args.begin(), args.end());
        return *this;
    }

    ProgramBuilder& End(uint16_t delay = 0) { return Event(delay, 0x00); }
    // The address is written as 24 bits, high byte first; bits above 23 are dropped. Play(0, 0,
    // 0x100, 1) gives 00 00 01 00 00 01 00 01.
    ProgramBuilder& Play(uint16_t delay, uint8_t channel, uint32_t address, uint8_t repeat) {
        return Event(delay, 0x01,
                     {channel, static_cast<uint8_t>(address >> 16),
                      static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address), repeat});
    }
    ProgramBuilder& Stop(uint16_t delay, uint8_t channel) { return Event(delay, 0x02, {channel}); }
    ProgramBuilder& Queue(uint16_t delay, uint16_t track) {
        return Event(delay, 0x03, {static_cast<uint8_t>(track >> 8), static_cast<uint8_t>(track)});
    }
    ProgramBuilder& Nop(uint16_t delay) { return Event(delay, 0x0D); }
    ProgramBuilder& Loop(uint16_t delay, uint8_t count) { return Event(delay, 0x0E, {count}); }
    ProgramBuilder& LoopEnd(uint16_t delay) { return Event(delay, 0x0F); }
    // A level event 0x07 to 0x0C; the ramped ones (0x0A to 0x0C) take `steps`.
    ProgramBuilder& Level(uint16_t delay, uint8_t opcode, uint8_t channel, int8_t amount,
                          uint16_t steps = 0) {
        // A signed amount is stored as its two's-complement byte, so -1 becomes 0xFF.
        const uint8_t a = static_cast<uint8_t>(amount);
        // Every opcode from 0x0A upward gets the 4-byte form with a big-endian step count; lower
        // ones get channel and amount only.
        if (opcode >= 0x0A) {
            return Event(
                delay, opcode,
                {channel, a, static_cast<uint8_t>(steps >> 8), static_cast<uint8_t>(steps)});
        }
        return Event(delay, opcode, {channel, a});
    }
    // The program stays here for good.
    ProgramBuilder& WaitForever() { return Event(kForever, 0x0D); }

    std::vector<uint8_t> bytes;
};
