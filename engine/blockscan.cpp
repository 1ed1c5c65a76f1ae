#include "blockscan.h"

#include "matcher.h"
#include "scankernels.h"

#include <algorithm>
#include <cstring>

namespace {

// How common a byte is in the files people search, roughly (higher: more common). The vector
// filter tests the two rarest bytes of the search text, so that few positions reach the full test.
int commonness(unsigned char c)
{
    static const char kLetters[] = "etaoinsrhldcumfpgwybvkxjqz";   // English text and code
    if (c >= 'A' && c <= 'Z')
        return 100 - static_cast<int>(std::strchr(kLetters, c - 'A' + 'a') - kLetters);
    if (c >= 'a' && c <= 'z')
        return 200 - 2 * static_cast<int>(std::strchr(kLetters, c) - kLetters);
    if (c == ' ' || c == '\n')
        return 255;
    if (c == '\t' || c == '\r' || c == 0)
        return 150;
    if (c >= '0' && c <= '9')
        return 110;
    if (std::strchr("().,;:=-_/\"'*{}", c))
        return 90;
    if (c < 0x20)
        return 20;
    if (c >= 0x80)
        return 40;
    return 50;   // other punctuation
}

ScanKernels pickKernels()
{
#if defined(VDL_HAVE_AVX2_KERNELS)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return avx2Kernels();
#endif
#if defined(__SSE2__)
    return sse2Kernels();
#else
    return portableKernels();
#endif
}

ScanKernels& kernels()
{
    static ScanKernels k = pickKernels();
    return k;
}

std::size_t findMatchPortable(const ScanPattern& pt, const unsigned char* b, std::size_t p, std::size_t last)
{
    if (pt.masks[pt.rare1] != 0)
        return scankernels::findMatchScalar(pt, b, p, last);
    const unsigned char* base = b + pt.rare1;
    while (p <= last) {
        const void* q = std::memchr(base + p, pt.bytes[pt.rare1], last + 1 - p);
        if (!q)
            break;
        const auto at = static_cast<std::size_t>(static_cast<const unsigned char*>(q) - base);
        if (scankernels::verify(pt, b + at))
            return at;
        p = at + 1;
    }
    return last + 1;
}

}  // namespace

ScanKernels portableKernels()
{
    return {findMatchPortable, scankernels::scanStretchScalar, "portable"};
}

void makeScanPattern(const char* text, std::size_t length, bool ignoreCase, ScanPattern* out)
{
    *out = ScanPattern{};
    out->length = std::min(length, kMaxSearchText);
    out->fold = ignoreCase;
    for (std::size_t i = 0; i < out->length; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (ignoreCase && letter) {
            out->bytes[i] = static_cast<unsigned char>(c | 0x20);
            out->masks[i] = 0x20;
        } else {
            out->bytes[i] = c;
        }
    }
    auto rank = [&](std::size_t i) {
        const unsigned char c = out->bytes[i];
        // A folded letter stands for both its cases.
        return out->masks[i] ? commonness(c) + commonness(static_cast<unsigned char>(c - 0x20)) / 2 : commonness(c);
    };
    for (std::size_t i = 1; i < out->length; ++i)
        if (rank(i) < rank(out->rare1))
            out->rare1 = i;
    out->rare2 = out->rare1;
    bool second = false;
    for (std::size_t i = 0; i < out->length; ++i)
        if (i != out->rare1 && out->bytes[i] != out->bytes[out->rare1] && (!second || rank(i) < rank(out->rare2))) {
            out->rare2 = i;
            second = true;
        }
    if (!second && out->length > 1)
        out->rare2 = out->length - 1 == out->rare1 ? 0 : out->length - 1;
}

