/*
 * Both directions work one code point at a time with hand-written encoders. Utf8ToUtf16 escapes
 * each byte that starts no valid sequence on its own, then resumes at the next byte. Utf16ToUtf8
 * combines surrogate pairs and unescapes only the U+DC80..U+DCFF range.
 */
#include "utf16_text.h"

#include <cstdint>

namespace vornik::launcher {

namespace {

constexpr char32_t kEscapedByteBase = 0xDC00;

void AppendUtf16(std::u16string* out, char32_t cp) {
    if (cp < 0x10000) {
        out->push_back(static_cast<char16_t>(cp));
        return;
    }
    cp -= 0x10000;
    // Example: U+1F600 minus 0x10000 is 0xF600, which gives the units 0xD83D and 0xDE00.
    out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

// Decodes one well-formed UTF-8 sequence at `pos`; returns its length, or 0 if malformed.
std::size_t DecodeUtf8(std::string_view bytes, std::size_t pos, char32_t* cp) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t lead = byte(pos);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        *cp = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the input is malformed, so each of its bytes is then
    // escaped separately.
    if (bytes.size() - pos < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const std::uint8_t next = byte(pos + i);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        value = (value << 6) | (next & 0x3F);
    }
    // Rejects overlong forms, values past U+10FFFF and encoded surrogates; for example, C0 80
    // decodes to 0, which is below the two-byte minimum of 0x80.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    *cp = value;
    return length;
}

void AppendUtf8(std::string* out, char32_t cp) {
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view bytes) {
    std::u16string out;
    // One unit per byte is always enough: each byte yields at most one unit, and a four-byte
    // sequence yields two.
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8(bytes, pos, &cp);
        if (length == 0) {
            // Example: the lone byte 0xFF becomes U+DCFF. Bytes below 0x80 always decode, so only
            // 0x80 to 0xFF are ever escaped.
            out.push_back(
                static_cast<char16_t>(kEscapedByteBase + static_cast<std::uint8_t>(bytes[pos])));
            ++pos;
            continue;
        }
        AppendUtf16(&out, cp);
        pos += length;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        // A high surrogate followed by a low one forms a pair; 0xD83D 0xDE00 gives U+1F600.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            AppendUtf8(&out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= kEscapedByteBase + 0x80 && unit <= kEscapedByteBase + 0xFF) {
            out.push_back(static_cast<char>(unit - kEscapedByteBase));
        } else {
            // Any other lone surrogate keeps its three-byte form.
            AppendUtf8(&out, unit);
        }
    }
    return out;
}

}  // namespace vornik::launcher
