// Track lookup: the track index, track headers, and the duration of a program track.

#include <vector>

#include "core/CatalogFields.h"
#include "core/DCSDecoder.h"
#include "core/ROMReader.h"
#include "core/TrackEvents.h"

namespace {

using namespace TrackEvents;

// Event sizes as the duration walk steps over them. They differ from the interpreter's on
// purpose: opcode 0x06 is always 5 bytes here, and undefined opcodes are 3-byte events that the
// walk passes over instead of stopping.
uint64_t WalkEventSize(uint8_t opcode, int32_t osVersionIndex) {
    return opcode > kLastValid ? kEventHeadBytes : EventSize(opcode, osVersionIndex);
}

// One loop level of the walk. Sums wrap modulo 2^32.
struct LoopLevel {
    uint32_t total = 0;    // frames summed at this level
    uint32_t pending = 0;  // one pass of a stream played without end at this level
    uint8_t count = 1;
    bool forever = false;
};

// Adds the innermost level into its parent, `count` times (a count of 0 counts once).
void FoldInnermost(std::vector<LoopLevel>& levels) {
    const LoopLevel child = levels.back();
    levels.pop_back();
    LoopLevel& parent = levels.back();
    parent.total += child.total * (child.count == 0 ? 1u : uint32_t{child.count});
    if (child.forever) {
        parent.forever = true;
    }
}

// Sums a program's delays, multiplying loop bodies by their counts. False when an event the
// walk reads does not lie inside the program's chip.
bool WalkDuration(const DCSDecoder& decoder, ROMReader program, int32_t& duration, bool& forever) {
    std::vector<LoopLevel> levels(1);
    for (;;) {
        uint16_t delay = 0;
        if (!program.ReadU16(0, delay)) {
            return false;
        }
        if (delay == kWaitForever) {
            // The program stays here for good: a stream started without end at this level
            // plays one pass before the wait is all that is left.
            levels.back().forever = true;
            levels.back().total += levels.back().pending;
            break;
        }
        uint8_t opcode = 0;
        if (!program.ReadU8(2, opcode)) {
            return false;
        }
        const uint64_t size = WalkEventSize(opcode, decoder.osVersionIndex);
        const uint8_t* event = program.Bytes(0, size);
        if (event == nullptr) {
            return false;
        }
        levels.back().total += delay;
        if (opcode == kEnd) {
            break;
        }
        if (opcode == kPlay) {
            levels.back().pending = 0;
            uint32_t address = 0;
            if (event[7] == 0 && program.ReadU24(4, address)) {
                uint16_t frames = 0;  // a count that can't be read counts as 0
                ROMReader(decoder.chips, decoder.DecodeAddress(address)).ReadU16(0, frames);
                levels.back().pending = frames;
            }
        } else if (opcode == kLoop) {
            LoopLevel loop;
            loop.count = event[3];
            loop.forever = loop.count == 0;
            levels.push_back(loop);
        } else if (opcode == kLoopEnd && levels.size() > 1) {
            const bool endless = levels.back().forever;
            FoldInnermost(levels);
            if (endless) {
                break;  // a forever loop ends the walk; nothing after it is read
            }
        }
        program.Advance(size);
    }
    while (levels.size() > 1) {
        FoldInnermost(levels);
    }
    duration = static_cast<int32_t>(levels.front().total);
    forever = levels.front().forever;
    return true;
}

}  // namespace

bool DCSDecoder::ReadTrackIndexEntry(uint16_t track, uint32_t& address) const {
    if (track >= trackCount) {
        return false;
    }
    const ROMReader index(chips[0].data, chips[0].size, trackIndex);
    uint8_t first = 0;
    const uint64_t entry = CatalogFields::kAddressEntrySize * track;
    return index.ReadU8(entry, first) && first != CatalogFields::kEmptyEntry &&
           index.ReadU24(entry, address);
}

bool DCSDecoder::GetTrackInfo(uint16_t track, TrackInfo& info) const {
    info.address = 0;
    info.channel = 0;
    info.type = 0;
    info.duration = 0;
    info.forever = false;

    uint32_t address = 0;
    if (!ReadTrackIndexEntry(track, address)) {
        return false;
    }
    ROMReader header(chips, DecodeAddress(address));
    uint8_t type = 0;
    uint8_t channel = 0;
    if (!header.ReadU8(0, type) || !header.ReadU8(1, channel)) {
        return false;
    }
    if (channel > 7 || type < kProgramTrack || type > kLastTrackType) {
        return false;
    }
    int16_t deferredValue = -1;
    int32_t duration = 0;
    bool forever = false;
    if (type == kProgramTrack) {
        header.Advance(kTrackHeaderSize);
        if (!WalkDuration(*this, header, duration, forever)) {
            return false;
        }
    } else {
        uint16_t value = 0;
        if (!header.ReadU16(kTrackHeaderSize, value)) {
            return false;
        }
        deferredValue = static_cast<int16_t>(value);
    }
    info.address = address;
    info.channel = channel;
    info.type = type;
    info.deferredValue = deferredValue;
    info.duration = duration;
    info.forever = forever;
    return true;
}
