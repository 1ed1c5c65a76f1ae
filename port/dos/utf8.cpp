// Stands in for the text rule of the DOS view (UTF-8, a stray byte one character); relies on
// nothing but the bytes.
#include "utf8.h"

#include <cstdint>
#include <cstring>

namespace utf8 {
namespace {

// What a lead byte promises: the sequence's length and the bounds of its second byte, which is
// where overlong forms, surrogates and code points past U+10FFFF are told apart. n 0: no lead.
struct Lead {
    std::size_t n;
    unsigned low, high;
};

Lead leadOf(unsigned char c)
{
    if (c < 0x80)
        return {1, 0, 0};
    if (c >= 0xC2 && c <= 0xDF)
        return {2, 0x80, 0xBF};
    if (c >= 0xE0 && c <= 0xEF)
        return {3, c == 0xE0 ? 0xA0u : 0x80u, c == 0xED ? 0x9Fu : 0xBFu};
    if (c >= 0xF0 && c <= 0xF4)
        return {4, c == 0xF0 ? 0x90u : 0x80u, c == 0xF4 ? 0x8Fu : 0xBFu};
    return {0, 0, 0};
}

// How many bytes of `text`, up to the lead's length, agree with the lead.
std::size_t agreeing(std::string_view text, const Lead& lead)
{
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (lead.n < 2 || text.size() < 2 || b(1) < lead.low || b(1) > lead.high)
        return 1;
    std::size_t k = 2;
    while (k < lead.n && k < text.size() && (b(k) & 0xC0) == 0x80)
        ++k;
    return k;
}

}  // namespace

std::size_t decode(std::string_view text, char32_t* cp)
{
    if (text.empty())
        return 0;
    const auto c = static_cast<unsigned char>(text[0]);
    if (c < 0x80) {
        if (cp)
            *cp = c;
        return 1;
    }
    const Lead lead = leadOf(c);
    if (lead.n == 0 || agreeing(text, lead) != lead.n)
        return 0;
    if (cp) {
        char32_t v = c & (0x7Fu >> lead.n);
        for (std::size_t k = 1; k < lead.n; ++k)
            v = v << 6 | (static_cast<unsigned char>(text[k]) & 0x3Fu);
        *cp = v;
    }
    return lead.n;
}

bool isCutShort(std::string_view text)
{
    if (text.empty())
        return false;
    const Lead lead = leadOf(static_cast<unsigned char>(text[0]));
    return text.size() < lead.n && agreeing(text, lead) == text.size();
}

bool isValid(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = decode(text.substr(i));
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::size_t characters(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) {
        const std::size_t n = decode(text.substr(i));
        i += n ? n : 1;
    }
    return count;
}

unsigned cellsOf(char32_t cp)
{
    struct Range {
        char32_t first, last;
    };
    static constexpr Range zero[] = {
        {0x0300, 0x036F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x20D0, 0x20FF},
        {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
    };
    static constexpr Range wide[] = {
        {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
        {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},
        {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},
        {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD},
        {0x30000, 0x3FFFD},
    };
    if (cp < 0x0300)
        return 1;
    for (const Range& r : zero)
        if (cp >= r.first && cp <= r.last)
            return 0;
    for (const Range& r : wide)
        if (cp >= r.first && cp <= r.last)
            return 2;
    return 1;
}

std::size_t displayWidth(std::string_view text)
{
    // The result list measures every line it shows: runs of ASCII, most of any name or text, are
    // counted eight bytes at a time.
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::uint64_t word;
        if (i + sizeof word <= text.size()) {
            std::memcpy(&word, text.data() + i, sizeof word);
            if ((word & kHighBits) == 0) {
                i += sizeof word;
                count += sizeof word;
                continue;
            }
        }
        if (static_cast<unsigned char>(text[i]) < 0x80) {   // the tail of a run of ASCII
            ++count;
            ++i;
            continue;
        }
        char32_t cp = 0;
        const std::size_t n = decode(text.substr(i), &cp);
        count += n ? cellsOf(cp) : 1;
        i += n ? n : 1;
    }
    return count;
}

std::size_t prefixOfCells(std::string_view text, std::size_t cells)
{
    std::size_t used = 0;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t n = decode(text.substr(i), &cp);
        const unsigned c = n ? cellsOf(cp) : 1;
        if (used + c > cells)
            return i;
        used += c;
        i += n ? n : 1;
    }
    return text.size();
}

std::size_t prefixOfBytes(std::string_view text, std::size_t bytes)
{
    if (bytes >= text.size())
        return text.size();
    // Only a sequence that starts at most three bytes before the cut can cross it; continuation
    // bytes begin none, so the first byte that begins a character decides.
    for (std::size_t back = 1; back <= 3 && back <= bytes; ++back) {
        const std::size_t n = decode(text.substr(bytes - back));
        if (n > back)
            return bytes - back;
        if (n != 0)
            break;
    }
    return bytes;
}

}  // namespace utf8
