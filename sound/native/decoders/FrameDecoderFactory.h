#pragma once

#include <memory>

#include "native/engine/DCSDecoderNative.h"

// Makes the frame decoder for an operating-system version index: the 1993 decoders for
// indexes 3 and 2, the 94x decoder for every other value.
std::unique_ptr<DCSDecoderNative::DecoderImpl> CreateFrameDecoder(DCSDecoderNative* owner,
                                                                  int osVersionIndex);
