#include "native/decoders/93a/DecoderImpl93a.h"

#include "native/decoders/93a/FrameDecoder93a.h"
#include "native/dsp/BitReader.h"

void DCSDecoderNative::DecoderImpl93a::DecodeFrame(ChannelState& channel, int16_t* accumulator) {
    uint8_t header = 0;
    owner->ReaderAt(channel.streamHeader).ReadU8(0, header);
    if (!dsp::IsVectorFormat93a(header)) {
        DecoderImpl93::DecodeFrame(channel, accumulator);
        return;
    }
    // A frame of no bands reads nothing: the channel's reader stays exactly as it is.
    if (dsp::VqBandCount93a(header) == 0) {
        return;
    }
    dsp::BitReader reader =
        dsp::BitReader::ForChannel(owner->ReaderAt(channel.currentFrame), channel);
    dsp::DecodeFrame93a(reader, header, channel.frameGain, accumulator);
    reader.SaveTo(channel);
}
