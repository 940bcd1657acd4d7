// The library's error results as the plain numbers a caller sees (FFmpeg's AVERROR values),
// spelled out so that the tests do not take them from the code under test.
#ifndef VORNIK_TESTS_VIDEO_ERROR_CODES_H
#define VORNIK_TESTS_VIDEO_ERROR_CODES_H

#include <cstdint>

constexpr int32_t kInvalidData = -1094995529;  // AVERROR_INVALIDDATA
constexpr int32_t kExit = -1414092869;         // AVERROR_EXIT

#endif  // VORNIK_TESTS_VIDEO_ERROR_CODES_H
