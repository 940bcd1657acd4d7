// Feeds arbitrary bytes to the 1993 frame decoders and their transform. The first byte picks the
// operating-system version (bit 0: 1.0a or 1.0b) and the level; the rest is a stream: frame
// count, header and frames, placed in a chip image of exactly that size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "native/engine/DCSDecoderNative.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::vector<uint8_t> image(data + 1, data + size);
    DCSDecoder::MinHost host;
    DCSDecoderNative engine(&host);
    engine.SetOSVersion((data[0] & 1) != 0 ? 2 : 3);
    engine.masterVolume = 255;
    engine.SoftBoot();
    engine.chips[0].data = image.data();
    engine.chips[0].size = image.size();
    engine.chips[0].mask = 0x1FFFFF;
    engine.StartStream(0, ROMPointer{0, image.data()}, static_cast<int8_t>(data[0] & 0xFE));
    for (int frame = 0; frame < 16; ++frame) {
        engine.RenderFrame();
    }
    return 0;
}
