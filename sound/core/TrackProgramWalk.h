#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/OpInfo.h"
#include "core/ROMReader.h"
#include "core/TrackEvents.h"

// The listing walk over one track program: one record per event in program order, with its
// offset, loop nesting, delay, opcode and argument bytes. The description and hex texts stay
// empty; the listings fill them, the analyses need none. The records depend only on the
// program's bytes and the version index, so the walks from one event position on all run alike.
//
// `header` stands at the track header; the first event follows its two bytes. The walk ends
// after an End event, an opcode above 0x12 or the delay 0xFFFF, and before an event or argument
// bytes that would not lie wholly inside the chip. Loops still open at the end stay open.
// `visit(const OpInfo&)` sees each record; it returns false to end the walk there.
//
// `loops` is the walk's stack of open loops (per loop, the index of the record after its Loop
// record), emptied first: a caller that walks many programs hands each walk the same one.
template <typename Visit>
void WalkTrackProgram(const ROMReader& header, int32_t osVersionIndex, std::vector<int32_t>& loops,
                      Visit&& visit) {
    using namespace TrackEvents;
    loops.clear();
    int32_t records = 0;
    uint64_t offset = kTrackHeaderSize;
    OpInfo op;
    for (;;) {
        uint16_t delay = 0;
        uint8_t opcode = 0;
        if (!header.ReadU16(offset, delay) || !header.ReadU8(offset + 2, opcode)) {
            return;
        }
        const uint64_t argCount = ArgumentBytes(opcode, osVersionIndex);
        const uint8_t* args = header.Bytes(offset + kEventHeadBytes, argCount);
        if (args == nullptr) {
            return;
        }

        op.offset = static_cast<uint32_t>(offset);
        op.loopDepth = static_cast<uint32_t>(loops.size());
        op.loopStartIndex = loops.empty() ? -1 : loops.back();
        op.delay = delay;
        op.opcode = opcode;
        op.argCount = static_cast<int32_t>(argCount);
        for (uint64_t i = 0; i < sizeof op.args; ++i) {
            op.args[i] = i < argCount ? args[i] : 0;
        }
        ++records;

        // A Loop's body starts at the next record; a LoopEnd closes the innermost open loop only
        // after its own record carries that loop's depth.
        if (opcode == kLoop) {
            loops.push_back(records);
        } else if (opcode == kLoopEnd && !loops.empty()) {
            loops.pop_back();
        }
        const bool last = delay == kWaitForever || opcode == kEnd || opcode > kLastValid;
        if (!visit(std::as_const(op)) || last) {
            return;
        }
        offset += kEventHeadBytes + argCount;
    }
}
