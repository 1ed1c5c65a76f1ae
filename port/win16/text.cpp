// Stands in for Windows text services (AnsiUpper, AnsiLower, wsprintf) in UTF-8; relies on Qt's case tables.
#include "internal.h"

#include <QChar>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace win16 {
namespace {

// Length of the valid UTF-8 sequence at s (at most n bytes) and its code point; 0 when invalid.
int decodeOne(const unsigned char* s, std::size_t n, char32_t* cp)
{
    // The first byte is read before n is looked at, so callers must pass n of at least 1; both
    // loops in this file do, since they stop at the end of the text.
    unsigned char c = s[0];
    // The lead byte alone gives the length: 0xC3 >> 5 is 6, so two bytes. A stray continuation
    // byte such as 0xA9 matches no pattern and gives 0.
    int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || static_cast<std::size_t>(len) > n)
        return 0;
    char32_t v = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int i = 1; i < len; ++i) {
        if ((s[i] & 0xC0) != 0x80)
            return 0;
        v = (v << 6) | (s[i] & 0x3F);
    }
    // Indexed by length, this rejects overlong forms: C0 80 decodes to 0, below the 0x80 a
    // two-byte sequence must reach. Surrogates and values above 0x10FFFF are refused too.
    static const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < minimum[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
        return 0;
    *cp = v;
    return len;
}

// Writes one to four bytes without a terminator and returns the count, so out must have room for
// four. The value is not checked; 0xE9 becomes C3 A9.
int encodeOne(char32_t v, unsigned char* out)
{
    if (v < 0x80) {
        out[0] = static_cast<unsigned char>(v);
        return 1;
    }
    if (v < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (v >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (v & 0x3F));
        return 2;
    }
    if (v < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (v >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((v >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (v & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (v >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((v >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((v >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (v & 0x3F));
    return 4;
}

// Steps through the text by whole sequences and overwrites them in place, so the length measured
// at the start stays right throughout. A null text comes straight back.
char* convertCase(char* text, bool upper)
{
    if (!text)
        return text;
    auto* s = reinterpret_cast<unsigned char*>(text);
    std::size_t n = std::strlen(text);
    for (std::size_t i = 0; i < n;) {
        char32_t cp = 0;
        int len = decodeOne(s + i, n - i, &cp);
        if (len == 0) {
            ++i;   // not UTF-8: left as it is
            continue;
        }
        char32_t other = upper ? QChar::toUpper(cp) : QChar::toLower(cp);
        unsigned char buffer[4];
        // The encoded length must match, or the bytes after it would have to move. Dotless i
        // (U+0131, two bytes) has the one-byte capital I, so it stays as it is.
        if (other != cp && encodeOne(other, buffer) == len)
            std::memcpy(s + i, buffer, static_cast<std::size_t>(len));
        i += static_cast<std::size_t>(len);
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
    // The limit is fixed at 1024 whatever the caller owns, so buffer must hold the whole result or
    // 1024 bytes. vsnprintf returns the length it wanted, hence the clamp: 1500 is reported as
    // 1023, an error as 0.
    int n = std::vsnprintf(buffer, 1024, format, args);
    va_end(args);
    return n < 0 ? 0 : n > 1023 ? 1023 : n;
}

QString decodeText(std::string_view bytes)
{
    QString out;
    // One reservation is enough, because no sequence yields more UTF-16 units than it has bytes.
    out.reserve(static_cast<qsizetype>(bytes.size()));
    auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        int len = decodeOne(s + i, bytes.size() - i, &cp);
        if (len == 0) {
            out += QChar(static_cast<char16_t>(s[i]));   // the Latin-1 character of the byte
            ++i;
            continue;
        }
        // QChar holds 16 bits, so U+1F600 goes in as the pair D83D DE00.
        if (cp >= 0x10000) {
            out += QChar(QChar::highSurrogate(cp));
            out += QChar(QChar::lowSurrogate(cp));
        } else {
            out += QChar(static_cast<char16_t>(cp));
        }
        i += static_cast<std::size_t>(len);
    }
    return out;
}

int copyText(const std::string& text, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    // Never end on half of a character: step back over continuation bytes of a cut sequence.
    if (n < text.size()) {
        // For "aé" (61 C3 A9) and size 3, n is 2 and text[2] is a continuation byte; start steps
        // back to the C3 at 1, and only "a" is copied. When text[n] begins a character, the cut is
        // already clean and n stays.
        std::size_t start = n;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        if (start < n || (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            n = start;
    }
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

}  // namespace win16
