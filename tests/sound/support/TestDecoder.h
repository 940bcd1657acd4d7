#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "core/DCSDecoder.h"

// A decoder kind for the tests: fills its frame with known samples, counts every call the base
// makes and throws on demand.
class TestDecoder : public DCSDecoder {
public:
    explicit TestDecoder(Host* host, uint16_t frameSamples = 240, uint16_t stride = 1);

    // Sample i of the frame rendered by the n-th successful RenderFrame call (n from 1).
    static int16_t ExpectedSample(int frame, int index) {
        return static_cast<int16_t>(frame * 1000 + index);
    }

    const char* Description() override { return "Test decoder"; }
    void SetMasterVolume(int32_t volume) override;
    bool Initialize() override;
    void ProcessDataPort() override;
    void RenderFrame() override;

    // Knobs.
    bool initializeResult = true;
    int resetsToThrow = 0;         // the next this-many RenderFrame calls throw ResetException
    bool throwOtherError = false;  // the next RenderFrame call throws std::runtime_error
    int processThrowsLeft = 0;     // ProcessDataPort throws after taking its byte

    // Records.
    int initializeCalls = 0;
    int renderCalls = 0;     // every call, also those that throw
    int framesRendered = 0;  // calls that returned normally
    std::vector<int32_t> volumesSet;
    std::vector<uint8_t> processedBytes;

    std::vector<int16_t> frame;

private:
    uint16_t stride_;
};
