#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "native/engine/DCSDecoderNative.h"
#include "support/FakeFrameDecoder.h"
#include "support/RomsndBoot.h"
#include "support/TestHost.h"

// An engine booted as romsnd boots it (version index 5, volume 255) on a zeroed 4 KiB image in
// chip slot 0, with a fake frame decoder in place of the real one.
class EngineFixture : public ::testing::Test {
protected:
    static constexpr size_t kRomSize = 4096;

    void SetUp() override {
        rom.assign(kRomSize, 0);
        BootAsRomsnd(engine, rom);
        fake = FakeFrameDecoder::InstallInto(engine);
        host.events.clear();
    }

    // Writes a stream container at `offset`: big-endian frame count, 16 header bytes of which
    // the first is `header0`, then frame bytes 1, 2, 3, ...
    ROMPointer PutStream(size_t offset, uint16_t frames, uint8_t header0 = 0x21) {
        rom[offset] = static_cast<uint8_t>(frames >> 8);
        rom[offset + 1] = static_cast<uint8_t>(frames);
        rom[offset + 2] = header0;
        for (size_t i = 0; i < 32; ++i) {
            rom[offset + 18 + i] = static_cast<uint8_t>(i + 1);
        }
        return At(offset);
    }

    ROMPointer At(size_t offset) { return ROMPointer{0, rom.data() + offset}; }

    void Render(int frames) {
        for (int i = 0; i < frames; ++i) {
            engine.RenderFrame();
        }
    }

    std::vector<uint8_t> rom;
    TestHost host;
    DCSDecoderNative engine{&host};
    FakeFrameDecoder* fake = nullptr;
};
