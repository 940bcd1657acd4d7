#include "native/engine/DCSDecoderNative.h"

#include <algorithm>
#include <cstring>

#include "core/DecoderRegistry.h"
#include "core/TrackEvents.h"
#include "core/VersionTraits.h"
#include "native/engine/HostProtocol.h"
#include "native/engine/StreamContainer.h"

DCSDecoder* NativeDecoderFactory(DCSDecoder::Host* host) {
    return new DCSDecoderNative(host);
}

// Enters the engine into the decoder registry before main runs. It lives in the engine's own
// translation unit, which every program that uses the engine links.
static DecoderRegistration RegisterNativeDecoder("native", "Universal native decoder",
                                                 NativeDecoderFactory);

DCSDecoderNative::DCSDecoderNative(Host* host) : DCSDecoder(host) {}

DCSDecoderNative::~DCSDecoderNative() = default;

const char* DCSDecoderNative::Description() {
    return "Universal native decoder";
}

void DCSDecoderNative::SetOSVersion(int index) {
    osVersionIndex = index;
    const int32_t board = TraitsOfVersion(index).hardwareType;
    if (board != kHardwareKept) {
        hardwareType = board;
    }
}

bool DCSDecoderNative::Initialize() {
    // Install the new decoder before the old one goes, so decoderImpl is never empty once set.
    std::unique_ptr<DecoderImpl> previous = std::move(decoderImpl);
    decoderImpl = CreateFrameDecoder(this, TraitsOfVersion(osVersionIndex).frameFormat);
    previous.reset();

    ResetChannelMixers();

    outputBuffer = outputFrame;
    outputBufferBytes = sizeof(outputFrame);
    outputStride = 1;

    SetMasterVolume(masterVolume);
    ClearDataPortQueue();
    dataPortState = 0;
    return true;
}

void DCSDecoderNative::ResetChannelMixers() {
    for (ChannelState& ch : channels) {
        ch.stopRequest = 0;
        ch.mixLevel = 0xFF;
        ch.SetAuxLevel(ChannelState::kAuxLevelStart, ChannelState::kAuxLevelStart);
    }
}

void DCSDecoderNative::RenderFrame() {
    std::fill(std::begin(accumulator), std::end(accumulator), int16_t{0});

    for (int k = 0; k < kChannels; ++k) {
        if (channels[k].stopRequest == 1) {
            channels[k].stopRequest = 0;
            StopChannel(k);
        }
    }

    StartQueuedTracks();

    // StartTrackProgram clears a track's bit, so a program started during the round still
    // runs in this frame; the mask is read again after every run.
    tracksRunMask = 0;
    for (int k = 0; tracksRunMask != 0xFF; k = (k + 1) % kChannels) {
        if ((tracksRunMask & (1u << k)) == 0) {
            RunTrackProgram(k);
            tracksRunMask |= 1u << k;
        }
    }

    const int shift = NormalizeGains();

    for (int k = 0; k < kChannels; ++k) {
        if (channels[k].currentFrame.data != nullptr) {
            DecodeChannelFrame(k);
        }
    }

    decoderImpl->InverseTransform(shift);
    UpdateMixingLevels();
    framesSinceHostByte = std::min(framesSinceHostByte, HostProtocol::kCommandGapFrames) + 1;
}

void DCSDecoderNative::StopChannel(int k) {
    ChannelState& ch = channels[k];
    if (ch.currentFrame.data != nullptr) {
        ch.currentFrame = ROMPointer{};
        ClearTrackLevels(k);
    }
    ch.StopTimer();
    ch.programPosition = ROMPointer{};
}

void DCSDecoderNative::StartQueuedTracks() {
    using namespace TrackEvents;
    while (!commandQueue.empty()) {
        const uint16_t track = commandQueue.front();
        commandQueue.pop_front();
        uint32_t address = 0;
        if (!ReadTrackIndexEntry(track, address)) {
            continue;
        }
        const ROMPointer p = DecodeAddress(address);
        const ROMReader header = ReaderAt(p);
        uint8_t type = 0;
        uint8_t channel = 0;
        if (!header.ReadU8(0, type) || !header.ReadU8(1, channel)) {
            continue;
        }
        if (type > kLastTrackType) {
            throw ResetException();
        }
        if (channel >= kChannels) {
            continue;
        }
        if (type == kProgramTrack) {
            StartTrackProgram(channel, ROMPointer{p.slot, p.data + kTrackHeaderSize});
            continue;
        }
        // The other types park their value on the channel; type 0 parks nothing.
        uint16_t value = 0;
        if (!header.ReadU16(kTrackHeaderSize, value)) {
            continue;
        }
        channels[channel].deferredType = type;
        channels[channel].deferredValue = value;
    }
}

