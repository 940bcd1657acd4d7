#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "core/DCSDecoder.h"
#include "core/ROMPointer.h"
#include "core/ROMReader.h"
#include "native/engine/StreamInfo.h"

// One track's share of one channel's mixing level, in 1/64 of a level step.
struct LevelContribution {
    int32_t value = 0;      // kept within -8191 to 8191 by the operations that change it
    int32_t target = 0;     // value at the end of a ramp
    int32_t step = 0;       // added once per frame while a ramp runs
    int32_t stepsLeft = 0;  // frames left in the ramp; 0 = no ramp
};

// One open loop of a track program.
struct LoopFrame {
    uint16_t count = 0;   // passes still to run: 1 = last pass, 0 = without end
    ROMPointer position;  // first event of the loop body
};

// Channel k: the stream playing on it, and the program of track k.
struct ChannelState {
    ROMPointer programPosition;  // next event of track k's program; none = no program
    uint16_t framesSinceEvent = 0;
    uint8_t deferredType = 0;  // 0 none, 2 deferred, 3 deferred indirect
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
    uint16_t framesLeft = 0;      // frames left in the current pass
    uint16_t frameCount = 0;      // frames in one pass
    uint16_t passesLeft = 0;      // 0 = without end
    int32_t ownerTrack = -1;      // track that started the stream; -1 none
    LevelContribution levels[8];  // entry t: track t's share
    uint8_t fullLevel = 0;        // ignore master gain and host mixing level
    uint16_t frameGain = 0x7FFF;  // gain applied to this frame's coefficients
    uint8_t timerByte = 0;
    uint16_t timerPeriod = 0;  // frames; 0 = timer off
    uint16_t timerCountdown = 0;
    uint16_t mixLevel = 0xFF;  // set by the host
    std::vector<LoopFrame> loopStack;
    // Kept up to date for the track program; nothing in rendering reads these.
    uint16_t auxLevelBase = 127;
    uint16_t auxLevel = 127;
    uint32_t auxHostLevel = 127;
    uint16_t auxRampFrames = 0xFFFF;  // 0xFFFF = no ramp
    float auxRampStep = 0.0f;
};

// The software DCS sound engine: eight channels with their track programs, the host command
// protocol, mixing levels and the frame decoders.
class DCSDecoderNative : public DCSDecoder {
public:
    // The frame decoder that the operating-system version selects.
    class DecoderImpl {
    public:
        explicit DecoderImpl(DCSDecoderNative* owner) : owner(owner) {}
        virtual ~DecoderImpl() = default;
        DecoderImpl(const DecoderImpl&) = delete;
        DecoderImpl& operator=(const DecoderImpl&) = delete;

        // Decodes the channel's next compressed frame and mixes its coefficients, scaled by
        // the channel's frameGain, into the 512-entry accumulator.
        virtual void DecodeFrame(ChannelState& channel, int16_t* accumulator) = 0;
        // Turns the owner's accumulator into outputFrame, scaling down by `shift` (0 to 8).
        virtual void InverseTransform(int shift) = 0;

    protected:
        DCSDecoderNative* owner;
    };
    class DecoderImpl93;
    class DecoderImpl93a;
    class DecoderImpl94x;

    static constexpr int kChannels = 8;
    static constexpr int kFrameSamples = 240;
    static constexpr int kAccumulatorSize = 512;
    static constexpr int kOverlapSamples = 16;

    explicit DCSDecoderNative(Host* host);
    ~DCSDecoderNative() override;

    // --- Operations of the base ---
    const char* Description() override;
    void SetMasterVolume(int32_t volume) override;
    bool Initialize() override;
    void ProcessDataPort() override;
    void RenderFrame() override;

    // --- Set-up ---
    // Sets the operating-system version index; the frame decoder follows at Initialize.
    void SetOSVersion(int index);
    // Plays a stream on a channel without a track program. Channels above 7 are ignored.
    void StartStream(int channel, const ROMPointer& stream, int level);
    // Host mixing level of a channel; channels outside 0 to 7 are ignored.
    void SetChannelMixLevel(int channel, int level);

    // --- Track programs ---
    void StartTrackProgram(int k, ROMPointer program);
    void RunTrackProgram(int k);
    void ClearTrackLevels(int t);
    void StopAllChannels();
    void PlayStream(int channel, int ownerTrack, int repeat, ROMPointer stream);
    // One SetMixingLevel event of track k; `event` holds the whole event (5 bytes, 7 when
    // ramped). kind: 0 set, 1 increase, 2 decrease.
    void SetMixingLevel(int k, const uint8_t* event, int kind, bool ramped);
    // LoopEnd of track k; moves `position` back to the loop body when the loop goes on.
    void EndLoop(int k, ROMPointer& position);
    bool IsChannelPlaying(int channel) const;

    // --- Stream info ---
    // Frame count, byte length, type bit and header of the stream at `stream`, found by decoding
    // all its frames on a scratch channel; changes nothing in the engine.
    StreamInfo GetStreamInfo(const ROMPointer& stream);

    // --- Steps of one frame ---
    // The stream set-up: frame count, header position and length, first frame, empty bit
    // reader. Bytes at and past the chip's end read as zeros, and a position past it is held at
    // the end with the rest counted in bytesPastEnd.
    void SetUpStream(ChannelState& channel, ROMPointer cursor) const;
    // Sets a channel up to play the stream at `cursor`; returns the first frame's position. A
    // stream without frames, or whose header is cut by its chip's end, leaves the channel silent.
    ROMPointer ReadStreamHeader(ChannelState& channel, ROMPointer cursor);
    // Readies a channel for the first frame of a pass.
    void PrimeStreamState(ChannelState& channel);
    void DecodeChannelFrame(int channel);
    void ResetChannelMixers();
    // Rescales every channel's gain for this frame; returns the transform's shift, 0 to 8.
    int NormalizeGains();
    // End of frame: level ramps, next frame's gains, event counters and channel timers.
    void UpdateMixingLevels();

    // A reader bounded by the chip that `p` points into.
    ROMReader ReaderAt(ROMPointer p) const { return ROMReader(chips, p); }

    // --- Fields ---
    int16_t accumulator[kAccumulatorSize] = {};
    int16_t outputFrame[kFrameSamples] = {};
    int16_t overlapHistory[kOverlapSamples] = {};
    uint8_t volume = 103;
    uint16_t masterGain = 0x0391;
    uint16_t versionWord = 0x0106;
    std::deque<uint16_t> commandQueue;  // track numbers to start at the next frame
    uint16_t commandWord = 0;
    uint16_t pendingCommand = 0;
    int32_t dataPortState = 0;
    int32_t framesSinceHostByte = 0;  // counts up to 13 and stays there
    ChannelState channels[kChannels];
    uint32_t tracksRunMask = 0;
    uint8_t variables[256] = {};
    std::unique_ptr<DecoderImpl> decoderImpl;

private:
    void StartQueuedTracks();
};

// Registry factory of decoder kind "native": a new engine on `host`, owned by the caller.
DCSDecoder* NativeDecoderFactory(DCSDecoder::Host* host);
