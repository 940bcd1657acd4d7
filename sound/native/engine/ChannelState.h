#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/ROMPointer.h"

// One track's share of one channel's mixing level, in 1/64 of a level step.
struct LevelContribution {
    // Every operation that changes a contribution keeps it within -kLimit to kLimit.
    static constexpr int32_t kLimit = 8191;

    int32_t value = 0;      // current contribution
    int32_t target = 0;     // value at the end of a ramp
    int32_t step = 0;       // added once per frame while a ramp runs
    int32_t stepsLeft = 0;  // frames left in the ramp; 0 = no ramp

    // `wanted` held within the contribution range.
    static int32_t Clamp(int64_t wanted) {
        return static_cast<int32_t>(std::clamp<int64_t>(wanted, -kLimit, kLimit));
    }

    // Value, target and ramp go to 0; the step stays as it is.
    void Clear() {
        value = 0;
        target = 0;
        stepsLeft = 0;
    }
};

// One open loop of a track program.
struct LoopFrame {
    uint16_t count = 0;   // passes still to run: 1 = last pass, 0 = without end
    ROMPointer position;  // first event of the loop body
};

// Channel k: the stream playing on it, and the program of track k.
struct ChannelState {
    static constexpr int kTracks = 8;
    // auxRampFrames when no aux ramp runs.
    static constexpr uint16_t kNoAuxRamp = 0xFFFF;
    // The aux levels after a reset.
    static constexpr uint16_t kAuxLevelStart = 127;

    ROMPointer programPosition;  // next event of track k's program; none = no program
    uint16_t framesSinceEvent = 0;
    uint8_t deferredType = 0;  // a TrackEvents::TrackType: none, deferred or deferred indirect
    uint16_t deferredValue = 0;
    uint8_t stopRequest = 0;  // raised by a frame decoder on invalid data
    ROMPointer streamHeader;  // two bytes after the stream's frame count
    uint32_t headerLength = 16;
    ROMPointer firstFrame;
    ROMPointer currentFrame;  // next compressed frame; none = silent
    // Bytes the position lies past its chip's end, where it stays while the bit reader reads
    // zeros and counts on.
    uint64_t bytesPastEnd = 0;
    uint32_t bitBuffer = 0;  // valid bits at the top, next bit is bit 31
    int32_t bitCount = 0;
    uint8_t header[16] = {};  // copy of the stream header, zero-filled after a 1-byte header
    uint16_t bandState[16] = {};
    uint16_t framesLeft = 0;            // frames left in the current pass
    uint16_t frameCount = 0;            // frames in one pass
    uint16_t passesLeft = 0;            // 0 = without end
    int32_t ownerTrack = -1;            // track that started the stream; -1 none
    LevelContribution levels[kTracks];  // entry t: track t's share
    uint8_t fullLevel = 0;              // ignore master gain and host mixing level
    uint16_t frameGain = 0x7FFF;        // gain applied to this frame's coefficients
    uint8_t timerByte = 0;
    uint16_t timerPeriod = 0;  // frames; 0 = timer off
    uint16_t timerCountdown = 0;
    uint16_t mixLevel = 0xFF;  // set by the host
    std::vector<LoopFrame> loopStack;
    // Kept up to date for the track program; nothing in rendering reads these.
    uint16_t auxLevelBase = kAuxLevelStart;
    uint16_t auxLevel = kAuxLevelStart;
    uint32_t auxHostLevel = kAuxLevelStart;
    uint16_t auxRampFrames = kNoAuxRamp;
    float auxRampStep = 0.0f;

    // The aux level and its base become `level`, the host's aux level `hostLevel`; any aux ramp
    // ends.
    void SetAuxLevel(uint16_t level, uint32_t hostLevel) {
        auxLevelBase = level;
        auxLevel = level;
        auxHostLevel = hostLevel;
        auxRampFrames = kNoAuxRamp;
        auxRampStep = 0.0f;
    }

    void StopTimer() {
        timerPeriod = 0;
        timerCountdown = 0;
    }

    // After a stream was set up on this channel: a stream with frames plays `passes` passes
    // (0 = without end) on behalf of `track`, and an earlier owner that is another track loses
    // its share of this channel's level. A stream without frames leaves passes and owner alone.
    void ClaimStream(int track, uint16_t passes) {
        if (frameCount == 0) {
            return;
        }
        passesLeft = passes;
        if (ownerTrack >= 0 && ownerTrack != track && ownerTrack < kTracks) {
            levels[ownerTrack].Clear();
        }
        ownerTrack = track;
    }
};
