/*
 * Decides which of two result records comes first, by one key at a time. comparatorFor turns a key
 * number into a comparison function. Each of these works out its answer for ascending order and
 * passes it through ordered, which flips the sign when Settings.SortOrder is 1. The text keys
 * share compareCaseBlind.
 */
#include "comparators.h"

#include "sharedrecords.h"

namespace {

// Bytes are taken as unsigned, so those from 0x80 up sort after ASCII and are not folded.
unsigned char folded(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

int ordered(int ascending)
{
    return Settings.SortOrder == 1 ? -ascending : ascending;
}

}  // namespace

int compareCaseBlind(const char* a, const char* b)
{
    if (!a)
        a = "";
    if (!b)
        b = "";
    for (;; ++a, ++b) {
        const unsigned char x = folded(*a), y = folded(*b);
        // Equal zero bytes mean that both texts ended. For "ab" and "ABC" the third step compares
        // 0 with 'c' (99) and answers -99.
        if (x != y || x == 0)
            return static_cast<int>(x) - static_cast<int>(y);
    }
}

int comparePath(const MatchRecord& a, const MatchRecord& b)
{
    return ordered(compareCaseBlind(a.path, b.path));
}

// Names equal by the key are ordered by the rest of the name, so that one result sorts alike
// every time.
int compareName(const MatchRecord& a, const MatchRecord& b)
{
    const int byName = compareCaseBlind(a.name.c_str(), b.name.c_str());
    return ordered(byName ? byName : compareCaseBlind(a.ext.c_str(), b.ext.c_str()));
}

int compareExt(const MatchRecord& a, const MatchRecord& b)
{
    const int byExt = compareCaseBlind(a.ext.c_str(), b.ext.c_str());
    return ordered(byExt ? byExt : compareCaseBlind(a.name.c_str(), b.name.c_str()));
}

int compareDate(const MatchRecord& a, const MatchRecord& b)
{
    // Packed dates order by year, month and day as unsigned 16-bit numbers.
    return ordered(static_cast<int>(b.date) - static_cast<int>(a.date));
}

int compareSize(const MatchRecord& a, const MatchRecord& b)
{
    return ordered(a.size < b.size ? 1 : a.size > b.size ? -1 : 0);
}

RecordComparator comparatorFor(int sortOpts)
{
    switch (sortOpts) {
    case 1:
        return comparePath;
    case 2:
        return compareName;
    case 3:
        return compareExt;
    case 4:
        return compareDate;
    case 5:
        return compareSize;
    default:
        return nullptr;
    }
}
