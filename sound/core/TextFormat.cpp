// printf-style formatting into a std::string, for the listings' texts.

#include <cstdio>
#include <vector>

#include "core/DCSDecoder.h"

std::string DCSDecoder::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    try {
        std::string text = VFormat(format, args);
        va_end(args);
        return text;
    } catch (...) {
        va_end(args);
        throw;
    }
}

std::string DCSDecoder::VFormat(const char* format, va_list args) {
    // The first pass only measures; it works on a copy so that the second still finds every
    // argument.
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) {
        return "[Format Error]";
    }
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    // A %c of 0 ends the text there.
    return std::string(buffer.data());
}
