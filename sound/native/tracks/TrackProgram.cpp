// The track-program interpreter: starting a program on a channel and running its due events.

#include <algorithm>
#include <cstdint>

#include "core/CatalogFields.h"
#include "core/TrackEvents.h"
#include "core/VersionTraits.h"
#include "native/engine/DCSDecoderNative.h"
#include "native/engine/StreamContainer.h"

namespace {

using namespace TrackEvents;

// A run that executes this many events without coming to a wait is caught in a cycle of
// zero-delay events: invalid data that would otherwise hang the frame.
constexpr int kMaxEventsPerRun = 65536;

// The channel whose full-level flag Play clears and, on one version, data bytes switch.
constexpr int kFullLevelChannel = 5;
// Data bytes that switch that flag on and off under kFullLevelSwitchVersion.
constexpr uint8_t kFullLevelOnByte = 0x69;
constexpr uint8_t kFullLevelOffByte = 0x6A;

// Opcodes 0x11 and 0x12 act on channels 0 to 5 only.
constexpr int kLastAuxRampChannel = 5;
// Aux levels lie in 0 to 255.
constexpr int kMaxAuxLevel = 255;

// Event sizes as the interpreter steps through a program (defined opcodes only).
uint64_t RunEventSize(uint8_t opcode, int32_t osVersionIndex) {
    if (opcode == kSetVariable && TraitsOfVersion(osVersionIndex).ignoresSetVariable) {
        return kEventHeadBytes;
    }
    return EventSize(opcode, osVersionIndex);
}

bool IsChannel(int c) {
    return static_cast<unsigned>(c) < DCSDecoderNative::kChannels;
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
    if (!directory.ReadU24(CatalogFields::kAddressEntrySize * table, address)) {
        return false;
    }
    const ROMReader entries = engine.ReaderAt(engine.DecodeAddress(address));
    return entries.ReadU16(CatalogFields::kTrackNumberSize * engine.variables[variable], track);
}

// Play: the stream at the event's address plays on the channel the event names.
void RunPlay(DCSDecoderNative& engine, int track, const uint8_t* event) {
    const int c = event[3];
    const ROMPointer stream = engine.DecodeAddress(PlayStreamAddress(event + kEventHeadBytes));
    if (!IsChannel(c) || !StreamHeaderReadable(engine, stream)) {
        return;
    }
    if (c == kFullLevelChannel) {
        engine.channels[kFullLevelChannel].fullLevel = 0;
    }
    engine.PlayStream(c, track, event[7], stream);
}

// Opcode 0x04 where the version has channel timers: the data byte goes to the host now and
// then every `period` frames; a zero byte or period stops the timer.
void RunSetChannelTimer(DCSDecoderNative& engine, ChannelState& self, const uint8_t* event) {
    const uint8_t byte = event[3];
    if (byte == 0) {
        self.StopTimer();
        return;
    }
    engine.host->ReceiveDataPort(byte);
    const uint16_t period = Field16(event + 4);
    if (period == 0) {
        self.StopTimer();
        return;
    }
    self.timerByte = byte;
    self.timerCountdown = period;
    self.timerPeriod = period;
}

// Opcode 0x04 on every other version: the data byte goes to the host.
void RunWriteDataPort(DCSDecoderNative& engine, const uint8_t* event) {
    const uint8_t byte = event[3];
    engine.host->ReceiveDataPort(byte);
    if (engine.osVersionNumber == kFullLevelSwitchVersion &&
        (byte == kFullLevelOnByte || byte == kFullLevelOffByte)) {
        engine.channels[kFullLevelChannel].fullLevel = byte == kFullLevelOnByte ? 1 : 0;
    }
}

// StartDeferred: the track parked on the channel is queued and the slot emptied.
void RunStartDeferred(DCSDecoderNative& engine, int c) {
    if (!IsChannel(c)) {
        return;
    }
    ChannelState& parked = engine.channels[c];
    if (parked.deferredType == kDeferredTrack) {
        parked.deferredType = kNoDeferred;
        engine.commandQueue.push_back(parked.deferredValue);
    } else if (parked.deferredType == kDeferredIndirect) {
        uint16_t track = 0;
        if (LookUpIndirectTrack(engine, parked.deferredValue, track)) {
            parked.deferredType = kNoDeferred;
            engine.commandQueue.push_back(track);
        }
    } else if (parked.deferredType != kNoDeferred) {
        parked.deferredType = kNoDeferred;
    }
}

// Opcodes 0x11 and 0x12: moves the aux level by `amount`, ramped over `steps` frames unless
// that brings it back to its base.
void RunAuxRamp(ChannelState& ch, int amount, uint16_t steps) {
    ch.auxLevel = static_cast<uint16_t>(std::clamp(ch.auxLevel + amount, 0, kMaxAuxLevel));
    if (steps != 0 && ch.auxLevel != ch.auxLevelBase) {
        ch.auxRampFrames = steps;
        ch.auxRampStep = static_cast<float>(amount) / static_cast<float>(steps);
        return;
    }
    ch.SetAuxLevel(ch.auxLevelBase, 0);
}

}  // namespace

