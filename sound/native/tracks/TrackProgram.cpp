// The track-program interpreter: starting a program on a channel and running its due events.

#include <algorithm>
#include <cstdint>

#include "core/TrackEvents.h"
#include "core/VersionTraits.h"
#include "native/engine/DCSDecoderNative.h"
#include "native/engine/StreamContainer.h"

namespace {

using namespace TrackEvents;

// A run that executes this many events without coming to a wait is caught in a cycle of
// zero-delay events: invalid data that would otherwise hang the frame.
constexpr int kMaxEventsPerRun = 65536;

// A retried run replays its Loop events, so the stack needs a limit to stay bounded.
constexpr size_t kMaxLoopDepth = 64;

constexpr int32_t kLevelLimit = 8191;

// Event sizes as the interpreter steps through a program (defined opcodes only).
uint64_t RunEventSize(uint8_t opcode, int32_t osVersionIndex) {
    if (opcode == kSetVariable && TraitsOfVersion(osVersionIndex).ignoresSetVariable) {
        return 3;
    }
    return EventSize(opcode, osVersionIndex);
}

bool IsChannel(int c) {
    return static_cast<unsigned>(c) < DCSDecoderNative::kChannels;
}

uint16_t Read16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint32_t Read24(const uint8_t* p) {
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

int32_t ClampLevel(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, -kLevelLimit, kLevelLimit));
}

void StopTimer(ChannelState& ch) {
    ch.timerPeriod = 0;
    ch.timerCountdown = 0;
}

void ClearLevel(LevelContribution& level) {
    level.value = 0;
    level.target = 0;
    level.stepsLeft = 0;
}

// True when a stream's frame count and header lie inside its chip.
bool StreamHeaderReadable(const DCSDecoderNative& engine, ROMPointer stream) {
    const ROMReader reader = engine.ReaderAt(stream);
    uint8_t first = 0;
    if (!reader.ReadU8(StreamContainer::kFrameCountSize, first)) {
        return false;
    }
    return reader.CanRead(0, StreamContainer::kFrameCountSize +
                                 StreamContainer::HeaderLength(engine.osVersionIndex, first));
}

// The track number that a parked indirect track selects: entry `variable` of indirect table
// `table`. False when the directory, the table or the entry cannot be read.
bool LookUpIndirectTrack(const DCSDecoderNative& engine, uint16_t deferredValue, uint16_t& track) {
    const uint8_t variable = static_cast<uint8_t>(deferredValue >> 8);
    const uint8_t table = static_cast<uint8_t>(deferredValue);
    // The directory lies in U2.
    const ROMReader directory(engine.chips[0].data, engine.chips[0].size,
                              engine.indirectTableDirectory);
    uint32_t address = 0;
    if (!directory.ReadU24(3 * uint64_t{table}, address)) {
        return false;
    }
    const ROMReader entries = engine.ReaderAt(engine.DecodeAddress(address));
    return entries.ReadU16(2 * uint64_t{engine.variables[variable]}, track);
}

}  // namespace

void DCSDecoderNative::StartTrackProgram(int k, ROMPointer program) {
    if (!IsChannel(k)) {
        return;
    }
    ChannelState& ch = channels[k];
    ch.programPosition = program;
    ch.currentFrame = ROMPointer{};
    ch.framesSinceEvent = 0;
    StopTimer(ch);
    ch.loopStack.clear();
    tracksRunMask &= ~(1u << k);
    ClearTrackLevels(k);
}

void DCSDecoderNative::ClearTrackLevels(int t) {
    if (!IsChannel(t)) {
        return;
    }
    for (ChannelState& ch : channels) {
        ClearLevel(ch.levels[t]);
    }
}

void DCSDecoderNative::StopAllChannels() {
    for (ChannelState& ch : channels) {
        ch.programPosition = ROMPointer{};
        ch.streamHeader = ROMPointer{};
        ch.firstFrame = ROMPointer{};
        ch.currentFrame = ROMPointer{};
    }
}

