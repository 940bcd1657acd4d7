#include "native/FrameDecoderFactory.h"

#include "native/DecoderImpl94x.h"

std::unique_ptr<DCSDecoderNative::DecoderImpl> CreateFrameDecoder(DCSDecoderNative* owner,
                                                                  int osVersionIndex) {
    // Index 3 (DecoderImpl93) and index 2 (DecoderImpl93a) get their own decoders once those
    // exist; until then they are served by the 94x decoder like every other index.
    (void)osVersionIndex;
    return std::make_unique<DCSDecoderNative::DecoderImpl94x>(owner);
}
