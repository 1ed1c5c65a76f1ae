#include "scanner.h"

#include "blockscan.h"
#include "dos.h"
#include "filescan.h"
#include "matcher.h"
#include "matchstore.h"
#include "pathspec.h"
#include "searchsink.h"
#include "sharedrecords.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

unsigned char* ReadBuffer = nullptr;

namespace {

// Fills the block from `offset`: short only at the end of the file; a failed read fails the
// block. Reads name their offset, so the scan never moves the file's position.
int readBlock(dos::HFILE file, std::uint64_t offset, unsigned char* buffer, std::size_t size, std::size_t* got)
{
    return dos::readAt(file, offset, buffer, size, got);
}

int scanOpened(SearchSink& sink, dos::HFILE file, const std::string& path, std::size_t length,
               const dos::FindEntry& entry, std::size_t blockSize,
               std::uint64_t fileSize = FileScanState::kUnknownSize)
{
    sink.postProgress(App.MatchCount, path);
    ScanPattern pattern;
    makeSearchPattern(length, &pattern);
    // Whole words look one byte beyond a literal, so its blocks are one byte longer at least.
    const std::size_t least = pattern.matcher ? 1 : pattern.length + (pattern.wholeWords ? 1 : 0);
    const std::size_t block = std::clamp(blockSize, std::max<std::size_t>(least, 1), kReadBufferSize);

    FileScanState state;
    state.fileSize = fileSize;
    DirectCommit commit{&sink, path, &entry, &state};
    int code = 0;
    if (pattern.length > 0 || pattern.matcher) {
        const int rc = scanOpenFile(file, ReadBuffer, block, pattern, &state, commitDirect, &commit, &RequestRun.Running);
        code = commit.code != 0 ? commit.code : rc > 0 ? rc : 0;
    }
    dos::closeFile(file);
    ++App.FileCount;
    if (commit.found) {
        commitTally(sink, commit.tally);
        const int r = finishName();
        if (code == 0)
            code = r;
    }
    return code;
}

}  // namespace

void makeSearchPattern(std::size_t length, ScanPattern* out)
{
    makeScanPattern(Settings.LastSearch, std::min(length, kMaxSearchText), Settings.IgnoreCase != 0, out);
    out->wholeWords = Settings.WholeWords != 0;
    out->matcher = ActiveMatcher;
    out->keepText = TallyOnly == 0;
}

namespace {

// Brings line and binary from state->countedTo up to the block (n bytes, just read) before its
// first match is reported: the bytes the blocks without a match looked at are exactly
// [countedTo, blockOffset). Reads them again a block at a time, then the block itself. A cleared
// flag stops it between reads with the state resumable.
int catchUp(dos::HFILE file, unsigned char* buffer, std::size_t blockSize, std::size_t* n, FileScanState* state,
            const std::atomic<bool>* running)
{
    while (state->countedTo < state->blockOffset) {
        if (running && !running->load(std::memory_order_relaxed))
            return kScanStopped;
        const std::size_t piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(state->blockOffset - state->countedTo, blockSize));
        std::size_t got = 0;
        if (const int rc = readBlock(file, state->countedTo, buffer, piece, &got); rc != 0)
            return rc;
        countLookedAt(buffer, got, &state->cursor);
        state->countedTo += got;
        if (got < piece)
            break;   // the file was cut short meanwhile: what follows is read from where it now ends
    }
    state->countedTo = state->blockOffset;
    state->cursor.behind = false;
    state->cursor.counted = 0;
    return readBlock(file, state->blockOffset, buffer, *n, n);
}

// The bytes around a block that a kept text reaches into.
std::size_t readAround(void* context, std::uint64_t at, unsigned char* out, std::size_t n)
{
    std::size_t got = 0;
    if (dos::readAt(*static_cast<dos::HFILE*>(context), at, out, n, &got) != 0)
        return 0;
    return got;
}

// The longest line a pattern search holds in memory whole: a longer one is searched in parts of
// this size, each as if a line (matches across a cut are not found), as when memory runs out.
constexpr std::size_t kLongLineMax = std::size_t(1) << 30;

