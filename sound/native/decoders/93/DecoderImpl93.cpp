/*
 * Decodes one channel's frames in the band format: each frame re-reads the stream header from ROM,
 * decodes the frame's bits into the accumulator and writes the reader state back to the channel.
 * The allocation delta reads from the same channel position, so its bits and the frame's follow
 * one another in the stream.
 */
#include "native/decoders/93/DecoderImpl93.h"

#include "native/decoders/93/FrameDecoder93.h"
#include "native/dsp/BitReader.h"
#include "native/engine/StreamContainer.h"
#include "native/transforms/InverseTransform93.h"

namespace {

constexpr uint32_t kHeaderBytes = StreamContainer::kHeaderSize;

// The header bytes as the stream holds them in ROM; bytes that lie past the end of the chip end
// the band list.
void ReadHeader(const ROMReader& rom, uint8_t (&header)[kHeaderBytes]) {
    for (uint32_t b = 0; b < kHeaderBytes; ++b) {
        if (!rom.ReadU8(b, header[b])) {
            // Each byte that can't be read becomes the end-of-bands marker, which ends the band
            // list there.
            header[b] = dsp::kEndOfBands93;
        }
    }
}

}  // namespace

void DCSDecoderNative::DecoderImpl93::DecodeFrame(ChannelState& channel, int16_t* accumulator) {
    uint8_t header[kHeaderBytes];
    ReadHeader(owner->ReaderAt(channel.streamHeader), header);
    dsp::BitReader reader =
        dsp::BitReader::ForChannel(owner->ReaderAt(channel.currentFrame), channel);
    if (!dsp::DecodeFrame93(reader, header, channel.bandState, channel.frameGain, accumulator)) {
        channel.stopRequest = 1;
    }
    reader.SaveTo(channel);
}

void DCSDecoderNative::DecoderImpl93::InverseTransform(int shift) {
    dsp::InverseTransform93(owner->accumulator, owner->outputFrame, owner->overlapHistory, shift);
}

int DCSDecoderNative::DecoderImpl93::DecodeAllocationDelta(ChannelState& channel,
                                                           int& predictorState) {
    dsp::BitReader reader =
        dsp::BitReader::ForChannel(owner->ReaderAt(channel.currentFrame), channel);
    // predictorState belongs to the caller and carries over from one delta to the next.
    const int delta = dsp::ReadAllocationDelta93(reader, predictorState);
    reader.SaveTo(channel);
    return delta;
}
