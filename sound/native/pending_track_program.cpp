// Stand-in until the track-program interpreter lands (then this file is deleted): programs
// start and stop, but no event runs.
#include "native/DCSDecoderNative.h"

void DCSDecoderNative::StartTrackProgram(int k, ROMPointer program) {
    if (k < 0 || k >= kChannels) {
        return;
    }
    ChannelState& ch = channels[k];
    ch.programPosition = program;
    ch.currentFrame = ROMPointer{};
    ch.framesSinceEvent = 0;
    ch.timerPeriod = 0;
    ch.timerCountdown = 0;
    ch.loopStack.clear();
    tracksRunMask &= ~(1u << k);
    ClearTrackLevels(k);
}

void DCSDecoderNative::RunTrackProgram(int) {}

void DCSDecoderNative::ClearTrackLevels(int t) {
    if (t < 0 || t >= kChannels) {
        return;
    }
    for (ChannelState& ch : channels) {
        LevelContribution& level = ch.levels[t];
        level.value = 0;
        level.target = 0;
        level.stepsLeft = 0;
    }
}
