/*
 * Stands in for a decoder kind. Initialize points the base's output at the `frame` vector and
 * clears the data-port queue. ProcessDataPort and RenderFrame record each call and throw when the
 * knobs ask for it, and each successful render fills the frame with ExpectedSample values.
 */
#include "support/TestDecoder.h"

TestDecoder::TestDecoder(Host* host, uint16_t frameSamples, uint16_t stride)
    : DCSDecoder(host), frame(frameSamples, 0), stride_(stride) {}

void TestDecoder::SetMasterVolume(int32_t volume) {
    volumesSet.push_back(volume);
}

bool TestDecoder::Initialize() {
    ++initializeCalls;
    // The base writes through this pointer, so `frame` must not be resized afterwards. The byte
    // count is the number of samples times 2.
    outputBuffer = frame.data();
    outputBufferBytes = static_cast<uint16_t>(frame.size() * 2);
    outputStride = stride_;
    SetMasterVolume(masterVolume);
    ClearDataPortQueue();
    return initializeResult;
}

void TestDecoder::ProcessDataPort() {
    // The byte is recorded before any throw, so a failing call still shows in processedBytes.
    processedBytes.push_back(ReadDataPort());
    if (processThrowsLeft > 0) {
        --processThrowsLeft;
        throw std::runtime_error("process failed");
    }
}

void TestDecoder::RenderFrame() {
    ++renderCalls;
    if (resetsToThrow > 0) {
        --resetsToThrow;
        // Scribble on the frame first: a failed render's changes are not undone.
        frame[0] = -1;
        throw ResetException();
    }
    if (throwOtherError) {
        throwOtherError = false;
        throw std::runtime_error("render failed");
    }
    // Only successful renders advance the count, so the samples of the n-th successful frame use
    // n.
    ++framesRendered;
    for (size_t i = 0; i < frame.size(); ++i) {
        frame[i] = ExpectedSample(framesRendered, static_cast<int>(i));
    }
}
