#include "core/DCSDecoder.h"
#include "core/VersionTraits.h"

namespace {

// Calls of GetNextSample in the silent delay after a hard boot: the call that finds the counter
// at this value or above ends it.
constexpr int32_t kPowerOnDelayEnd = 7811;
// Likewise for one boot tone.
constexpr int32_t kBootToneEnd = 23436;
// Sent to the host ahead of the ROM status when the power-on delay ends.
constexpr uint8_t kBootReportByte = 0x79;
// Past the end of any output frame, so the first sample after a soft boot renders one.
constexpr int32_t kSoftBootPosition = 30000;
constexpr int kRenderAttempts = 4;

const char kSelfResetMessage[] =
    "The decoder performed a self-reset after encountering multiple fatal errors decoding track "
    "data.  This usually indicates that the ROM image is invalid or corrupted.";

int32_t WrapAdd(int32_t value, int32_t delta) {
    return static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(delta));
}

}  // namespace

void DCSDecoder::HardBoot() {
    pumpLimit_ = kPumpClosed;
    runState = kPowerOnDelay;
    dataPortQueue.clear();
    lastDataPortByte = 0;
    samplePosition = 0;
    host->SetBooting(true);
}

void DCSDecoder::ClearDataPortQueue() {
    pumpLimit_ = kPumpClosed;
    dataPortQueue.clear();
    lastDataPortByte = 0;
}

void DCSDecoder::SoftBoot() {
    pumpLimit_ = kPumpClosed;
    host->SetBooting(false);
    samplePosition = kSoftBootPosition;
    if (hardwareType == kHardwareUnset) {
        CheckROMs();
    }
    runState = Initialize() ? kRunning : kInitFailed;
}

void DCSDecoder::FinishBoot() {
    pumpLimit_ = kPumpClosed;
    host->SetBooting(false);
    if (runState != kPowerOnDelay) {
        return;
    }
    const uint8_t status = CheckROMs();
    host->ReceiveDataPort(kBootReportByte);
    host->ReceiveDataPort(status);
    if (skipBootTones) {
        SoftBoot();
        return;
    }
    bongGenerator.Reset();
    runState = kBootTones;
    samplePosition = 0;
    bootTonesLeft = status;
}

void DCSDecoder::WriteDataPort(uint8_t byte) {
    pumpLimit_ = kPumpClosed;
    if (runState == kPowerOnDelay) {
        // The host cut the delay short: start decoding now and drop the byte.
        SoftBoot();
        return;
    }
    dataPortQueue.push_back(byte);
}

uint8_t DCSDecoder::ReadDataPort() {
    if (!dataPortQueue.empty()) {
        lastDataPortByte = dataPortQueue.front();
        dataPortQueue.pop_front();
    }
    return lastDataPortByte;
}

int16_t DCSDecoder::NextSampleSlow() {
    switch (runState) {
        case kPowerOnDelay: {
            const int32_t position = samplePosition;
            samplePosition = WrapAdd(position, 1);
            if (position >= kPowerOnDelayEnd) {
                FinishBoot();
            }
            return 0;
        }
        case kBootTones: {
            const int32_t position = samplePosition;
            samplePosition = WrapAdd(position, 1);
            if (position >= kBootToneEnd) {
                const int32_t tonesLeft = bootTonesLeft;
                bootTonesLeft = WrapAdd(tonesLeft, -1);
                if (tonesLeft > 1) {
                    bongGenerator.Reset();
                    samplePosition = 0;
                } else {
                    // A count of 0 sounds one tone, like 1.
                    SoftBoot();
                }
            }
            return bongGenerator.NextSample();
        }
        case kRunning: {
            while (!dataPortQueue.empty()) {
                ProcessDataPort();
            }
            if (samplePosition >= outputBufferBytes / 2) {
                // A failed render keeps whatever it changed; it is simply tried again.
                for (int attempt = 1;; ++attempt) {
                    try {
                        RenderFrame();
                        break;
                    } catch (const ResetException&) {
                        if (attempt == kRenderAttempts) {
                            pumpLimit_ = kPumpClosed;
                            runState = kFailed;
                            errorMessage = kSelfResetMessage;
                            return 0;
                        }
                    }
                }
                samplePosition = 0;
            }
            const int16_t sample = outputBuffer[samplePosition];
            samplePosition += outputStride;
            pumpLimit_ = PumpLimit();
            return sample;
        }
        default:
            return 0;
    }
}
