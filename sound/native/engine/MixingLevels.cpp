// Channel levels and gains: the end-of-frame update that turns level contributions into each
// channel's gain, and the start-of-frame normalisation that weighs those gains with the master
// gain and picks the transform's shift.
#include <algorithm>

#include "core/VersionTraits.h"
#include "native/dsp/FixedPoint.h"
#include "native/dsp/GainTables.h"
#include "native/engine/DCSDecoderNative.h"

namespace {

constexpr int32_t kLevelLimit = LevelContribution::kLimit;
constexpr uint32_t kFullLevelWeight = 0x7FFE;
// Where a channel's gain starts before its level attenuates it: the host's mixing level times
// 128, or full scale on versions that ignore that level.
constexpr uint32_t kMixLevelScale = 128;
constexpr uint32_t kFullScaleBase = 0x7FFF;
// The channel level of a contribution sum of 0; levels lie in 0 to 255.
constexpr int kMiddleLevel = 128;
constexpr int kMaxLevel = 255;
constexpr int kMaxShift = 8;
// The base gain of a channel at the host's full mixing level (0xFF * 128), and of a full-level
// channel: nearly every channel starts from it.
constexpr uint32_t kFullMixBase = 0x7F80;

// The gain for a channel level from a base: one truncating attenuation per level bit that is 0.
constexpr uint16_t AttenuatedGain(uint32_t base, int level) {
    uint32_t x = base;
    for (int bit = 0; bit < 8; ++bit) {
        if ((level & (1 << bit)) == 0) {
            x = (x * dsp::kLevelAttenuation[bit]) >> 15;
        }
    }
    return static_cast<uint16_t>(2 * x);
}

// AttenuatedGain from the full-mix base for every level, worked out once.
struct FullMixGains {
    uint16_t gain[256] = {};
    constexpr FullMixGains() {
        for (int level = 0; level < 256; ++level)
            gain[level] = AttenuatedGain(kFullMixBase, level);
    }
};
constexpr FullMixGains kFullMixGains;

// Advances one contribution's ramp by a frame; the last step lands on the target.
inline void AdvanceRamp(LevelContribution& level) {
    if (level.stepsLeft == 1) {
        level.stepsLeft = 0;
        level.value = level.target;
    } else {
        --level.stepsLeft;
        const int64_t next = int64_t{level.value} + level.step;
        level.value = LevelContribution::Clamp(next);
    }
}

}  // namespace

void DCSDecoderNative::UpdateMixingLevels() {
    const bool ignoresHostMixLevel = TraitsOfVersion(osVersionIndex).ignoresHostMixLevel;
    // The ramps and the gains, channel by channel: a channel's ramps change only its own
    // contributions, so each channel's sum can follow its ramps in the same pass over them.
    for (ChannelState& ch : channels) {
        int64_t sum = 0;
        for (LevelContribution& level : ch.levels) {
            if (level.stepsLeft > 0)
                AdvanceRamp(level);
            sum += level.value;
        }
        // Contributions stay within +-8191, so the sum of eight fits 32 bits as stated.
        int level = kMaxLevel;
        if (sum <= kLevelLimit) {
            // Arithmetic shift: rounds toward minus infinity, not toward zero.
            const auto clamped = static_cast<int32_t>(std::max<int64_t>(sum, -kLevelLimit));
            level = dsp::ShiftRightArith(clamped, 6) + kMiddleLevel;
        }
        uint32_t base =
            ignoresHostMixLevel ? kFullScaleBase : uint32_t{ch.mixLevel} * kMixLevelScale;
        if (ch.fullLevel != 0) {
            base = kFullMixBase;
        }
        ch.frameGain =
            base == kFullMixBase ? kFullMixGains.gain[level] : AttenuatedGain(base, level);
    }

    for (ChannelState& ch : channels) {
        ch.framesSinceEvent = static_cast<uint16_t>(ch.framesSinceEvent + 1);
        if (ch.timerPeriod == 0) {
            continue;
        }
        ch.timerCountdown = static_cast<uint16_t>(ch.timerCountdown - 1);
        if (ch.timerCountdown == 0) {
            ch.timerCountdown = ch.timerPeriod;
            host->ReceiveDataPort(ch.timerByte);
        }
    }
}

int DCSDecoderNative::NormalizeGains() {
    uint64_t weighted = 0;
    for (const ChannelState& ch : channels) {
        if (ch.fullLevel != 0) {
            weighted += uint64_t{ch.frameGain} * kFullLevelWeight;
        } else if (ch.currentFrame.data != nullptr) {
            weighted += uint64_t{ch.frameGain} * masterGain;
        }
    }
    // From 2^33 on the scaled sum no longer fits the exponent's signed 32 bits; the shift is 0
    // there, which keeps every product below 2^32.
    int shift = 0;
    if (weighted < (uint64_t{1} << 33)) {
        const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(weighted >> 2));
        shift = std::clamp(-dsp::DspExp(v) - 3, 0, kMaxShift);
    }
    for (ChannelState& ch : channels) {
        const uint32_t w = ch.fullLevel != 0 ? kFullLevelWeight : masterGain;
        const uint32_t scaled = (w * ch.frameGain * 2u) << shift;
        ch.frameGain = static_cast<uint16_t>(scaled >> 16);
    }
    return shift;
}
