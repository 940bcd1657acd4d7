#pragma once

#include <memory>

#include "core/VersionTraits.h"
#include "native/engine/DCSDecoderNative.h"

// Makes the frame decoder of a stream format for `owner`.
std::unique_ptr<DCSDecoderNative::DecoderImpl> CreateFrameDecoder(DCSDecoderNative* owner,
                                                                  FrameFormat format);
