#include "scanner.h"

#include "dos.h"
#include "matchstore.h"
#include "pathspec.h"
#include "searchsink.h"
#include "sharedrecords.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

unsigned char* ReadBuffer = nullptr;

namespace {

constexpr std::size_t kMaxText = 79;       // longest search text
constexpr std::size_t kKept = 96;          // longest kept text around a match
constexpr std::size_t kBinaryLead = 16;    // a binary match's text starts this far before it

// Byte classes of the scan; one table lookup per byte decides whether a position needs work.
constexpr unsigned char kControl = 1;      // below 0x20: binary test, line ends
constexpr unsigned char kBinary = 2;       // a control byte that marks a file as binary
constexpr unsigned char kFirst = 4;        // may start a match

constexpr std::array<unsigned char, 256> makeFold()
{
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<unsigned char>(i >= 'A' && i <= 'Z' ? i - 'A' + 'a' : i);
    return t;
}
constexpr std::array<unsigned char, 256> kFold = makeFold();

constexpr std::array<unsigned char, 256> makeControlClasses()
{
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 0x20; ++i)
        t[i] = kControl | ((i == 0x09 || i == 0x0A || i == 0x0C || i == 0x0D) ? 0 : kBinary);
    return t;
}
constexpr std::array<unsigned char, 256> kControlClasses = makeControlClasses();

// Fills the block from the file's current position: short only at the end of the file.
int readBlock(dos::HFILE file, unsigned char* buffer, std::size_t size, std::size_t* got)
{
    std::size_t total = 0;
    while (total < size) {
        std::size_t n = 0;
        const int rc = dos::readFile(file, buffer + total, size - total, &n);
        if (rc != 0)
            return rc;
        if (n == 0)
            break;
        total += n;
    }
    *got = total;
    return 0;
}

}  // namespace

int scanFile(SearchSink& sink, const std::string& path, std::size_t length, const dos::FindEntry& entry,
             std::size_t blockSize)
{
    dos::HFILE file = dos::kNoFile;
    if (dos::openFile(path, &file) != 0)
        return 0;
    sink.postProgress(App.MatchCount, path);

    const std::size_t L = std::min(length, kMaxText);
    const std::size_t block = std::clamp(blockSize, std::max<std::size_t>(L, 1), kReadBufferSize);
    const bool fold = Settings.IgnoreCase != 0;

    // The pattern as compared, and the byte classes of this search.
    unsigned char pattern[kMaxText];
    for (std::size_t i = 0; i < L; ++i) {
        const auto c = static_cast<unsigned char>(Settings.LastSearch[i]);
        pattern[i] = fold ? kFold[c] : c;
    }
    std::array<unsigned char, 256> classes = kControlClasses;
    if (L > 0)
        for (int c = 0; c < 256; ++c)
            if ((fold ? kFold[c] : c) == pattern[0])
                classes[c] |= kFirst;

    unsigned char* const buf = ReadBuffer;
    std::uint64_t fileOffset = 0;   // of the buffer's first byte
    std::uint32_t line = 1;
    bool binary = false;
    bool found = false;
    int code = 0;
    char kept[kKept];

    while (L > 0) {
        std::size_t n = 0;
        const int rc = readBlock(file, buf, block, &n);
        if (rc != 0) {
            code = rc;
            break;
        }
        if (n < L)
            break;

        const std::size_t last = n - L;   // last start position of this block
        std::size_t lineStart = 0;
        std::size_t p = 0;                // next position to test
        while (p <= last) {
            // Positions that neither start a match nor hold a control byte change nothing.
            // This skip is the place for a faster candidate search.
            while (p <= last && classes[buf[p]] == 0)
                ++p;
            if (p > last)
                break;
            if (!RequestRun.Running.load(std::memory_order_relaxed))
                break;

            const unsigned char cls = classes[buf[p]];
            if (!binary && (cls & kBinary))
                binary = true;
            std::size_t at = p;   // the byte whose line end counts: p, or a match's last byte
            if (cls & kFirst) {
                std::size_t i = 1;
                if (fold) {
                    while (i < L && kFold[buf[p + i]] == pattern[i])
                        ++i;
                } else {
                    while (i < L && buf[p + i] == pattern[i])
                        ++i;
                }
                if (i == L) {
                    if (!found) {
                        const int r = storeName(path);
                        if (r != 0) {
                            code = r;
                            break;
                        }
                    }
                    found = true;
                    if (binary)
                        lineStart = p >= kBinaryLead ? p - kBinaryLead : 0;
                    if (!DirRecorded) {
                        DirRecorded = 1;
                        const int r = addRecord(sink, CurDirText, kDirectoryRecord, nullptr);
                        if (r != 0) {
                            code = r;   // the match itself finds no room
                            break;
                        }
                    }
                    MatchRecord& rec = MatchTable[static_cast<std::size_t>(App.RecordCount)];
                    rec.line = line;
                    rec.binary = binary ? 1 : 0;

                    // The kept text: up to 96 bytes from the line start, moved to end with the
                    // match when the match ends beyond them, so it always shows the whole match.
                    const std::size_t c = std::min(n - lineStart, kKept);
                    const std::size_t s = std::max(lineStart, p + L - std::min(c, p + L));
                    // A match the full store cannot take is not counted: every counted match is listed.
                    if (App.RecordCount < kMaxRecords)
                        ++App.MatchCount;
                    std::size_t k = 0;
                    const unsigned char* w = buf + s;
                    if (binary) {
                        for (; k < c; ++k)
                            kept[k] = w[k] < 0x20 ? '.' : static_cast<char>(w[k]);
                    } else {
                        for (; k < c; ++k) {
                            if (w[k] == '\r' || w[k] == '\n' || w[k] == '\0')
                                break;
                            kept[k] = static_cast<char>(w[k]);
                        }
                    }
                    code = addRecord(sink, std::string_view(kept, k),
                                     static_cast<std::int64_t>(fileOffset + p), &entry);
                    at = p + L - 1;
                }
            }
            const unsigned char b = buf[at];
            if (b == '\n' || b == '\r') {
                if (!binary)
                    lineStart = at + 1;
                if (b == '\n')
                    ++line;
            }
            p = at + 1;
            if ((FirstOnly && found) || code != 0)
                break;
        }

        if (!RequestRun.Running.load(std::memory_order_relaxed) || (FirstOnly && found) || n < block ||
            code != 0)
            break;
        // The next block begins at the first position this one could not test.
        std::uint64_t position = 0;
        const int srk = dos::seekFile(file, -static_cast<std::int64_t>(n - p), &position);
        if (srk != 0) {
            code = srk;
            break;
        }
        fileOffset += p;
    }

    dos::closeFile(file);
    ++App.FileCount;
    if (found) {
        const int r = finishName();
        if (code == 0)
            code = r;
    }
    return code;
}
