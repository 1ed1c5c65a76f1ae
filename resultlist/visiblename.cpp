/*
 * Turns names and paths into text that shows control characters and bytes outside UTF-8 as
 * escapes. visibleName starts with an empty string and leaves the work to appendVisibleName, which
 * copies a text that isPlainName accepts in one step and otherwise goes through it sequence by
 * sequence. Both loops ask escapedCodePoint about bytes from 0x80 up, so the test and the
 * rewriting agree on what needs an escape.
 */
#include "visiblename.h"

#include "utf8.h"

#include <cstdio>

namespace {

// The code point of the valid sequence at the start of `text` when it is one that is escaped (a C1
// control or a bidirectional control), or 0; *n is its length, 0 when none starts there.
char32_t escapedCodePoint(std::string_view text, std::size_t* n)
{
    char32_t cp = 0;
    *n = utf8::decode(text, &cp);
    const bool escaped = (cp >= 0x80 && cp <= 0x9F) || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
    return *n != 0 && escaped ? cp : 0;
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
        std::size_t n;
        if (escapedCodePoint(text.substr(i), &n) != 0 || n == 0)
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
        std::size_t n;
        const char32_t cp = escapedCodePoint(text.substr(i), &n);
        // No valid sequence starts here: one byte is escaped and the next is tried afresh, so a
        // lone 0xE9 before "a" gives "\xe9a".
        if (n == 0) {
            out.append(escape, static_cast<std::size_t>(std::snprintf(escape, sizeof escape, "\\x%02x", c)));
            ++i;
        } else if (cp != 0) {
            out.append(escape, static_cast<std::size_t>(std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(cp))));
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