// A line longer than the block, for a matcher whose matches stay inside lines: the block's n bytes
// and what follows up to and with the next line feed are read into `line`, a block at a time; at
// the end of the file *ends is set. The flag is read between reads.
int readLongLine(dos::HFILE file, const unsigned char* block, std::size_t n, std::size_t blockSize,
                 std::uint64_t offset, const std::atomic<bool>* running, std::vector<unsigned char>* line, bool* ends)
{
    std::size_t have = 0;
    try {
        line->assign(block, block + n);
        for (;;) {
            if (running && !running->load(std::memory_order_relaxed))
                return kScanStopped;
            have = line->size();
            if (have + blockSize > kLongLineMax)
                return 0;
            line->resize(have + blockSize);
            std::size_t got = 0;
            if (const int rc = readBlock(file, offset + have, line->data() + have, blockSize, &got); rc != 0)
                return rc;
            line->resize(have + got);
            if (const void* lf = std::memchr(line->data() + have, '\n', got)) {
                line->resize(static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - line->data()) + 1);
                return 0;
            }
            if (got < blockSize) {
                *ends = true;
                return 0;
            }
        }
    } catch (const std::bad_alloc&) {
        line->resize(std::min(have, line->size()));
        return line->empty() ? dos::kNoMemory : 0;
    }
}

std::size_t shortestBlock(const ScanPattern& pattern)
{
    return pattern.matcher ? pattern.matcher->shortest() : pattern.length;
}

}  // namespace

int scanOpenFile(dos::HFILE file, unsigned char* buffer, std::size_t blockSize, const ScanPattern& pattern,
                 FileScanState* state, MatchHandler handler, void* context, const std::atomic<bool>* running)
{
    BlockSource source{0, readAround, &file};
    const bool linewise = pattern.matcher && pattern.matcher->linewise();
    const std::size_t shortest = shortestBlock(pattern);
    std::vector<unsigned char> longLine;
    for (;;) {
        source.offset = state->blockOffset;
        std::size_t n = 0;
        const std::uint64_t left = state->fileSize > state->blockOffset ? state->fileSize - state->blockOffset : 0;
        int rc;
        if (state->fileSize != FileScanState::kUnknownSize && left < blockSize) {
            // One read that asks a byte beyond the listed size ends where the file ends, as
            // listed; a file that does not (a pseudo file lists 0, a file grows or shrinks) is
            // read on to the end of the block, and from then on as if its size were not known.
            rc = dos::readOnceAt(file, state->blockOffset, buffer, static_cast<std::size_t>(left) + 1, &n);
            if (rc == 0 && n != left) {
                state->fileSize = FileScanState::kUnknownSize;
                std::size_t more = 0;
                rc = readBlock(file, state->blockOffset + n, buffer + n, blockSize - n, &more);
                n += more;
            }
        } else {
            rc = readBlock(file, state->blockOffset, buffer, blockSize, &n);
        }
        if (rc != 0)
            return rc;
        if (n < shortest)
            return kScanEnded;
        bool ends = n < blockSize;
        bool whole = ends;   // the block's last line is complete
        const unsigned char* data = buffer;
        if (linewise && !ends && !std::memchr(buffer, '\n', n)) {
            if (const int lrc = readLongLine(file, buffer, n, blockSize, state->blockOffset, running, &longLine, &ends);
                lrc != 0)
                return lrc;
            data = longLine.data();
            n = longLine.size();
            whole = true;
        }
        source.endsFile = whole;
        BlockScan r = scanBlock(pattern, data, n, &state->cursor, handler, context, running, &source);
        if (r == BlockScan::Behind) {
            std::size_t reread = data == buffer ? n : std::min(n, blockSize);
            if (const int crc = catchUp(file, buffer, blockSize, &reread, state, running); crc != 0)
                return crc;   // stopped between reads: the state resumes with this block
            if (data == buffer)
                n = reread;
            if (n < shortest)
                return kScanEnded;
            r = scanBlock(pattern, data, n, &state->cursor, handler, context, running, &source);
        }
        if (r == BlockScan::Stopped)
            return kScanStopped;   // the state resumes inside this block, read again
        const bool stopped = running && !running->load(std::memory_order_relaxed);
        if (ends)
            return stopped ? kScanStopped : kScanEnded;
        // The next block begins at the first position this one could not test.
        const std::size_t q = state->cursor.pos;
        // A file that has had a match often has more: the rest of each block is counted while it
        // is in memory, rather than read again at the next match.
        if (!state->cursor.behind && (state->matched || state->cursor.counted > 0)) {
            state->matched = true;
            if (q > state->cursor.counted)
                countLookedAt(data + state->cursor.counted, q - state->cursor.counted, &state->cursor);
            state->cursor.counted = q;
        }
        if (!state->cursor.behind)
            state->countedTo = state->blockOffset + state->cursor.counted;
        state->blockOffset += q;
        state->cursor.pos = 0;
        state->cursor.counted = 0;
        state->cursor.behind = state->countedTo < state->blockOffset;
        if (longLine.capacity() > 4 * blockSize)
            std::vector<unsigned char>().swap(longLine);
        // Stopped here, the state resumes with the next block.
        if (stopped)
            return kScanStopped;
    }
}

