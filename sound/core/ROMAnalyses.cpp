// Whole-ROM analyses over every track: the streams that programs play, and how the track
// variables and the indirect tables fit together.

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "core/CatalogFields.h"
#include "core/DCSDecoder.h"
#include "core/ROMReader.h"
#include "core/TrackEvents.h"
#include "core/TrackProgramWalk.h"

namespace {

using namespace TrackEvents;

// The event positions that the walks of one analysis have reached, by chip slot and offset. A
// walk from a position runs on as every earlier walk from it did, so a walk that reaches one of
// them has nothing new ahead.
class WalkedEvents {
public:
    explicit WalkedEvents(const ROMChip (&chips)[8]) : chips_(chips) {}

    // True the first time the event `offset` bytes past the track header at `header` comes up.
    bool FirstVisit(const ROMReader& header, uint64_t offset) {
        const int32_t slot = header.Slot();
        const uint64_t chipSize = chips_[slot].size;
        std::vector<bool>& seen = seen_[slot];
        if (seen.empty()) {
            seen.resize(chipSize);
        }
        // The walk reads the whole event, so it lies inside the chip.
        const uint64_t position = chipSize - header.Remaining() + offset;
        if (seen[position]) {
            return false;
        }
        seen[position] = true;
        return true;
    }

private:
    const ROMChip (&chips_)[8];
    std::vector<bool> seen_[8];  // one flag per chip byte, made at a slot's first walk
};

// Visits the tracks 0 to trackCount - 1 in ascending order. Every track whose lookup succeeds
// goes to `onTrack`; every event that the listing walks of the program tracks reach goes to
// `onEvent` once, as a record without texts. A program that many tracks name, or that begins
// inside another, is thus walked once, and the results stay those of walking every track.
template <typename OnTrack, typename OnEvent>
void VisitTracks(const DCSDecoder& decoder, OnTrack&& onTrack, OnEvent&& onEvent) {
    WalkedEvents walked(decoder.chips);
    std::vector<int32_t> loops;
    for (uint32_t track = 0; track < decoder.trackCount; ++track) {
        TrackInfo info;
        if (!decoder.GetTrackInfo(static_cast<uint16_t>(track), info)) {
            continue;
        }
        onTrack(info);
        if (info.type != kProgramTrack) {
            continue;
        }
        const ROMReader header(decoder.chips, decoder.DecodeAddress(info.address));
        WalkTrackProgram(header, decoder.osVersionIndex, loops, [&](const OpInfo& op) {
            if (!walked.FirstVisit(header, op.offset)) {
                return false;
            }
            onEvent(op);
            return true;
        });
    }
}

}  // namespace

std::vector<uint32_t> DCSDecoder::ListStreams() const {
    std::set<uint32_t> addresses;
    VisitTracks(
        *this, [](const TrackInfo&) {},
        [&](const OpInfo& op) {
            if (op.opcode == kPlay) {
                addresses.insert(PlayStreamAddress(op.args));
            }
        });
    return std::vector<uint32_t>(addresses.begin(), addresses.end());
}

IndirectTableInfo DCSDecoder::GetIndirectTableInfo() const {
    // Ordered containers: variables and each table's variables come out ascending by number.
    std::map<uint8_t, uint32_t> maxima;                   // variable -> largest value set
    std::map<uint8_t, std::set<uint8_t>> tableVariables;  // table -> variables it is used with
    VisitTracks(
        *this,
        [&](const TrackInfo& info) {
            if (info.type == kDeferredIndirect) {
                const uint16_t value = static_cast<uint16_t>(info.deferredValue);
                const uint8_t variable = static_cast<uint8_t>(value >> 8);
                tableVariables[static_cast<uint8_t>(value)].insert(variable);
                maxima.emplace(variable, 0);
            }
        },
        [&](const OpInfo& op) {
            if (op.opcode == kSetVariable) {
                uint32_t& maximum = maxima.emplace(op.args[0], 0).first->second;
                maximum = std::max<uint32_t>(maximum, op.args[1]);
            }
        });

    IndirectTableInfo result;
    if (!tableVariables.empty()) {
        // The catalog field holds the directory's ROM address. A directory, entry or table that
        // does not lie wholly inside its chip leaves its table out.
        uint32_t directoryAddress = 0;
        const ROMReader u2(chips[0].data, chips[0].size);
        const bool haveDirectory = u2.ReadU24(
            static_cast<uint64_t>(catalogOffset) + CatalogFields::kDirectory, directoryAddress);
        const ROMReader directory(chips, DecodeAddress(directoryAddress));
        for (const auto& [number, variables] : tableVariables) {
            uint32_t tableAddress = 0;
            uint8_t first = 0;
            if (!haveDirectory ||
                !directory.ReadU8(CatalogFields::kAddressEntrySize * number, first) ||
                first == CatalogFields::kEmptyEntry ||
                !directory.ReadU24(CatalogFields::kAddressEntrySize * number, tableAddress)) {
                continue;
            }
            uint32_t size = 0;
            for (uint8_t variable : variables) {
                size = std::max(size, maxima[variable] + 1);
            }
            const ROMReader table(chips, DecodeAddress(tableAddress));
            if (!table.CanRead(0, CatalogFields::kTrackNumberSize * size)) {
                continue;
            }
            IndirectTableInfo::Table entry;
            entry.number = number;
            entry.tracks.resize(size);
            for (uint32_t i = 0; i < size; ++i) {
                table.ReadU16(CatalogFields::kTrackNumberSize * i, entry.tracks[i]);
            }
            entry.variables.assign(variables.begin(), variables.end());
            result.tables.push_back(std::move(entry));
        }
    }
    for (const auto& [number, maximum] : maxima) {
        result.variables.push_back(IndirectTableInfo::Variable{number, maximum});
    }
    return result;
}
