#include "core/DCSDecoder.h"

#include "core/VersionTraits.h"

DCSDecoder::DCSDecoder(Host* host) : host(host) {}

// Members free the queue, the error text and the placeholder; the chip images, the host and the
// output frame are borrowed and left alone.
DCSDecoder::~DCSDecoder() = default;

ROMPointer DCSDecoder::DecodeAddress(uint32_t address) const {
    const int shift = TraitsOfHardware(hardwareType).chipSelectShift;
    const int32_t slot = static_cast<int32_t>((address >> shift) & 7);
    const ROMChip& chip = chips[slot];
    const uint32_t offset = address & chip.mask;
    // A mask wider than the image (as a caller may set it) must not yield a pointer past it.
    if (chip.data == nullptr || offset >= chip.size) {
        return ROMPointer{slot, nullptr};
    }
    return ROMPointer{slot, chip.data + offset};
}
