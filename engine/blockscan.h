// The scanner's rules over one block of bytes in memory: candidate positions found with a
// vectorised search; line feeds counted and the first control byte found only over the stretches
// that lead to a match, since the line and the binary flag are seen nowhere else. scanFile, the
// read-ahead readers and the scanner benchmark share it; it touches no file, no sink and no store.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class Matcher;

constexpr std::size_t kMaxSearchText = 79;   // longest search text
constexpr std::size_t kKeptMax = 96;         // longest kept text around a match

// A search text as compared. With case folded, a position matches when, for every i,
// (byte | masks[i]) == bytes[i]: letters are kept lower-case with mask 0x20, every other byte
// with mask 0 (so 0xE4 and 0xC4 never match each other).
struct ScanPattern {
    unsigned char bytes[kMaxSearchText] = {};
    unsigned char masks[kMaxSearchText] = {};
    std::size_t length = 0;
    bool fold = false;
    std::size_t rare1 = 0;   // the two rarest positions of the text, which the vector filter tests
    std::size_t rare2 = 0;
    bool wholeWords = false;   // a match counts only between bytes that are not word characters
    // The matcher that finds the matches instead of the literal kernel (patterns, several texts),
    // or null. Not owned; it outlives every scan of the search.
    const Matcher* matcher = nullptr;
    bool keepText = true;   // false: matches come without their kept text (keptLength 0)
};

// Called once per search (and by the benchmark) with the search text; `length` is cut to 79.
void makeScanPattern(const char* text, std::size_t length, bool ignoreCase, ScanPattern* out);

// Where the scan of a file stands. The caller sets pos and counted to 0 for each new block, and
// behind when line and binary stop short of its start; line (from 1) and binary carry over from
// block to block.
struct ScanCursor {
    std::size_t pos = 0;         // next start position to test in the block
    std::size_t counted = 0;     // line and binary take in the bytes looked at before this position
    std::uint64_t line = 1;      // a file may hold more than 2^32 lines
    bool binary = false;
    bool behind = false;         // line and binary stop before the block: bytes of earlier blocks wait
    // The line of the last match reported and the file offset where it begins (~0: not known).
    std::uint64_t startLine = 0;
    std::uint64_t lineStart = ~std::uint64_t(0);
};

// Where a block lies in its file, so that the text kept around a match is the file's and not the
// block's: a match's line may begin in an earlier block, and its text run on into the next. The
// few bytes beyond the block are read through `read`: up to n bytes at file offset `at` into
// `out`, answering the number read (short at the end of the file, 0 on an error). Without a
// source the block is all the data there is.
struct BlockSource {
    std::uint64_t offset = 0;   // file offset of the block's first byte
    std::size_t (*read)(void* context, std::uint64_t at, unsigned char* out, std::size_t n) = nullptr;
    void* context = nullptr;
    // The block's last line is complete: its last byte is the file's (without a source: always), or
    // it holds a long line whole.
    bool endsFile = false;
};

// One match as found in a block: its position in the block, the line and binary flag of the
// file at that point and the kept text (control bytes shown as "." in a binary file).
struct BlockMatch {
    std::size_t pos = 0;
    std::size_t length = 0;   // the match's own length (a literal's: the text's)
    std::uint64_t line = 0;
    bool binary = false;
    // The file offset where the match's line begins: after the last line feed before it, found in
    // the block or kept from a match before it on the same line; ~0 when it lies in an earlier
    // block the scan has no match in.
    std::uint64_t lineStart = ~std::uint64_t(0);
    std::size_t keptLength = 0;
    char kept[kKeptMax] = {};
};

// Called for each match in order; false stops the scan right after that match.
using MatchHandler = bool (*)(void* context, const BlockMatch& match);

enum class BlockScan {
    Tested,    // every position was tested; cursor->pos is the first the block could not test
    Stopped,   // the handler or the flag stopped it; cursor->pos follows the last match reported
    Behind,    // a match lies ahead but cursor->behind is set: nothing reported, cursor unchanged
};

// Tests every start position from cursor->pos to n - length of `block` (n bytes), or asks
// pattern.matcher for the matches from there, with the scanner's rules: binary test on each tested byte before its test, non-overlapping matches, line
// ends on the bytes looked at (every byte of a match among them). Line and binary are brought up
// to each match as it is found; the bytes after the last one are left for a later match
// (cursor->counted). The kept text starts behind the last line end before the match (16 bytes
// before it in a binary file), wherever the block begins, and reaches beyond the block's end when
// the file does (`source`). `running`, when given, is read before each match is reported; a
// cleared flag stops the scan before it. The block is only read.
BlockScan scanBlock(const ScanPattern& pattern, const unsigned char* block, std::size_t n, ScanCursor* cursor,
                    MatchHandler handler, void* context, const std::atomic<bool>* running = nullptr,
                    const BlockSource* source = nullptr);

// Takes the n bytes of `bytes` into cursor->line and cursor->binary as looked at: the bytes a block
// without a match left uncounted, read again when a later block holds a match.
void countLookedAt(const unsigned char* bytes, std::size_t n, ScanCursor* cursor);

// The benchmark's entry point: the number of matches of `pattern` in `n` bytes scanned as one
// block (no kept-text copies beyond what scanBlock makes).
std::size_t countBlockMatches(const ScanPattern& pattern, const unsigned char* block, std::size_t n);

// The name of the vector code in use ("avx2", "sse2" or "portable"), for the benchmark's output.
const char* scanKernelName();

// For tests and the benchmark, never during a search: selects the vector code by name
// ("portable", "sse2", "avx2", or "best" for the default). False when this build or processor
// has no such code; the choice is then unchanged.
bool useScanKernel(const char* name);
