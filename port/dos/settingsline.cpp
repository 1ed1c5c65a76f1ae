// Stands in for the line syntax the platform's settings files share; relies on nothing but the
// bytes.
#include "settingsline.h"

#include <algorithm>

namespace dos {
namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Returns the digit's value from 0 to 15, or -1 when c is no hex digit, so callers test the sign.
// Both cases are read although appendHex writes upper case only.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

void appendHex(std::string& out, unsigned char byte)
{
    static const char digits[] = "0123456789ABCDEF";
    out += digits[byte >> 4];
    out += digits[byte & 15];
}

// Tests what follows a backslash for the two forms unescapeSettingsText decodes, so the two must
// change together. Three characters are enough to decide.
bool looksLikeEscape(std::string_view rest)
{
    return (!rest.empty() && rest[0] == '\\')
        || (rest.size() >= 3 && rest[0] == 'x' && hexDigit(rest[1]) >= 0 && hexDigit(rest[2]) >= 0);
}

}  // namespace

std::string_view trimSettingsBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

SettingsLine readSettingsLine(std::string_view line)
{
    SettingsLine out;
    const std::string_view text = trimSettingsBlanks(line);
    if (text.empty() || text.front() == ';')
        return out;
    // Tested before the search for "=", so "[a=b]" is a section, while "[a]=b" falls through to an
    // entry named "[a]".
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
        out.kind = SettingsLine::Section;
        out.name = trimSettingsBlanks(text.substr(1, text.size() - 2));
        return out;
    }
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos)
        return out;
    out.kind = SettingsLine::Entry;
    out.name = trimSettingsBlanks(text.substr(0, eq));
    out.value = trimSettingsBlanks(text.substr(eq + 1));
    return out;
}

bool takeBinaryMark(std::string_view* name)
{
    // The name must be trimmed and still escaped here: unescaping first would turn "\x3Ahex" at
    // its end into a false mark. Without a match *name is untouched.
    if (!name->ends_with(kSettingsBinaryMark))
        return false;
    *name = trimSettingsBlanks(name->substr(0, name->size() - kSettingsBinaryMark.size()));
    return true;
}

bool decodeSettingsHex(std::string_view text, std::string* bytes)
{
    bytes->clear();
    // The first digit of a pair waits here, -1 meaning none, so blanks may even split a pair: "F
    // F" gives the byte 0xFF.
    int high = -1;
    for (char c : text) {
        if (c == ' ' || c == '\t')
            continue;
        int d = hexDigit(c);
        if (d < 0)
            return false;
        if (high < 0) {
            high = d;
        } else {
            *bytes += static_cast<char>(high * 16 + d);
            high = -1;
        }
    }
    // A digit still waiting means an odd count. Empty text succeeds with no bytes; after a failure
    // *bytes keeps the pairs decoded so far.
    return high < 0;
}

void appendSettingsHex(std::string& out, std::string_view bytes)
{
    for (char c : bytes)
        appendHex(out, static_cast<unsigned char>(c));
}

std::string escapeSettingsText(std::string_view text, bool name)
{
    std::string out;   // built back to front, so each backslash sees what follows it
    for (std::size_t i = text.size(); i-- > 0;) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        bool edge = i == 0 || i + 1 == text.size();
        std::string piece;
        if (c == '\\') {
            // Since out is reversed, its end read backwards is the escaped text that follows. In
            // "\\srv" the second backslash sees "srv" and stays single, the first sees a backslash
            // and is doubled, giving "\\\srv", which unescapes to the original.
            std::string next(out.rbegin(), out.rbegin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(out.size(), 3)));
            piece = looksLikeEscape(next) ? "\\\\" : "\\";
        } else if (c < 0x20 || c == 0x7F || (edge && c == ' ')
                   || (name && (c == ':' || c == '=' || c == ']'))
                   || (name && i == 0 && (c == '[' || c == ';' || c == '#'))) {
            piece = "\\x";
            appendHex(piece, c);
        } else {
            piece = static_cast<char>(c);
        }
        // Pieces go in reversed too, so the final reverse restores their order.
        std::reverse(piece.begin(), piece.end());
        out += piece;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

std::string unescapeSettingsText(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            // Skips the second backslash, which would otherwise start an escape of its own:
            // "\\x41" must give "\x41", not "\A".
            ++i;
        } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x'
                   && hexDigit(text[i + 2]) >= 0 && hexDigit(text[i + 3]) >= 0) {
            out += static_cast<char>(hexDigit(text[i + 2]) * 16 + hexDigit(text[i + 3]));
            i += 3;
        } else {
            out += text[i];   // an escape we do not know stands for itself
        }
    }
    return out;
}

}  // namespace dos
