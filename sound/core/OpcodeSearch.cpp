// Search for short sequences of ROM code words written in a small pattern language: one token
// of up to six characters per 24-bit word, a hexadecimal digit compares a nibble, '*' skips
// one, and any other character captures the nibble under that letter.

#include <climits>
#include <vector>

#include "core/DCSDecoder.h"
#include "core/ROMReader.h"

namespace {

struct PatternToken {
    uint32_t value;
    uint32_t mask;
};

struct PatternCapture {
    char letter;
    int32_t tokenIndex;
    int32_t shift;
    uint32_t mask;
};

struct ParsedPattern {
    std::vector<PatternToken> tokens;
    std::vector<PatternCapture> captures;
};

constexpr int kMaxTokenCharacters = 6;

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

ParsedPattern ParsePattern(const char* pattern) {
    ParsedPattern parsed;
    const char* p = pattern;
    while (true) {
        while (*p == ' ') {
            ++p;
        }
        if (*p == '\0') {
            return parsed;
        }
        const auto tokenIndex = static_cast<int32_t>(parsed.tokens.size());
        PatternToken token{0, 0};
        // Character position (0 = first) of the last character of each run in this token; the
        // shift is settled once the token's length is known.
        std::vector<int> runEnds;
        const size_t firstCapture = parsed.captures.size();
        bool runOpen = false;
        char runLetter = 0;
        uint32_t runMask = 0;
        int runEnd = 0;
        auto closeRun = [&] {
            if (runOpen) {
                parsed.captures.push_back({runLetter, tokenIndex, 0, runMask});
                runEnds.push_back(runEnd);
                runOpen = false;
                runMask = 0;
            }
        };
        int length = 0;
        for (; length < kMaxTokenCharacters && *p != ' ' && *p != '\0'; ++length, ++p) {
            token.value <<= 4;
            token.mask <<= 4;
            const char c = *p;
            const int digit = HexDigitValue(c);
            if (digit >= 0) {
                token.value |= static_cast<uint32_t>(digit);
                token.mask |= 0xF;
                closeRun();
            } else if (c == '*') {
                closeRun();
            } else {
                if (runOpen && runLetter != c) {
                    closeRun();
                }
                runOpen = true;
                runLetter = c;
                runMask = (runMask << 4) | 0xF;
                runEnd = length;
            }
        }
        closeRun();
        // The token's last character compares the word's lowest nibble, so a capture takes the
        // nibbles that its characters compare, also in a token shorter than six characters.
        for (size_t i = firstCapture; i < parsed.captures.size(); ++i) {
            parsed.captures[i].shift = 4 * (length - 1 - runEnds[i - firstCapture]);
        }
        parsed.tokens.push_back(token);
    }
}

int MatchParsed(const ParsedPattern& parsed, const DCSDecoder::OpcodeWordSource& wordAt,
                size_t count, int start, DCSDecoder::OpcodeCaptures* captures) {
    // Word indexes are signed 32-bit: words beyond that range are never read, and nothing
    // before the first word is.
    if (start < 0) {
        return -1;
    }
    const size_t limit =
        count < static_cast<size_t>(INT_MAX) ? count : static_cast<size_t>(INT_MAX);
    const size_t tokenCount = parsed.tokens.size();
    // Strictly below the count: a match whose last token would lie on the range's last word is
    // not found. The version detection's windows are sized with this bound in mind, so it
    // stays as it is.
    for (size_t p = static_cast<size_t>(start); p + tokenCount < limit; ++p) {
        bool matched = true;
        for (size_t k = 0; k < tokenCount; ++k) {
            const PatternToken& token = parsed.tokens[k];
            if ((wordAt(static_cast<int>(p + k)) & token.mask) != token.value) {
                matched = false;
                break;
            }
        }
        if (!matched) {
            continue;
        }
        if (captures != nullptr) {
            for (const PatternCapture& capture : parsed.captures) {
                const uint32_t word = wordAt(static_cast<int>(p) + capture.tokenIndex);
                captures->erase(capture.letter);
                captures->emplace(capture.letter, (word >> capture.shift) & capture.mask);
            }
        }
        return static_cast<int>(p);
    }
    return -1;
}

}  // namespace

int DCSDecoder::MatchOpcodePattern(const char* pattern, const OpcodeWordSource& wordAt,
                                   size_t count, int start, OpcodeCaptures* captures) {
    if (pattern == nullptr || !wordAt) {
        return -1;
    }
    return MatchParsed(ParsePattern(pattern), wordAt, count, start, captures);
}

int DCSDecoder::SearchForOpcodes(const char* pattern, const uint8_t* rom, size_t size, int start,
                                 OpcodeCaptures* captures) {
    // The result is a byte offset, so only words whose byte offset fits an int are searched.
    constexpr uint64_t kMaxWords = static_cast<uint64_t>(INT_MAX) / 4 + 1;
    const ROMReader reader(rom, size);
    const uint64_t whole = reader.Remaining() / 4;  // 0 for a null image
    const auto words = static_cast<size_t>(whole < kMaxWords ? whole : kMaxWords);
    const int found = MatchOpcodePattern(
        pattern,
        [&reader](int i) {
            uint32_t word = 0;
            reader.ReadU24(static_cast<uint64_t>(i) * 4, word);
            return word;
        },
        words, start / 4, captures);
    return found < 0 ? -1 : found * 4;
}

int DCSDecoder::SearchForOpcodes(const char* pattern, const uint32_t* words, size_t count,
                                 int start, OpcodeCaptures* captures) {
    if (words == nullptr) {
        return -1;
    }
    return MatchOpcodePattern(
        pattern, [words](int i) { return words[i]; }, count, start, captures);
}
