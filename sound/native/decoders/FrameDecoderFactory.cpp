// The engine's choice of frame decoder, kept with the decoders so that the engine itself needs
// none of their headers.
#include "native/decoders/93/DecoderImpl93.h"
#include "native/decoders/93a/DecoderImpl93a.h"
#include "native/decoders/94x/DecoderImpl94x.h"
#include "native/engine/DCSDecoderNative.h"

std::unique_ptr<DCSDecoderNative::DecoderImpl> DCSDecoderNative::CreateFrameDecoder(
    DCSDecoderNative* owner, FrameFormat format) {
    switch (format) {
        case FrameFormat::k93:
            return std::make_unique<DecoderImpl93>(owner);
        case FrameFormat::k93a:
            return std::make_unique<DecoderImpl93a>(owner);
        case FrameFormat::k94x:
            break;
    }
    return std::make_unique<DecoderImpl94x>(owner);
}
