// Measuring a stream: frames carry no length, so the only way to its end is to decode them all.

#include <cstring>
#include <memory>

#include "core/VersionTraits.h"
#include "native/engine/DCSDecoderNative.h"

StreamInfo DCSDecoderNative::GetStreamInfo(const ROMPointer& stream) {
    // Before Initialize there is no frame decoder yet: one chosen by Initialize's rule measures.
    // The frame decoders keep no state, so neither choice leaves a trace.
    std::unique_ptr<DecoderImpl> temporary;
    DecoderImpl* decoder = decoderImpl.get();
    if (decoder == nullptr) {
        temporary = CreateFrameDecoder(this, TraitsOfVersion(osVersionIndex).frameFormat);
        decoder = temporary.get();
    }

    ChannelState scratch;
    SetUpStream(scratch, stream);
    PrimeStreamState(scratch);
    int16_t scratchAccumulator[kAccumulatorSize] = {};
    // Every frame is decoded: stop requests are not acted on and nothing rewinds.
    for (uint32_t f = 0; f < scratch.frameCount; ++f) {
        decoder->DecodeFrame(scratch, scratchAccumulator);
    }

    StreamInfo info;
    info.frameCount = scratch.frameCount;
    // The scratch position lies in the stream's chip at or after its start (both unreadable for
    // a stream outside any chip), plus what it counted past the chip's end.
    const uint64_t inside =
        ReaderAt(stream).Remaining() - ReaderAt(scratch.currentFrame).Remaining();
    info.byteCount = static_cast<uint32_t>(inside + scratch.bytesPastEnd);
    info.typeBit = scratch.header[0] >> 7;
    info.variant =
        TraitsOfVersion(osVersionIndex).headerVariants && (scratch.header[1] & 0x80) != 0 ? 3 : 0;
    std::memcpy(info.header, scratch.header, sizeof(info.header));
    return info;
}
