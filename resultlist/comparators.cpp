#include "comparators.h"

#include "sharedrecords.h"

namespace {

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
        if (x != y || x == 0)
            return static_cast<int>(x) - static_cast<int>(y);
    }
}

int comparePath(const MatchRecord& a, const MatchRecord& b)
{
    return ordered(compareCaseBlind(a.path, b.path));
}

int compareName(const MatchRecord& a, const MatchRecord& b)
{
    return ordered(compareCaseBlind(a.name, b.name));
}

int compareExt(const MatchRecord& a, const MatchRecord& b)
{
    return ordered(compareCaseBlind(a.ext, b.ext));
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