void DCSDecoderNative::SetUpStream(ChannelState& ch, ROMPointer cursor) const {
    const ROMReader stream = ReaderAt(cursor);
    // Frame count and first header byte; zeros past the chip's end.
    uint8_t bytes[StreamContainer::kFrameCountSize + 1] = {};
    for (uint64_t i = 0; i < sizeof bytes; ++i) {
        stream.ReadU8(i, bytes[i]);
    }
    const uint16_t frames = static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
    ch.frameCount = frames;
    ch.framesLeft = frames;
    ch.headerLength =
        StreamContainer::HeaderLength(osVersionIndex, bytes[StreamContainer::kFrameCountSize]);
    // Positions past the chip's end are held at the end; the header's lost bytes read as zeros
    // when it is copied, and the first frame's distance past the end is counted.
    const auto position = [&stream](uint64_t offset, uint64_t& pastEnd) {
        const uint64_t inside = std::min(offset, stream.Remaining());
        pastEnd = offset - inside;
        return ROMPointer{stream.Slot(), stream.Bytes(inside, 0)};
    };
    uint64_t headerPastEnd = 0;
    ch.streamHeader = position(StreamContainer::kFrameCountSize, headerPastEnd);
    ch.firstFrame = position(StreamContainer::kFrameCountSize + ch.headerLength, ch.bytesPastEnd);
    ch.currentFrame = ch.firstFrame;
    ch.bitBuffer = 0;
    ch.bitCount = 0;
}

ROMPointer DCSDecoderNative::ReadStreamHeader(ChannelState& ch, ROMPointer cursor) {
    SetUpStream(ch, cursor);
    // A count cut by the chip's end counts as 0 for playing.
    if (!ReaderAt(cursor).CanRead(0, StreamContainer::kFrameCountSize)) {
        ch.frameCount = 0;
        ch.framesLeft = 0;
    }
    if (ch.frameCount == 0 || ch.bytesPastEnd != 0) {
        ch.streamHeader = ROMPointer{};
        ch.firstFrame = ROMPointer{};
        ch.currentFrame = ROMPointer{};
        ch.bytesPastEnd = 0;
    }
    return ch.firstFrame;
}

void DCSDecoderNative::PrimeStreamState(ChannelState& ch) {
    // Header bytes past the chip's end stay zero.
    std::memset(ch.header, 0, sizeof(ch.header));
    const ROMReader header = ReaderAt(ch.streamHeader);
    const uint64_t length =
        std::min<uint64_t>({ch.headerLength, sizeof(ch.header), header.Remaining()});
    if (length != 0) {
        std::memcpy(ch.header, header.Bytes(0, length), length);
    }
    std::memset(ch.bandState, 0, sizeof(ch.bandState));
}

void DCSDecoderNative::DecodeChannelFrame(int k) {
    ChannelState& ch = channels[k];
    if (ch.currentFrame.data == ch.firstFrame.data) {
        PrimeStreamState(ch);
    }
    decoderImpl->DecodeFrame(ch, accumulator);
    ch.framesLeft = static_cast<uint16_t>(ch.framesLeft - 1);
    if (ch.framesLeft != 0) {
        return;
    }
    ch.framesLeft = ch.frameCount;
    ch.currentFrame = ch.firstFrame;
    ch.bytesPastEnd = 0;  // the first frame of a playing stream lies inside its chip
    ch.bitBuffer = 0;
    ch.bitCount = 0;
    if (ch.passesLeft != 0) {
        --ch.passesLeft;
        if (ch.passesLeft == 0) {
            ch.currentFrame = ROMPointer{};
            ch.ownerTrack = -1;
        }
    }
}

void DCSDecoderNative::StartStream(int channel, const ROMPointer& stream, int level) {
    if (static_cast<unsigned>(channel) >= kChannels) {
        return;
    }
    ChannelState& ch = channels[channel];
    ch.programPosition = ROMPointer{};
    ReadStreamHeader(ch, stream);
    ch.ClaimStream(channel, 1);
    LevelContribution& own = ch.levels[channel];
    own.stepsLeft = 0;
    // Level x 64, not clamped; formed unsigned so that no level can overflow.
    own.target = static_cast<int32_t>(static_cast<uint32_t>(level) * 64u);
    own.value = own.target;
}
