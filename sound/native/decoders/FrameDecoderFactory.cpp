#include "native/decoders/FrameDecoderFactory.h"

#include "native/decoders/93/DecoderImpl93.h"
#include "native/decoders/93a/DecoderImpl93a.h"
#include "native/decoders/94x/DecoderImpl94x.h"

std::unique_ptr<DCSDecoderNative::DecoderImpl> CreateFrameDecoder(DCSDecoderNative* owner,
                                                                  int osVersionIndex) {
    switch (osVersionIndex) {
        case 3:  // Software 1.0b (1993)
            return std::make_unique<DCSDecoderNative::DecoderImpl93>(owner);
        case 2:  // Software 1.0a (1993)
            return std::make_unique<DCSDecoderNative::DecoderImpl93a>(owner);
        default:
            return std::make_unique<DCSDecoderNative::DecoderImpl94x>(owner);
    }
}
