#pragma once

// What the whole-ROM analyses find, gathered the plain way from each track's own listing records:
// the yardstick for the analyses' shared walk, in the tests and in the ROM-set fuzz target.

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "core/IndirectTableInfo.h"
#include "core/OpInfo.h"
#include "core/TrackEvents.h"
#include "core/TrackInfo.h"

struct RecordFindings {
    std::set<uint32_t> streams;           // addresses that Play events name
    std::map<uint32_t, uint32_t> maxima;  // variable -> largest SetVariable value, 0 for none

    // A deferred indirect track reads its variable.
    void AddTrack(const TrackInfo& info) {
        if (info.type == 3) {
            maxima.emplace(static_cast<uint16_t>(info.deferredValue) >> 8, 0);
        }
    }

    void AddRecords(const std::vector<OpInfo>& records) {
        for (const OpInfo& op : records) {
            if (op.opcode == 0x01) {
                streams.insert(TrackEvents::PlayStreamAddress(op.args));
            } else if (op.opcode == 0x06) {
                uint32_t& maximum = maxima.emplace(op.args[0], 0).first->second;
                maximum = std::max<uint32_t>(maximum, op.args[1]);
            }
        }
    }

    // True when the analyses' streams and variables are these.
    bool Match(const std::vector<uint32_t>& listedStreams, const IndirectTableInfo& info) const {
        if (!std::equal(listedStreams.begin(), listedStreams.end(), streams.begin(),
                        streams.end()) ||
            info.variables.size() != maxima.size()) {
            return false;
        }
        for (const IndirectTableInfo::Variable& variable : info.variables) {
            const auto found = maxima.find(variable.number);
            if (found == maxima.end() || found->second != variable.maxValue) {
                return false;
            }
        }
        return true;
    }
};
