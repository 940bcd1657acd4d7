// The host's data-port protocol: two-byte command words, some followed by a parameter byte
// and its complement, and the master volume that one of them sets.
#include <algorithm>

#include "native/engine/DCSDecoderNative.h"
#include "native/engine/GainTables.h"

namespace {

// "Tales of the Arabian Nights" answers 0x03E7 instead of queueing it.
constexpr int32_t kGameIdArabianNights = 25;
// A gap of this many frames between two bytes abandons a half-received command.
constexpr int32_t kCommandGapFrames = 12;

bool TakesParameter(uint16_t word) {
    return (word >= 0x55AA && word <= 0x55B2) || (word >= 0x55BA && word <= 0x55C1);
}

}  // namespace

void DCSDecoderNative::ProcessDataPort() {
    const uint8_t b = ReadDataPort();
    if (framesSinceHostByte > kCommandGapFrames) {
        commandWord = static_cast<uint16_t>(b << 8);
        dataPortState = 1;
        framesSinceHostByte = 0;
        return;
    }
    switch (dataPortState) {
        case 0:
            commandWord = static_cast<uint16_t>(b << 8);
            dataPortState = 1;
            break;
        case 1: {
            const uint16_t word = static_cast<uint16_t>(commandWord | b);
            commandWord = word;
            dataPortState = 0;
            if (TakesParameter(word)) {
                pendingCommand = word;
                dataPortState = 2;
            } else if (word >= 0x55B3 && word <= 0x55B9) {
                // reserved: ignored
            } else if (word == 0x55C2) {
                host->ReceiveDataPort(static_cast<uint8_t>(versionWord >> 8));
            } else if (word == 0x55C3) {
                host->ReceiveDataPort(static_cast<uint8_t>(versionWord & 0xFF));
            } else if ((word & 0x8000) != 0) {
                // first byte with bit 7 set: ignored
            } else if (word == 0x03E7 && gameId == kGameIdArabianNights) {
                host->ReceiveDataPort(0x11);
            } else {
                commandQueue.push_back(word);
            }
            break;
        }
        case 2:
            commandWord = b;
            dataPortState = 3;
            break;
        default: {
            const uint8_t parameter = static_cast<uint8_t>(commandWord);
            dataPortState = 0;
            if ((parameter ^ b) != 0xFF) {
                break;
            }
            const uint16_t word = pendingCommand;
            if (word == 0x55AA) {
                SetMasterVolume(parameter);
            } else if (word >= 0x55AB && word <= 0x55B2) {
                SetChannelMixLevel(word - 0x55AB, parameter);
            } else if (word >= 0x55BA && word <= 0x55C1) {
                ChannelState& ch = channels[word - 0x55BA];
                ch.auxLevel = 0;
                ch.auxHostLevel = parameter;
            }
            break;
        }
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
    uint32_t x = kMasterAttenuationStart[v & 3];
    for (int bit = 2; bit < 8; ++bit) {
        if ((v & (1 << bit)) == 0) {
            x = (x * kMasterAttenuationFactor[bit]) >> 15;
        }
    }
    masterGain = static_cast<uint16_t>(2 * x);
}

void DCSDecoderNative::SetChannelMixLevel(int channel, int level) {
    if (static_cast<unsigned>(channel) < kChannels) {
        channels[channel].mixLevel = static_cast<uint16_t>(level & 0xFF);
    }
}
