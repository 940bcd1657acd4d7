// Small helpers over NUL-terminated 16-bit texts. The launcher keeps its own so that its
// fit checks behave the same on every C runtime.
#pragma once

#include <cstddef>
#include <initializer_list>

namespace vornik::launcher {

std::size_t WideLength(const char16_t* text);

// The last occurrence of `wanted` in `text`, or nullptr.
char16_t* FindLastWide(char16_t* text, char16_t wanted);

// Writes `format` into `buffer`, each "%ls" replaced by the next argument. Returns false, leaving
// an empty text, when the result and its terminating NUL don't fit `capacity`, or when the
// format and the arguments don't match (unknown directive, too few or too many arguments, null
// argument).
bool FormatWideBounded(char16_t* buffer, std::size_t capacity, const char16_t* format,
                       std::initializer_list<const char16_t*> args);

}  // namespace vornik::launcher
