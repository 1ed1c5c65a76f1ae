/*
 * Goes through the text once from the front, taking a whole UTF-8 sequence or a single byte at
 * each step, and either copies it or puts one "?" in its place, so the result is never longer than
 * the input.
 */
#include "quote.h"

#include "utf8.h"

bool startsWithBidiControl(std::string_view text)
{
    if (text.size() < 3)
        return false;
    // Plain char may be signed, and a negative value would never equal 0xE2.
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
        const std::size_t n = utf8::sequenceLength(text.substr(i));
        if (n == 0) {
            // Here c is at least 0x80, so one bound is enough: 0x9B becomes "?", a lone 0xE9
            // stays. Only this byte is passed, and the next is judged afresh.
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