bool DCSDecoderNative::IsChannelPlaying(int channel) const {
    return IsChannel(channel) && channels[channel].currentFrame.data != nullptr;
}

void DCSDecoderNative::PlayStream(int channel, int ownerTrack, int repeat, ROMPointer stream) {
    if (!IsChannel(channel) || !IsChannel(ownerTrack)) {
        return;
    }
    ChannelState& ch = channels[channel];
    ReadStreamHeader(ch, stream);
    if (ch.frameCount == 0) {
        return;  // passes and owner stay as they were
    }
    ch.passesLeft = static_cast<uint16_t>(repeat);
    if (ch.ownerTrack >= 0 && ch.ownerTrack != ownerTrack && IsChannel(ch.ownerTrack)) {
        ClearLevel(ch.levels[ch.ownerTrack]);
    }
    ch.ownerTrack = ownerTrack;
}

void DCSDecoderNative::SetMixingLevel(int k, const uint8_t* event, int kind, bool ramped) {
    const int c = event[3];
    if (!IsChannel(c) || !IsChannel(k)) {
        return;
    }
    LevelContribution& level = channels[c].levels[k];
    const int64_t amount = int64_t{static_cast<int8_t>(event[4])} * 64;
    const uint16_t steps = ramped ? Read16(event + 5) : 0;

    level.stepsLeft = steps;
    // Increase and decrease start from the current value, also in the middle of a ramp.
    int64_t wanted = amount;
    if (kind == 1) {
        wanted = int64_t{level.value} + amount;
    } else if (kind == 2) {
        wanted = int64_t{level.value} - amount;
    }
    level.target = ClampLevel(wanted);
    if (steps == 0) {
        level.value = level.target;
        return;
    }
    // The step comes from the unclamped aim and truncates toward zero; the ramp's last step
    // lands on the target exactly.
    level.step = static_cast<int32_t>((wanted - level.value) / steps);
}

void DCSDecoderNative::EndLoop(int k, ROMPointer& position) {
    if (!IsChannel(k)) {
        return;
    }
    std::vector<LoopFrame>& stack = channels[k].loopStack;
    if (stack.empty()) {
        return;
    }
    LoopFrame& loop = stack.back();
    if (loop.count == 1) {
        stack.pop_back();
        return;
    }
    if (loop.count != 0) {
        --loop.count;
    }
    position = loop.position;
}