int commitMatch(SearchSink& sink, std::string_view path, const dos::FindEntry& entry, std::uint64_t offset,
                const BlockMatch& match, bool* found)
{
    if (!*found) {
        if (const int r = storeName(path); r != 0)
            return r;
    }
    *found = true;
    if (!DirRecorded) {
        DirRecorded = 1;
        if (const int r = addRecord(sink, CurDirText, kDirectoryRecord, nullptr); r != 0)
            return r;   // the match itself finds no room
    }
    MatchRecord& rec = MatchTable[static_cast<std::size_t>(App.RecordCount)];
    rec.line = match.line;
    rec.lineStart = match.lineStart;
    rec.binary = match.binary ? 1 : 0;
    rec.length = static_cast<std::uint32_t>(match.length);
    // A match the full store cannot take is not counted: every counted match is listed.
    if (App.RecordCount < kMaxRecords)
        ++App.MatchCount;
    return addRecord(sink, std::string_view(match.kept, match.keptLength), static_cast<std::int64_t>(offset), &entry);
}

void commitTally(SearchSink& sink, const MatchTally& tally)
{
    // A stopped search tells no file's tally: the readers counted on where the walk had stopped.
    if (tally.matches == 0 || !RequestRun.Running.load(std::memory_order_relaxed))
        return;
    App.MatchCount += static_cast<std::uint32_t>(tally.matches);
    sink.moreMatches(tally.matches, tally.lines);
}

bool commitDirect(void* context, const BlockMatch& match)
{
    auto& c = *static_cast<DirectCommit*>(context);
    if (TallyOnly && c.found) {
        c.tally.count(match.line);
        return true;
    }
    c.tally.lastLine = match.line;
    c.code = commitMatch(*c.sink, c.path, *c.entry, c.state->blockOffset + match.pos, match, &c.found);
    return c.code == 0 && !(FirstOnly && c.found);
}

void reportUnopened(SearchSink& sink, std::string_view path, const dos::FindEntry& entry, int code)
{
    if (!(entry.attr & dos::kAttrSystem))
        sink.entryUnreadable(path, false, code);
}

int scanFile(SearchSink& sink, const std::string& path, std::size_t length, const dos::FindEntry& entry,
             std::size_t blockSize)
{
    dos::HFILE file = dos::kNoFile;
    if (const int rc = dos::openFile(path, &file); rc != 0) {
        reportUnopened(sink, path, entry, rc);
        return 0;
    }
    return scanOpened(sink, file, path, length, entry, blockSize);
}

int scanListedFile(SearchSink& sink, const std::string& path, const std::string& host, std::size_t length,
                   dos::FindEntry& entry, int directory)
{
    dos::HFILE file = dos::kNoFile;
    std::uint64_t size = 0;
    if (const int rc = dos::openListedFile(host, &entry, &file, &size, directory); rc != 0) {
        reportUnopened(sink, path, entry, rc);
        return 0;
    }
    return scanOpened(sink, file, path, length, entry, kReadBufferSize, size);
}
