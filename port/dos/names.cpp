// Stands in for the DOS rules of names and dates: wildcard matching, case-blind comparison and the
// order of listings, upper-casing of typed text, and dates and times packed as directory entries
// hold them; relies on localtime_r and the UTF-8 rule (utf8.h).
#include "dosstate.h"

#include "utf8.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace dos {

bool hasWildcards(std::string_view name)
{
    return name.find_first_of("*?") != std::string_view::npos;
}

bool matchPattern(std::string_view pattern, std::string_view name)
{
    if (pattern == "*.*")
        return true;
    // Iterative glob with one backtrack point: linear in practice, never recursive.
    std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    auto charLength = [&](std::size_t i) {
        const std::size_t len = utf8::sequenceLength(name.substr(i));
        return len ? len : 1;
    };
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += charLength(n);
        } else if (p < pattern.size() && lowerAscii(pattern[p]) == lowerAscii(name[n])) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            ++starN;   // a run of bytes: literals compare bytewise
            n = starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool equalsCaseBlind(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

namespace {

// Eight bytes with a-z made A-Z, as upperChar makes each: a listing of a few hundred thousand names
// is sorted by these comparisons, and a byte at a time they were most of the time it took.
inline std::uint64_t upperEight(std::uint64_t x)
{
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    const std::uint64_t low = x & ~highs;
    const std::uint64_t fromA = low + (0x80 - 'a') * ones;   // high bit: at least 'a'
    const std::uint64_t pastZ = low + (0x80 - 'z' - 1) * ones;   // high bit: above 'z'
    const std::uint64_t lower = fromA & ~pastZ & ~x & highs;
    return x - (lower >> 2);
}

}  // namespace

int compareNames(std::string_view a, std::string_view b)
{
    std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        x = upperEight(x);
        y = upperEight(y);
        if constexpr (std::endian::native == std::endian::little) {
            x = __builtin_bswap64(x);   // the first byte the most significant
            y = __builtin_bswap64(y);
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    for (; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(upperChar(a[i]));
        unsigned char y = static_cast<unsigned char>(upperChar(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void upperAscii(std::string& text)
{
    for (char& c : text)
        c = upperChar(c);
}

void upperAscii(char* text)
{
    for (; *text; ++text)
        *text = upperChar(*text);
}

std::uint16_t packDate(int year, int month, int day)
{
    if (year < 1980)
        return packDate(1980, 1, 1);
    if (year > 2107)
        return packDate(2107, 12, 31);
    month = std::clamp(month, 1, 12);
    day = std::clamp(day, 1, 31);
    return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

void unpackDate(std::uint16_t date, int* year, int* month, int* day)
{
    if (year)
        *year = 1980 + (date >> 9);
    if (month)
        *month = (date >> 5) & 0x0F;
    if (day)
        *day = date & 0x1F;
}

namespace {

// The local time of t. Listings convert one time per file, often the same minute again, and the
// C library serialises its conversions: each thread keeps the minute it converted last. Offsets
// from UTC have been whole minutes since 1972, so a whole UTC minute is a whole local minute.
bool localTimeOf(std::time_t t, struct tm* out)
{
    thread_local std::time_t cachedMinute = -1;
    thread_local struct tm cached;
    if (t >= 0 && t / 60 == cachedMinute) {
        *out = cached;
        out->tm_sec = static_cast<int>(t % 60);
        return true;
    }
    if (!localtime_r(&t, out))
        return false;
    if (t >= 0 && out->tm_sec == static_cast<int>(t % 60)) {
        cachedMinute = t / 60;
        cached = *out;
    }
    return true;
}

}  // namespace

void packedDateTimeOf(std::time_t t, std::uint16_t* date, std::uint16_t* time)
{
    struct tm tm;
    if (!localTimeOf(t, &tm)) {
        *date = packDate(1980, 1, 1);
        *time = 0;
        return;
    }
    *date = packDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    if (tm.tm_year + 1900 < 1980)
        *time = 0;
    else if (tm.tm_year + 1900 > 2107)
        *time = static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29);
    else
        *time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

std::uint16_t packedDateOf(std::time_t t)
{
    std::uint16_t date, time;
    packedDateTimeOf(t, &date, &time);
    return date;
}

std::uint16_t packedTimeOf(std::time_t t)
{
    std::uint16_t date, time;
    packedDateTimeOf(t, &date, &time);
    return time;
}

}  // namespace dos
