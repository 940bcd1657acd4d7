#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "native/engine/DCSDecoderNative.h"
#include "support/RomsndBoot.h"
#include "support/TestHost.h"

// An engine set up the way romsnd sets it up: version index 5, volume 255, the image followed
// by 64 KiB of zeros in chip slot 0 with mask 0x1FFFFF (so addresses are offsets into the
// image), samples pulled one at a time through the base's pump.
class RomsndLikeEngine {
public:
    explicit RomsndLikeEngine(std::vector<uint8_t> bytes) : image(std::move(bytes)) {
        image.resize(image.size() + 0x10000, 0);
        BootAsRomsnd(engine, image);
    }

    ROMPointer At(uint64_t offset) const { return ROMPointer{0, image.data() + offset}; }

    // Renders `frames` frames; `beforeFrame(f)` runs before frame f's first sample is taken.
    std::vector<int16_t> Samples(int frames, const std::function<void(int)>& beforeFrame = {}) {
        std::vector<int16_t> out;
        out.reserve(static_cast<size_t>(frames) * DCSDecoderNative::kFrameSamples);
        for (int f = 0; f < frames; ++f) {
            if (beforeFrame) {
                beforeFrame(f);
            }
            for (int i = 0; i < DCSDecoderNative::kFrameSamples; ++i) {
                out.push_back(engine.GetNextSample());
            }
        }
        return out;
    }

    std::vector<uint8_t> image;
    TestHost host;
    DCSDecoderNative engine{&host};
};
