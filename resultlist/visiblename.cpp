#include "visiblename.h"

#include "utf8.h"

#include <cstdio>

namespace {

// The code point of the valid sequence of n bytes at text[i] when it is one that is escaped, or 0.
unsigned escapedCodePoint(std::string_view text, std::size_t i, std::size_t n)
{
    const auto b = [&](std::size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(text[i + k])); };
    if (n == 2 && b(0) == 0xC2 && b(1) <= 0x9F)
        return b(1);   // U+0080-U+009F
    if (n == 3 && b(0) == 0xE2) {
        const unsigned cp = 0x2000 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
        if ((cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069))
            return cp;
    }
    return 0;
}

}  // namespace

bool isPlainName(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F)
                return false;
            ++i;
            continue;
        }
        const std::size_t n = utf8::sequenceLength(text.substr(i));
        if (n == 0 || escapedCodePoint(text, i, n) != 0)
            return false;
        i += n;
    }
    return true;
}

void appendVisibleName(std::string& out, std::string_view text)
{
    if (isPlainName(text)) {
        out += text;
        return;
    }
    char escape[8];
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c == '\t')
                out += "\\t";
            else if (c == '\n')
                out += "\\n";
            else if (c == '\r')
                out += "\\r";
            else if (c < 0x20 || c == 0x7F)
                out.append(escape, static_cast<std::size_t>(std::snprintf(escape, sizeof escape, "\\x%02x", c)));
            else
                out += static_cast<char>(c);
            ++i;
            continue;
        }
        const std::size_t n = utf8::sequenceLength(text.substr(i));
        if (n == 0) {
            out.append(escape, static_cast<std::size_t>(std::snprintf(escape, sizeof escape, "\\x%02x", c)));
            ++i;
        } else if (const unsigned cp = escapedCodePoint(text, i, n)) {
            out.append(escape, static_cast<std::size_t>(std::snprintf(escape, sizeof escape, "\\u%04x", cp)));
            i += n;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
}

std::string visibleName(std::string_view text)
{
    std::string out;
    appendVisibleName(out, text);
    return out;
}
