#include "native/decoders/FrameDecoderFactory.h"

#include "native/decoders/93/DecoderImpl93.h"
#include "native/decoders/93a/DecoderImpl93a.h"
#include "native/decoders/94x/DecoderImpl94x.h"

std::unique_ptr<DCSDecoderNative::DecoderImpl> CreateFrameDecoder(DCSDecoderNative* owner,
                                                                  FrameFormat format) {
    switch (format) {
        case FrameFormat::k93:
            return std::make_unique<DCSDecoderNative::DecoderImpl93>(owner);
        case FrameFormat::k93a:
            return std::make_unique<DCSDecoderNative::DecoderImpl93a>(owner);
        case FrameFormat::k94x:
            break;
    }
    return std::make_unique<DCSDecoderNative::DecoderImpl94x>(owner);
}