namespace {

// The kept text of a text-mode or binary match at `at` (L bytes) of the block, taken from the
// file's bytes: up to 96 from the line start to the end of the data, moved to end with the match
// when the match ends beyond them. The line start lies at most 96 - L bytes before the match or
// does not matter, and the text ends at most 96 bytes behind it, so only the bytes in
// [at + L - 96, at + 96) are needed; those outside the block are read from the source.
void keepText(const unsigned char* block, std::size_t n, std::size_t at, std::size_t L, bool binary,
              const BlockSource* source, BlockMatch* m)
{
    constexpr std::ptrdiff_t kAround = static_cast<std::ptrdiff_t>(kKeptMax);
    const auto pos = static_cast<std::ptrdiff_t>(at);
    const auto size = static_cast<std::ptrdiff_t>(n);
    // Positions relative to the block's first byte; the file begins at -first.
    const bool file = source && source->read;
    const std::ptrdiff_t first = file ? static_cast<std::ptrdiff_t>(source->offset) : 0;
    std::ptrdiff_t lo = std::max(-first, pos + static_cast<std::ptrdiff_t>(L) - kAround);
    std::ptrdiff_t hi = pos + kAround;
    if (!file)
        hi = std::min(hi, size);
    // The byte at position i is d[i - shift], for lo <= i < hi.
    unsigned char around[2 * kKeptMax];
    const unsigned char* d = block;
    std::ptrdiff_t shift = 0;
    if (lo < 0 || hi > size) {
        // Beyond the block: the bytes before it and after it are read, the rest copied.
        shift = lo;
        const std::ptrdiff_t inFrom = std::max<std::ptrdiff_t>(lo, 0), inTo = std::min(hi, size);
        std::memcpy(around + (inFrom - shift), block + inFrom, static_cast<std::size_t>(inTo - inFrom));
        if (lo < 0) {
            const std::size_t want = static_cast<std::size_t>(-lo);
            if (source->read(source->context, source->offset - want, around, want) < want)
                lo = 0;   // the file changed under the scan: its text starts with the block
        }
        if (hi > size) {
            const std::size_t got = source->read(source->context, source->offset + n, around + (size - shift),
                                                 static_cast<std::size_t>(hi - size));
            hi = size + static_cast<std::ptrdiff_t>(got);
        }
        d = around;
    }
    std::ptrdiff_t lineStart;
    if (binary) {
        lineStart = std::max(lo, pos - 16);
    } else {
        lineStart = lo;
        for (std::ptrdiff_t j = pos; j > lo; --j)
            if (d[j - 1 - shift] == '\n' || d[j - 1 - shift] == '\r') {
                lineStart = j;
                break;
            }
    }
    const std::ptrdiff_t c = std::min(hi - lineStart, kAround);
    const std::ptrdiff_t end = pos + static_cast<std::ptrdiff_t>(L);
    const std::ptrdiff_t s = lineStart + c < end ? end - c : lineStart;
    const unsigned char* w = d + (s - shift);
    std::size_t kept = 0;
    if (binary) {
        for (; kept < static_cast<std::size_t>(c); ++kept)
            m->kept[kept] = w[kept] < 0x20 ? '.' : static_cast<char>(w[kept]);
    } else {
        for (; kept < static_cast<std::size_t>(c); ++kept) {
            if (w[kept] == '\r' || w[kept] == '\n' || w[kept] == '\0')
                break;
            m->kept[kept] = static_cast<char>(w[kept]);
        }
    }
    m->keptLength = kept;
}

}  // namespace

namespace {

// The byte before position `at` of the block, or a line feed at the start of the file (no word
// character either way).
unsigned char byteBefore(const unsigned char* block, std::size_t at, const BlockSource* source)
{
    if (at > 0)
        return block[at - 1];
    unsigned char c = '\n';
    if (source && source->read && source->offset > 0 && source->read(source->context, source->offset - 1, &c, 1) != 1)
        c = '\n';
    return c;
}

// The literal kernel as a matcher: the next start position from `from` where the text matches,
// whole words checked on the bytes around it. Whole words need the byte after a match, so unless
// the block ends the file its last start position waits for the next block.
MatchStep findLiteral(const ScanPattern& pt, const ScanKernels& k, const unsigned char* block, std::size_t n,
                      std::size_t from, bool endsFile, const BlockSource* source)
{
    MatchStep step;
    const std::size_t L = pt.length;
    const std::size_t reserve = pt.wholeWords && !endsFile ? 1 : 0;
    std::size_t p = from;
    if (n >= L + reserve) {
        const std::size_t last = n - L - reserve;
        while (p <= last) {
            const std::size_t at = k.findMatch(pt, block, p, last);
            if (at > last) {
                p = at;
                break;
            }
            if (!pt.wholeWords ||
                (!isWordByte(byteBefore(block, at, source)) && (at + L >= n || !isWordByte(block[at + L])))) {
                step.found = true;
                step.pos = at;
                step.length = L;
                return step;
            }
            p = at + 1;
        }
    }
    step.pos = p;
    return step;
}

}  // namespace

