// Track-program listings: one record per event of a program track, and the whole track as text.

#include <algorithm>
#include <string>
#include <vector>

#include "core/DCSDecoder.h"
#include "core/ROMReader.h"
#include "core/TrackEvents.h"
#include "core/TrackProgramWalk.h"
#include "core/VersionTraits.h"

namespace {

using namespace TrackEvents;

// What a level event does to its value: set it, or move it up or down.
const char* LevelWord(uint8_t opcode) {
    switch (LevelChangeOf(opcode)) {
        case LevelChange::kSet:
            return "level";
        case LevelChange::kIncrease:
            return "increase";
        default:
            return "decrease";
    }
}

// Fills a walked record's hex text and description from its fields.
void DescribeEvent(OpInfo& op, uint32_t ownChannel, int32_t osVersionIndex) {
    using Text = std::string;
    const unsigned opcode = op.opcode;
    const uint8_t* a = op.args;
    op.hex = DCSDecoder::Format("%04X %02X", unsigned{op.delay}, opcode);
    // Values are bytes and 16-bit words, always printed unsigned.
    const auto channelText = [ownChannel](unsigned channel, const char* format) {
        return channel == ownChannel ? Text() : DCSDecoder::Format(format, channel);
    };

    switch (op.opcode) {
        case kEnd:
            op.description = "End;";
            return;

        case kPlay: {
            const unsigned channel = a[0];
            const unsigned address = PlayStreamAddress(a);
            const unsigned repeat = a[4];
            op.hex += DCSDecoder::Format(" %02X %06X %02X", channel, address, repeat);
            const Text p1 = channelText(channel, "channel %u,");
            if (repeat == 1) {
                op.description = DCSDecoder::Format("Play(%sstream $%06X);", p1.c_str(), address);
            } else if (repeat == 0) {
                op.description = DCSDecoder::Format("Play(%sstream $%06X, repeat forever);",
                                                    p1.c_str(), address);
            } else {
                op.description = DCSDecoder::Format("Play(%sstream $%06X, repeat %u);", p1.c_str(),
                                                    address, repeat);
            }
            return;
        }

        case kStop:
            op.hex += DCSDecoder::Format(" %02X", unsigned{a[0]});
            op.description = DCSDecoder::Format("Stop(channel %u);", unsigned{a[0]});
            return;

        case kQueue: {
            const unsigned track = Field16(a);
            op.hex += DCSDecoder::Format(" %04X", track);
            op.description = DCSDecoder::Format("Queue(track $%0X);", track);
            return;
        }

        case kWriteDataPort:
            if (TraitsOfVersion(osVersionIndex).channelTimer) {
                const unsigned counter = Field16(a + 1);
                op.hex += DCSDecoder::Format(" %02X %04X", unsigned{a[0]}, counter);
                op.description = DCSDecoder::Format("SetChannelTimer(byte $%02X, counter $%04X);",
                                                    unsigned{a[0]}, counter);
            } else {
                op.hex += DCSDecoder::Format(" %02X", unsigned{a[0]});
                op.description = DCSDecoder::Format("WriteDataPort(byte $%02X);", unsigned{a[0]});
            }
            return;

        case kStartDeferred:
            op.hex += DCSDecoder::Format(" %02X", unsigned{a[0]});
            op.description = DCSDecoder::Format("StartDeferred(channel %u);", unsigned{a[0]});
            return;

        case kSetVariable:
            op.hex += DCSDecoder::Format(" %02X %02X", unsigned{a[0]}, unsigned{a[1]});
            op.description = DCSDecoder::Format("SetVariable(var $%02X, value $%02X);",
                                                unsigned{a[0]}, unsigned{a[1]});
            return;

        case kSetLevel:
        case kIncreaseLevel:
        case kDecreaseLevel: {
            op.hex += DCSDecoder::Format(" %02X %02X", unsigned{a[0]}, unsigned{a[1]});
            const Text p2 = channelText(a[0], "channel %u, ");
            op.description = DCSDecoder::Format("SetMixingLevel(%s%s %u);", p2.c_str(),
                                                LevelWord(op.opcode), unsigned{a[1]});
            return;
        }

        case kRampLevel:
        case kRampIncrease:
        case kRampDecrease: {
            const unsigned steps = Field16(a + 2);
            op.hex += DCSDecoder::Format(" %02X %02X %04X", unsigned{a[0]}, unsigned{a[1]}, steps);
            const Text p2 = channelText(a[0], "channel %u, ");
            op.description = DCSDecoder::Format("SetMixingLevel(%s%s %u, steps %u);", p2.c_str(),
                                                LevelWord(op.opcode), unsigned{a[1]}, steps);
            return;
        }

        case kNop:
            op.description = "NOP;";
            return;

        case kLoop:
            op.hex += DCSDecoder::Format(" %02X", unsigned{a[0]});
            op.description =
                a[0] == 0 ? Text("Loop {") : DCSDecoder::Format("Loop (%u) {", unsigned{a[0]});
            return;

        case kLoopEnd:
            // The record carries the depth of the loop it closes; 0 when none is open.
            op.description = op.loopDepth == 0 ? "LoopEnd" : "}";
            return;

        case kAuxSet:
            op.hex += DCSDecoder::Format(" %02X %02X", unsigned{a[0]}, unsigned{a[1]});
            op.description =
                DCSDecoder::Format("Opcode$10($%02X,$%02X);", unsigned{a[0]}, unsigned{a[1]});
            return;

        case kAuxIncrease:
        case kAuxDecrease: {
            const unsigned steps = Field16(a + 2);
            op.hex += DCSDecoder::Format(" %02X %02X %04X", unsigned{a[0]}, unsigned{a[1]}, steps);
            op.description = DCSDecoder::Format("Opcode$%02x($%02X,$%02X,$%04X);", opcode,
                                                unsigned{a[0]}, unsigned{a[1]}, steps);
            return;
        }

        default:
            op.description = DCSDecoder::Format("InvalidOpcode$%02X;", opcode);
            return;
    }
}

// One line of the text listing: the prefix, the first column filled to 60 characters (a longer
// one is not cut), four blanks, the comment. The prefix is text, never a format.
std::string ListingLine(const char* prefix, const std::string& column, const std::string& comment) {
    return prefix + DCSDecoder::Format("%-60s    %s", column.c_str(), comment.c_str());
}

// Two blanks per open loop, up to the deepest nesting that a program may hold: deeper lines stand
// at that depth, so that a line's length stays bounded.
std::string Indentation(uint32_t depth) {
    return std::string(2 * std::min(depth, kMaxLoopDepth), ' ');
}

// The records of the program track that a lookup found, with their texts.
std::vector<OpInfo> DescribedRecords(const DCSDecoder& decoder, const TrackInfo& info) {
    std::vector<OpInfo> records;
    const ROMReader header(decoder.chips, decoder.DecodeAddress(info.address));
    std::vector<int32_t> loops;
    WalkTrackProgram(header, decoder.osVersionIndex, loops, [&](const OpInfo& op) {
        records.push_back(op);
        DescribeEvent(records.back(), info.channel, decoder.osVersionIndex);
        return true;
    });
    return records;
}

}  // namespace