void DCSDecoderNative::RunTrackProgram(int k) {
    if (!IsChannel(k)) {
        return;
    }
    ChannelState& self = channels[k];
    if (self.programPosition.data == nullptr) {
        return;
    }
    // The position is stored back only when the run returns normally, so a failed run starts
    // again at the same event when the frame is retried.
    ROMPointer position = self.programPosition;
    for (int executed = 0;; ++executed) {
        const ROMReader reader = ReaderAt(position);
        uint16_t delay = 0;
        if (!reader.ReadU16(0, delay)) {
            throw ResetException();
        }
        if (delay == kWaitForever || delay != self.framesSinceEvent) {
            self.programPosition = position;
            return;
        }
        if (executed == kMaxEventsPerRun) {
            throw ResetException();
        }
        self.framesSinceEvent = 0;
        uint8_t opcode = 0;
        if (!reader.ReadU8(2, opcode) || opcode > kLastValid) {
            throw ResetException();
        }
        const uint64_t size = RunEventSize(opcode, osVersionIndex);
        const uint8_t* event = reader.Bytes(0, size);
        if (event == nullptr) {
            throw ResetException();
        }
        ROMPointer next{position.slot, event + size};

        switch (opcode) {
            case kEnd:
                self.programPosition = ROMPointer{};
                self.currentFrame = ROMPointer{};
                self.loopStack.clear();
                StopTimer(self);
                ClearTrackLevels(k);
                return;

            case kPlay: {
                const int c = event[3];
                const ROMPointer stream = DecodeAddress(Read24(event + 4));
                if (IsChannel(c) && StreamHeaderReadable(*this, stream)) {
                    if (c == 5) {
                        channels[5].fullLevel = 0;
                    }
                    PlayStream(c, k, event[7], stream);
                }
                break;
            }

            case kStop: {
                const int c = event[3];
                if (!IsChannel(c)) {
                    break;
                }
                ChannelState& target = channels[c];
                if (IsChannelPlaying(c)) {
                    target.currentFrame = ROMPointer{};
                    ClearTrackLevels(c);
                }
                target.programPosition = ROMPointer{};
                StopTimer(target);
                if (c == k) {
                    return;  // the program stopped itself
                }
                break;
            }

            case kQueue:
                commandQueue.push_back(Read16(event + 3));
                break;

            case kWriteDataPort:
                if (TraitsOfVersion(osVersionIndex).channelTimer) {
                    const uint8_t byte = event[3];
                    if (byte == 0) {
                        StopTimer(self);
                        break;
                    }
                    host->ReceiveDataPort(byte);
                    const uint16_t period = Read16(event + 4);
                    if (period == 0) {
                        StopTimer(self);
                    } else {
                        self.timerByte = byte;
                        self.timerCountdown = period;
                        self.timerPeriod = period;
                    }
                } else {
                    const uint8_t byte = event[3];
                    host->ReceiveDataPort(byte);
                    if (osVersionNumber == 0x0105 && (byte == 0x69 || byte == 0x6A)) {
                        channels[5].fullLevel = byte == 0x69 ? 1 : 0;
                    }
                }
                break;

            case kStartDeferred: {
                const int c = event[3];
                if (!IsChannel(c)) {
                    break;
                }
                ChannelState& parked = channels[c];
                if (parked.deferredType == 2) {
                    parked.deferredType = 0;
                    commandQueue.push_back(parked.deferredValue);
                } else if (parked.deferredType == 3) {
                    uint16_t track = 0;
                    if (LookUpIndirectTrack(*this, parked.deferredValue, track)) {
                        parked.deferredType = 0;
                        commandQueue.push_back(track);
                    }
                } else if (parked.deferredType != 0) {
                    parked.deferredType = 0;
                }
                break;
            }

            case kSetVariable:
                if (!TraitsOfVersion(osVersionIndex).ignoresSetVariable) {
                    variables[event[3]] = event[4];
                }
                break;

            case kNop:
                break;

            case kLoop:
                if (self.loopStack.size() >= kMaxLoopDepth) {
                    throw ResetException();
                }
                self.loopStack.push_back(LoopFrame{event[3], next});
                break;

            case kLoopEnd:
                EndLoop(k, next);
                break;

            case kAuxSet: {
                const int c = event[3];
                if (IsChannel(c)) {
                    ChannelState& ch = channels[c];
                    ch.auxLevelBase = event[4];
                    ch.auxLevel = event[4];
                    ch.auxHostLevel = 0;
                    ch.auxRampFrames = 0xFFFF;
                    ch.auxRampStep = 0.0f;
                }
                break;
            }

            case kAuxIncrease:
            case kAuxDecrease: {
                const int c = event[3];
                if (c > 5) {
                    break;  // only channels 0 to 5 have this level
                }
                ChannelState& ch = channels[c];
                const int amount = opcode == kAuxIncrease ? event[4] : -int{event[4]};
                const uint16_t steps = Read16(event + 5);
                ch.auxLevel = static_cast<uint16_t>(std::clamp(ch.auxLevel + amount, 0, 255));
                if (steps != 0 && ch.auxLevel != ch.auxLevelBase) {
                    ch.auxRampFrames = steps;
                    ch.auxRampStep = static_cast<float>(amount) / static_cast<float>(steps);
                } else {
                    ch.auxLevel = ch.auxLevelBase;
                    ch.auxHostLevel = 0;
                    ch.auxRampFrames = 0xFFFF;
                    ch.auxRampStep = 0.0f;
                }
                break;
            }

            default:  // 0x07 to 0x0C
                SetMixingLevel(k, event, (opcode - kSetLevel) % 3, opcode >= kRampLevel);
                break;
        }
        position = next;
    }
}