BlockScan scanBlock(const ScanPattern& pt, const unsigned char* block, std::size_t n, ScanCursor* cursor,
                    MatchHandler handler, void* context, const std::atomic<bool>* running, const BlockSource* source)
{
    const Matcher* matcher = pt.matcher;
    const std::size_t shortest = matcher ? matcher->shortest() : pt.length;
    if (shortest == 0 || n < shortest)
        return BlockScan::Tested;
    const bool endsFile = !source || source->endsFile;
    const ScanKernels& k = kernels();
    std::size_t p = cursor->pos;
    std::size_t counted = cursor->counted;
    std::uint64_t line = cursor->line;
    bool binary = cursor->binary;
    auto save = [&] {
        cursor->pos = p;
        cursor->counted = counted;
        cursor->line = line;
        cursor->binary = binary;
    };
    const std::uint64_t base = source ? source->offset : 0;
    std::size_t seen = 0;   // the line feeds before it were searched for the last match's line start
    BlockMatch m;
    for (;;) {
        const MatchStep step =
            matcher ? matcher->find(block, n, p, endsFile, source) : findLiteral(pt, k, block, n, p, endsFile, source);
        if (!step.found) {
            p = step.pos;
            break;
        }
        const std::size_t at = step.pos;
        const std::size_t L = step.length;
        if (cursor->behind)
            return BlockScan::Behind;
        // Every position of [counted, at) was tested and failed: each is looked at for line ends
        // and, until the file is binary, for the binary test.
        std::size_t binaryAt = 0;
        line += k.scanStretch(block + counted, at - counted, binary ? nullptr : &binaryAt);
        if (!binary && binaryAt < at - counted)
            binary = true;
        counted = at;
        if (!binary && at < n && scankernels::isBinaryByte(block[at]))
            binary = true;
        if (running && !running->load(std::memory_order_relaxed)) {
            p = at;
            save();
            return BlockScan::Stopped;
        }
        // A match longer than the kept text keeps its first part.
        if (pt.keepText)
            keepText(block, n, at, std::min(L, kKeptMax), binary, source, &m);
        if (line != cursor->startLine || cursor->lineStart == ~std::uint64_t(0)) {
            // Another line than the last match's: its line feed lies after where that one was.
            const void* lf = at > seen ? memrchr(block + seen, '\n', at - seen) : nullptr;
            if (lf)
                cursor->lineStart = base + static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - block) + 1;
            else
                cursor->lineStart = seen == 0 && base == 0 ? 0 : ~std::uint64_t(0);
            cursor->startLine = line;
        }
        seen = at;
        m.lineStart = cursor->lineStart;
        m.pos = at;
        m.length = L;
        m.line = line;
        m.binary = binary;
        const bool go = handler(context, m);

        // Every byte of the match is looked at for line ends: the lines after it count those
        // inside it. An empty match is passed by one position, so that the next one differs.
        line += k.scanStretch(block + at, L, nullptr);
        counted = at + L;
        p = at + (L > 0 ? L : 1);
        if (!go) {
            save();
            return BlockScan::Stopped;
        }
    }
    save();
    return BlockScan::Tested;
}

void countLookedAt(const unsigned char* bytes, std::size_t n, ScanCursor* cursor)
{
    std::size_t binaryAt = 0;
    cursor->line += kernels().scanStretch(bytes, n, cursor->binary ? nullptr : &binaryAt);
    if (!cursor->binary && binaryAt < n)
        cursor->binary = true;
}

std::size_t countBlockMatches(const ScanPattern& pattern, const unsigned char* block, std::size_t n)
{
    std::size_t count = 0;
    ScanCursor cursor;
    // As the first block of a file: the file scan's own path for every block it reads.
    scanBlock(pattern, block, n, &cursor,
              [](void* ctx, const BlockMatch&) {
                  ++*static_cast<std::size_t*>(ctx);
                  return true;
              },
              &count);
    return count;
}

const char* scanKernelName()
{
    return kernels().name;
}

bool useScanKernel(const char* name)
{
    ScanKernels chosen{};
    if (std::strcmp(name, "portable") == 0)
        chosen = portableKernels();
#if defined(__SSE2__)
    else if (std::strcmp(name, "sse2") == 0)
        chosen = sse2Kernels();
#endif
#if defined(VDL_HAVE_AVX2_KERNELS)
    else if (std::strcmp(name, "avx2") == 0 && (__builtin_cpu_init(), __builtin_cpu_supports("avx2")))
        chosen = avx2Kernels();
#endif
    else if (std::strcmp(name, "best") == 0)
        chosen = pickKernels();
    else
        return false;
    kernels() = chosen;
    return true;
}
