// Conversions between UTF-8 byte strings (Linux paths, arguments, environment) and the
// launcher's 16-bit texts. Invalid bytes survive a round trip: each becomes a lone
// surrogate U+DC80..U+DCFF and turns back into the same byte.
#pragma once

#include <string>
#include <string_view>

namespace vornik::launcher {

std::u16string Utf8ToUtf16(std::string_view bytes);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace vornik::launcher
