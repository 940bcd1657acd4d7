// Stand-in until the real frame decoders land (then this file is deleted): a decoder that
// adds nothing to the accumulator and writes a silent frame.
#include <algorithm>

#include "native/FrameDecoderFactory.h"

namespace {

class SilentFrameDecoder : public DCSDecoderNative::DecoderImpl {
public:
    using DecoderImpl::DecoderImpl;
    void DecodeFrame(ChannelState&, int16_t*) override {}
    void InverseTransform(int) override {
        std::fill(std::begin(owner->outputFrame), std::end(owner->outputFrame), int16_t{0});
    }
};

}  // namespace

std::unique_ptr<DCSDecoderNative::DecoderImpl> CreateFrameDecoder(DCSDecoderNative* owner, int) {
    return std::make_unique<SilentFrameDecoder>(owner);
}