std::vector<OpInfo> DCSDecoder::DescribeTrackProgram(int track) const {
    TrackInfo info;
    if (!GetTrackInfo(static_cast<uint16_t>(track), info) || info.type != kProgramTrack) {
        return {};
    }
    return DescribedRecords(*this, info);
}

std::string DCSDecoder::ExplainTrackProgram(int track, const char* prefix) const {
    TrackInfo info;
    if (!GetTrackInfo(static_cast<uint16_t>(track), info)) {
        return "[Invalid track]";
    }
    const unsigned value = static_cast<uint16_t>(info.deferredValue);
    if (info.type == kDeferredTrack) {
        return Format("%sDeferred ($%04x)", prefix, value);
    }
    if (info.type == kDeferredIndirect) {
        return Format("%sDeferred Indirect ($%02x[$%02x])", prefix, value & 0xFF, value >> 8);
    }

    // A line stands at its record's loop depth: a Loop at its surroundings' depth, its body one
    // level in, and the "}" that closes it back out.
    std::string result;
    for (const OpInfo& op : DescribedRecords(*this, info)) {
        if (!result.empty()) {
            result += '\n';
        }
        std::string wait;
        if (op.delay == kWaitForever) {
            wait = "Wait(Forever) ";
        } else if (op.delay != 0) {
            wait = Format("Wait(%u) ", unsigned{op.delay});
        }
        std::string comment = "// " + op.hex;
        uint32_t depth = op.loopDepth;
        if (op.opcode == kLoopEnd) {
            if (depth == 0) {
                comment += " Unmatched loop end opcode (0x0F)";
            } else {
                // A delayed loop end waits inside the body, then closes it on a line of its own.
                if (op.delay != 0) {
                    result += ListingLine(prefix, Indentation(depth) + wait, comment) + '\n';
                    wait.clear();
                    comment.clear();
                }
                --depth;
            }
        }
        result += ListingLine(prefix, Indentation(depth) + wait + op.description, comment);
    }
    return result;
}
