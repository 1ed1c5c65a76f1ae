// Stands in for Windows text services (AnsiUpper, AnsiLower, wsprintf) in UTF-8; relies on Qt's case tables.
#include "internal.h"

#include "utf8.h"

#include <QChar>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace win16 {
namespace {

// Overwrites characters in place while walking the text; the view's length, taken once at the
// start, stays right because no write changes a character's length.
char* convertCase(char* text, bool upper)
{
    if (!text)
        return text;
    const std::string_view all(text);
    for (std::size_t i = 0; i < all.size();) {
        char32_t cp = 0;
        const std::size_t len = utf8::decode(all.substr(i), &cp);
        if (len == 0) {
            ++i;   // not UTF-8: left as it is
            continue;
        }
        char32_t other = upper ? QChar::toUpper(cp) : QChar::toLower(cp);
        unsigned char buffer[4];
        // U+0131 takes two bytes but its capital, I, only one, so it is left alone.
        if (other != cp && utf8::encode(other, buffer) == len)
            std::memcpy(text + i, buffer, len);
        i += len;
    }
    return text;
}

}  // namespace

char* AnsiUpper(char* text)
{
    return convertCase(text, true);
}

char* AnsiLower(char* text)
{
    return convertCase(text, false);
}

int wsprintf(char* buffer, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, 1024, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text needs, so a 2000-byte result is cut and reported
    // as 1023.
    return n < 0 ? 0 : n > 1023 ? 1023 : n;
}

QString decodeText(std::string_view bytes)
{
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const std::size_t len = utf8::decode(bytes.substr(i), &cp);
        if (len == 0) {
            // Without the unsigned step a signed char 0xE9 would widen to 0xFFE9 instead of
            // U+00E9.
            out += QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes[i])));   // the Latin-1 character of the byte
            ++i;
            continue;
        }
        // QString holds UTF-16, so U+1F600 is appended as the pair D83D DE00.
        if (cp >= 0x10000) {
            out += QChar(QChar::highSurrogate(cp));
            out += QChar(QChar::lowSurrogate(cp));
        } else {
            out += QChar(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

int copyText(const std::string& text, char* buffer, int size)
{
    // Must come before the subtraction below: a size of 0 would turn into a huge unsigned limit. A
    // size of 1 yields just the terminator.
    if (!buffer || size <= 0)
        return 0;
    const std::size_t n = utf8::prefixOfBytes(text, static_cast<std::size_t>(size - 1));   // never half a character
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

}  // namespace win16
