#pragma once

#include <cstdint>
#include <vector>

#include "native/engine/DCSDecoderNative.h"

// Boots an engine as romsnd does: the image in chip slot 0 with mask 0x1FFFFF, version index 5,
// master volume 255, soft boot. The image must outlive the engine's use of it.
inline void BootAsRomsnd(DCSDecoderNative& engine, const std::vector<uint8_t>& image) {
    engine.chips[0].data = image.data();
    engine.chips[0].size = image.size();
    engine.chips[0].mask = 0x1FFFFF;
    engine.SetOSVersion(5);
    engine.masterVolume = 255;
    engine.SoftBoot();
}
