// The listing's wildcard match against a plain recursive one: "*" any run of characters, "?" one
// character (a UTF-8 sequence as the port counts it), letters ASCII case-blind, "*.*" every name.
// Input: one byte with the pattern's length, the pattern, the name.
#include "dos.h"
#include "utf8.h"

#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Bytes of the character at i: a valid UTF-8 sequence, else one byte.
std::size_t step(std::string_view name, std::size_t i)
{
    const std::size_t len = utf8::sequenceLength(name.substr(i));
    return len ? len : 1;
}

bool reference(std::string_view pattern, std::string_view name)
{
    if (pattern == "*.*")
        return true;
    // match[p][n]: pattern from p matches name from n.
    const std::size_t P = pattern.size(), N = name.size();
    std::vector<char> match((P + 1) * (N + 1), 0);
    auto at = [&](std::size_t p, std::size_t n) -> char& { return match[p * (N + 1) + n]; };
    at(P, N) = 1;
    for (std::size_t p = P; p-- > 0;) {
        for (std::size_t n = N + 1; n-- > 0;) {
            bool m = false;
            if (pattern[p] == '*')
                m = at(p + 1, n) || (n < N && at(p, n + step(name, n)));
            else if (pattern[p] == '?')
                m = n < N && at(p + 1, n + step(name, n));
            else
                m = n < N && lower(pattern[p]) == lower(name[n]) && at(p + 1, n + 1);
            at(p, n) = m;
        }
    }
    return at(0, 0);
}

// Patterns are typed, so they are UTF-8 (utf8::isValid); names on disk may hold any bytes. (With
// a pattern that is not UTF-8, a literal byte can match inside a name's character, where the
// port's one-star backtracking and this reference part ways.)

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t split = std::min<std::size_t>(data[0], size - 1);
    const std::string_view pattern(reinterpret_cast<const char*>(data + 1), split);
    const std::string_view name(reinterpret_cast<const char*>(data + 1 + split), std::min<std::size_t>(size - 1 - split, 300));
    if (!utf8::isValid(pattern))
        return 0;
    if (dos::matchPattern(pattern, name) != reference(pattern, name))
        std::abort();
    return 0;
}
