#include "quote.h"

std::size_t utf8SequenceLength(std::string_view text)
{
    if (text.empty())
        return 0;
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = b(0);
    if (c < 0x80)
        return 1;
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;   // the bounds of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0)
            lo = 0xA0;   // no overlong forms
        else if (c == 0xED)
            hi = 0x9F;   // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;   // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    if (text.size() < n || b(1) < lo || b(1) > hi)
        return 0;
    for (std::size_t i = 2; i < n; ++i)
        if ((b(i) & 0xC0) != 0x80)
            return 0;
    return n;
}

bool startsWithBidiControl(std::string_view text)
{
    if (text.size() < 3)
        return false;
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // U+202A-U+202E are E2 80 AA-AE, U+2066-U+2069 are E2 81 A6-A9.
    return b(0) == 0xE2 && ((b(1) == 0x80 && b(2) >= 0xAA && b(2) <= 0xAE) || (b(1) == 0x81 && b(2) >= 0xA6 && b(2) <= 0xA9));
}

std::string quoteForTerminal(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
            ++i;
            continue;
        }
        const std::size_t n = utf8SequenceLength(text.substr(i));
        if (n == 0) {
            out += c <= 0x9F ? '?' : static_cast<char>(c);
            ++i;
        } else if (n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            out += '?';   // U+0080-U+009F
            i += 2;
        } else if (n == 3 && startsWithBidiControl(text.substr(i))) {
            out += '?';
            i += 3;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}
