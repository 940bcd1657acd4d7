// The host's data-port protocol: two-byte command words, some followed by a parameter byte
// and its complement, and the master volume that one of them sets.
#include <algorithm>

#include "native/dsp/GainTables.h"
#include "native/engine/DCSDecoderNative.h"
#include "native/engine/HostProtocol.h"

namespace {

using namespace HostProtocol;

// A whole command word has arrived: it waits for its parameter, is answered, ignored or queued
// as a track number.
void TakeCommandWord(DCSDecoderNative& engine, uint16_t word) {
    if (TakesParameter(word)) {
        engine.pendingCommand = word;
        engine.dataPortState = kAwaitParameter;
    } else if (word >= kReservedFirst && word <= kReservedLast) {
        // reserved: ignored
    } else if (word == kVersionHighByte) {
        engine.host->ReceiveDataPort(static_cast<uint8_t>(engine.versionWord >> 8));
    } else if (word == kVersionLowByte) {
        engine.host->ReceiveDataPort(static_cast<uint8_t>(engine.versionWord & 0xFF));
    } else if ((word & kIgnoredWordBit) != 0) {
        // first byte with bit 7 set: ignored
    } else if (word == kArabianNightsQuery && engine.gameId == kArabianNightsGameId) {
        engine.host->ReceiveDataPort(kArabianNightsReply);
    } else {
        engine.commandQueue.push_back(word);
    }
}

// Carries out a command whose parameter arrived with its complement.
void RunParameterCommand(DCSDecoderNative& engine, uint16_t word, uint8_t parameter) {
    if (word == kSetMasterVolume) {
        engine.SetMasterVolume(parameter);
    } else if (word >= kSetMixLevelFirst && word <= kSetMixLevelLast) {
        engine.SetChannelMixLevel(word - kSetMixLevelFirst, parameter);
    } else if (word >= kSetAuxHostLevelFirst && word <= kSetAuxHostLevelLast) {
        ChannelState& ch = engine.channels[word - kSetAuxHostLevelFirst];
        ch.auxLevel = 0;
        ch.auxHostLevel = parameter;
    }
}

}  // namespace

void DCSDecoderNative::ProcessDataPort() {
    const uint8_t b = ReadDataPort();
    if (framesSinceHostByte > kCommandGapFrames) {
        // Too long since the last byte: whatever had arrived of a command is abandoned.
        commandWord = static_cast<uint16_t>(b << 8);
        dataPortState = kAwaitCommandLow;
        framesSinceHostByte = 0;
        return;
    }
    switch (dataPortState) {
        case kAwaitCommandHigh:
            commandWord = static_cast<uint16_t>(b << 8);
            dataPortState = kAwaitCommandLow;
            break;
        case kAwaitCommandLow:
            commandWord = static_cast<uint16_t>(commandWord | b);
            dataPortState = kAwaitCommandHigh;
            TakeCommandWord(*this, commandWord);
            break;
        case kAwaitParameter:
            commandWord = b;
            dataPortState = kAwaitComplement;
            break;
        default:
            dataPortState = kAwaitCommandHigh;
            if ((static_cast<uint8_t>(commandWord) ^ b) == kComplementCheck) {
                RunParameterCommand(*this, pendingCommand, static_cast<uint8_t>(commandWord));
            }
            break;
    }
    framesSinceHostByte = 0;
}

void DCSDecoderNative::SetMasterVolume(int32_t requested) {
    const int v = std::clamp<int32_t>(requested, 0, 255);
    volume = static_cast<uint8_t>(v);
    if (v == 0) {
        masterGain = 0;
        return;
    }
    uint32_t x = dsp::kMasterAttenuationStart[v & 3];
    for (int bit = 2; bit < 8; ++bit) {
        if ((v & (1 << bit)) == 0) {
            x = (x * dsp::kMasterAttenuationFactor[bit]) >> 15;
        }
    }
    masterGain = static_cast<uint16_t>(2 * x);
}

void DCSDecoderNative::SetChannelMixLevel(int channel, int level) {
    if (static_cast<unsigned>(channel) < kChannels) {
        channels[channel].mixLevel = static_cast<uint16_t>(level & 0xFF);
    }
}
