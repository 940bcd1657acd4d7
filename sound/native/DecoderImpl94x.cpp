/*
 * Decodes a channel's frame into the shared accumulator and transforms it with the 94x routines;
 * each frame resumes the channel's saved stream position and buffered bits.
 */
#include "native/DecoderImpl94x.h"

#include "native/BitReader.h"
#include "native/FrameDecoder94x.h"
#include "native/InverseTransform94x.h"

void DCSDecoderNative::DecoderImpl94x::DecodeFrame(ChannelState& channel, int16_t* accumulator) {
    BitReader reader = BitReader::ForChannel(owner->ReaderAt(channel.currentFrame), channel);
    if (!dsp::DecodeFrame94x(reader, channel.header, channel.bandState, channel.frameGain,
                             accumulator)) {
        // A failed decode only requests a stop; the reader state is saved below either way.
        channel.stopRequest = 1;
    }
    reader.SaveTo(channel);
}

void DCSDecoderNative::DecoderImpl94x::InverseTransform(int shift) {
    dsp::InverseTransform94x(owner->accumulator, owner->outputFrame, owner->overlapHistory, shift);
}
