#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "core/DCSDecoder.h"
#include "core/ROMPointer.h"
#include "core/ROMReader.h"
#include "core/TrackEvents.h"
#include "core/VersionTraits.h"
#include "native/engine/ChannelState.h"
#include "native/engine/StreamInfo.h"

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
        // Turns the owner's accumulator into outputFrame, scaling down by `shift`: 0 to 8 as
        // NormalizeGains gives it, while the transforms clamp any value to 0 to 15.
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
    // Makes `program` the program of track `track` (channel `track`); tracks outside 0 to 7 are
    // ignored.
    void StartTrackProgram(int track, ROMPointer program);
    // Runs the due events of track `track`'s program.
    void RunTrackProgram(int track);
    // Clears track `track`'s share of the level in all eight channels.
    void ClearTrackLevels(int track);
    void StopAllChannels();
    // The body of Play: the stream at `stream` plays `repeat` passes (0 = without end) on
    // `channel` for `ownerTrack`.
    void PlayStream(int channel, int ownerTrack, int repeat, ROMPointer stream);
    // One SetMixingLevel event of track `track`; `event` holds the whole event (5 bytes, 7 when
    // ramped).
    void SetMixingLevel(int track, const uint8_t* event, TrackEvents::LevelChange change,
                        bool ramped);
    // LoopEnd of track `track`; moves `position` back to the loop body when the loop goes on.
    void EndLoop(int track, ROMPointer& position);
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
    // Rescales every channel's gain for this frame; returns the transform's shift, 0 to 8 (the
    // transforms themselves take 0 to 15).
    int NormalizeGains();
    // End of frame: level ramps, next frame's gains, event counters and channel timers.
    void UpdateMixingLevels();

    // A reader bounded by the chip that `position` points into.
    ROMReader ReaderAt(ROMPointer position) const { return ROMReader(chips, position); }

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
    // The frame decoder of a stream format, owned by the caller (defined with the decoders).
    static std::unique_ptr<DecoderImpl> CreateFrameDecoder(DCSDecoderNative* owner,
                                                           FrameFormat format);
    void StartQueuedTracks();
    // Ends the channel's stream (clearing its track's level shares), program and timer.
    void StopChannel(int channel);
};

// Registry factory of decoder kind "native": a new engine on `host`, owned by the caller.
DCSDecoder* NativeDecoderFactory(DCSDecoder::Host* host);
