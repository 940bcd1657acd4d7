#pragma once

#include "native/engine/DCSDecoderNative.h"

// The native engine as romsnd runs it; it adds nothing of its own.
class BankDecoder : public DCSDecoderNative {
public:
    explicit BankDecoder(Host* host) : DCSDecoderNative(host) {}
};
