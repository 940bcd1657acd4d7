#include "native/dsp/BitReader.h"

namespace dsp {

// Byte at a time near and past the end of the data, where past the end only zeros come in.
BitReader::Window BitReader::FillNearEnd(const uint8_t* data, uint64_t available, Window w) {
    while (w.count <= 56) {
        const uint64_t byte = w.loaded < available ? data[w.loaded] : 0;
        w.bits |= byte << (56 - w.count);
        w.count += 8;
        ++w.loaded;
    }
    return w;
}

}  // namespace dsp
