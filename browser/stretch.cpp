#include "stretch.h"

#include <algorithm>
#include <cstring>

EditorCapacity BrowserCapacity;

namespace {

bool continuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// Bytes of the UTF-8 sequence a lead byte opens (1 for any other byte).
int sequenceLength(unsigned char b)
{
    return b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
}

// The first byte of the stretch whose preferred start is lo (> 0) and which must hold `offset`:
// after the first line feed in [lo - 1, offset) within a block, else lo past any UTF-8
// continuation bytes.
int startOf(StretchReader read, void* context, std::uint64_t lo, std::uint64_t offset, bool binary,
            unsigned char* buffer, std::size_t blockSize, std::uint64_t* start)
{
    const std::uint64_t base = lo - 1;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(blockSize, offset - base));
    std::size_t got = 0;
    if (const int rc = read(context, base, buffer, want, &got); rc != 0)
        return rc;
    if (const void* lf = std::memchr(buffer, '\n', got)) {
        *start = base + static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - buffer) + 1;
        return 0;
    }
    std::size_t j = 1;
    while (!binary && j < got && j <= 3 && continuation(buffer[j]))
        ++j;
    *start = base + std::min<std::size_t>(j, std::max<std::size_t>(got, 1));
    return 0;
}

// One past the last byte of a stretch that must reach minEnd and should end at hi (< size): after
// the last line feed in [minEnd, hi) within a block, else hi before a UTF-8 sequence it would cut
// and before a CR whose LF it would leave out.
int endOf(StretchReader read, void* context, std::uint64_t minEnd, std::uint64_t hi, bool binary,
          unsigned char* buffer, std::size_t blockSize, std::uint64_t* end)
{
    *end = hi;
    if (hi <= minEnd)
        return 0;
    const std::uint64_t base = std::max<std::uint64_t>(minEnd, hi > blockSize ? hi - blockSize : 0);
    std::size_t got = 0;
    if (const int rc = read(context, base, buffer, static_cast<std::size_t>(hi - base), &got); rc != 0)
        return rc;
    for (std::size_t k = got; k > 0; --k) {
        if (buffer[k - 1] == '\n') {
            *end = base + k;
            return 0;
        }
    }
    if (binary || got < hi - base)
        return 0;
    std::uint64_t e = hi;
    for (std::size_t j = 1; j <= 3 && j <= got; ++j) {
        const unsigned char b = buffer[got - j];
        if (continuation(b))
            continue;
        if (static_cast<std::size_t>(sequenceLength(b)) > j)
            e = hi - j;
        break;
    }
    if (e > base && buffer[e - base - 1] == '\r')
        --e;
    *end = std::max(e, minEnd);
    return 0;
}

}  // namespace

int placeStretch(StretchReader read, void* context, std::uint64_t size, std::uint64_t offset, std::size_t length,
                 std::uint64_t capacity, bool binary, unsigned char* buffer, std::size_t blockSize, Stretch* out)
{
    if (size <= capacity) {
        *out = {0, size, true};
        return 0;
    }
    offset = std::min(offset, size);
    const std::uint64_t half = capacity / 2;
    const std::uint64_t len = std::min<std::uint64_t>({length, half, size - offset});
    std::uint64_t lo = offset > half ? offset - half : 0;
    std::uint64_t hi = lo + capacity;
    if (hi > size) {
        hi = size;
        lo = size - capacity;
    }
    Stretch s{lo, hi, false};
    if (lo > 0)
        if (const int rc = startOf(read, context, lo, offset, binary, buffer, blockSize, &s.start); rc != 0)
            return rc;
    if (hi < size)
        if (const int rc = endOf(read, context, offset + len, hi, binary, buffer, blockSize, &s.end); rc != 0)
            return rc;
    *out = s;
    return 0;
}
