/*
 * Adapts the engine's channel state to the 94x decoder: each frame is read through a bit reader
 * built from the channel's position and saved back, and the transform uses the owner's
 * accumulator, output frame and overlap history.
 */
#include "native/decoders/94x/DecoderImpl94x.h"

#include "native/decoders/94x/FrameDecoder94x.h"
#include "native/dsp/BitReader.h"
#include "native/transforms/InverseTransform94x.h"

void DCSDecoderNative::DecoderImpl94x::DecodeFrame(ChannelState& channel, int16_t* accumulator) {
    dsp::BitReader reader =
        dsp::BitReader::ForChannel(owner->ReaderAt(channel.currentFrame), channel);
    // A false return means a band had no bit count, a state outside the tables, or a two-zeros
    // code at its end.
    if (!dsp::DecodeFrame94x(reader, channel.header, channel.bandState, channel.frameGain,
                             accumulator)) {
        channel.stopRequest = 1;
    }
    // The reader's position is saved even when the frame failed.
    reader.SaveTo(channel);
}

void DCSDecoderNative::DecoderImpl94x::InverseTransform(int shift) {
    dsp::InverseTransform94x(owner->accumulator, owner->outputFrame, owner->overlapHistory, shift);
}