void DCSDecoderNative::StartTrackProgram(int track, ROMPointer program) {
    if (!IsChannel(track)) {
        return;
    }
    ChannelState& ch = channels[track];
    ch.programPosition = program;
    ch.currentFrame = ROMPointer{};
    ch.framesSinceEvent = 0;
    ch.StopTimer();
    ch.loopStack.clear();
    tracksRunMask &= ~(1u << track);
    ClearTrackLevels(track);
}

void DCSDecoderNative::ClearTrackLevels(int track) {
    if (!IsChannel(track)) {
        return;
    }
    for (ChannelState& ch : channels) {
        ch.levels[track].Clear();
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
    ch.ClaimStream(ownerTrack, static_cast<uint16_t>(repeat));
}

void DCSDecoderNative::SetMixingLevel(int track, const uint8_t* event, LevelChange change,
                                      bool ramped) {
    const int c = event[3];
    if (!IsChannel(c) || !IsChannel(track)) {
        return;
    }
    LevelContribution& level = channels[c].levels[track];
    const int64_t amount = int64_t{static_cast<int8_t>(event[4])} * 64;
    const uint16_t steps = ramped ? Field16(event + 5) : 0;

    level.stepsLeft = steps;
    // Increase and decrease start from the current value, also in the middle of a ramp.
    int64_t wanted = amount;
    if (change == LevelChange::kIncrease) {
        wanted = int64_t{level.value} + amount;
    } else if (change == LevelChange::kDecrease) {
        wanted = int64_t{level.value} - amount;
    }
    level.target = LevelContribution::Clamp(wanted);
    if (steps == 0) {
        level.value = level.target;
        return;
    }
    // The step comes from the unclamped aim and truncates toward zero; the ramp's last step
    // lands on the target exactly.
    level.step = static_cast<int32_t>((wanted - level.value) / steps);
}

void DCSDecoderNative::EndLoop(int track, ROMPointer& position) {
    if (!IsChannel(track)) {
        return;
    }
    std::vector<LoopFrame>& stack = channels[track].loopStack;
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

void DCSDecoderNative::RunTrackProgram(int track) {
    if (!IsChannel(track)) {
        return;
    }
    ChannelState& self = channels[track];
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
                // Channel k's stream stops whoever started it; k's streams elsewhere play on.
                self.programPosition = ROMPointer{};
                self.currentFrame = ROMPointer{};
                self.loopStack.clear();
                self.StopTimer();
                ClearTrackLevels(track);
                return;
            case kPlay:
                RunPlay(*this, track, event);
                break;
            case kStop:
                if (IsChannel(event[3])) {
                    StopChannel(event[3]);
                    if (event[3] == track) {
                        return;  // the program stopped itself
                    }
                }
                break;
            case kQueue:
                commandQueue.push_back(Field16(event + 3));
                break;
            case kWriteDataPort:
                if (TraitsOfVersion(osVersionIndex).channelTimer) {
                    RunSetChannelTimer(*this, self, event);
                } else {
                    RunWriteDataPort(*this, event);
                }
                break;
            case kStartDeferred:
                RunStartDeferred(*this, event[3]);
                break;
            case kSetVariable:
                if (!TraitsOfVersion(osVersionIndex).ignoresSetVariable) {
                    variables[event[3]] = event[4];
                }
                break;
            case kNop:
                break;
            case kLoop:
                // A retried run replays its Loop events, so the stack needs a limit to stay
                // bounded.
                if (self.loopStack.size() >= kMaxLoopDepth) {
                    throw ResetException();
                }
                self.loopStack.push_back(LoopFrame{event[3], next});
                break;
            case kLoopEnd:
                EndLoop(track, next);
                break;
            case kAuxSet:
                // Sets the channel's aux level and its base, and ends any aux ramp.
                if (IsChannel(event[3])) {
                    channels[event[3]].SetAuxLevel(event[4], 0);
                }
                break;
            case kAuxIncrease:
            case kAuxDecrease:
                if (event[3] <= kLastAuxRampChannel) {
                    const int amount = opcode == kAuxIncrease ? event[4] : -int{event[4]};
                    RunAuxRamp(channels[event[3]], amount, Field16(event + 5));
                }
                break;
            default:  // kSetLevel to kRampDecrease
                SetMixingLevel(track, event, LevelChangeOf(opcode), IsRampedLevel(opcode));
                break;
        }
        position = next;
    }
}
