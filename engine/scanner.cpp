#include "scanner.h"

#include "blockscan.h"
#include "dos.h"
#include "filescan.h"
#include "indexquery.h"
#include "matcher.h"
#include "matchstore.h"
#include "pathspec.h"
#include "searchsink.h"
#include "sharedrecords.h"
#include "textdecode.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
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
    return finishDirectCommit(commit, code);
}

}  // namespace

void makeSearchPattern(std::size_t length, ScanPattern* out)
{
    makeScanPattern(Settings.LastSearch, std::min(length, kMaxSearchText), Settings.IgnoreCase != 0, out);
    out->wholeWords = Settings.WholeWords != 0;
    out->matcher = ActiveMatcher;
    out->keepText = TallyOnly == 0 && NamesOnly == 0;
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

// The file a kept text reaches into, beyond its block: its text begins at `start` (after a mark).
struct AroundFile {
    dos::HFILE file;
    std::uint64_t start;
};

std::size_t readAround(void* context, std::uint64_t at, unsigned char* out, std::size_t n)
{
    const auto& around = *static_cast<const AroundFile*>(context);
    std::size_t got = 0;
    if (dos::readAt(around.file, around.start + at, out, n, &got) != 0)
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

// The decoded text of a file in a form other than raw bytes: the block being scanned, followed by
// as much as the kept text of a match near its end may reach, and the checkpoints that map it
// back to the file. Owned by the scan's state, so a paused scan resumes on any buffer and thread.
namespace {

// The buffers of the last decoded file a thread finished, for its next one: a decoded file needs
// a few hundred kilobytes, which fresh from the heap are fresh pages, and a tree of UTF-16 files
// spent more time faulting them in than decoding.
struct DecodeBuffers {
    std::vector<unsigned char> raw, text;
    std::vector<DecodeCheckpoint> checkpoints;
};
thread_local DecodeBuffers tSpare;
constexpr std::size_t kKeepDecoded = std::size_t(1) << 20;

}  // namespace

struct DecodedText {
    DecodedText(TextForm form, std::uint64_t mark, std::size_t blockSize) : decoder(form, FileEncoding), next(mark)
    {
        raw.swap(tSpare.raw);
        text.swap(tSpare.text);
        checkpoints.swap(tSpare.checkpoints);
        checkpoints.clear();
        if (raw.size() != std::max<std::size_t>(blockSize, 4))
            raw.resize(std::max<std::size_t>(blockSize, 4));
    }
    ~DecodedText()
    {
        // The text a long line needed is not kept.
        if (tSpare.text.empty() && text.capacity() <= kKeepDecoded) {
            tSpare.raw.swap(raw);
            tSpare.text.swap(text);
            tSpare.checkpoints.swap(checkpoints);
        }
    }
    DecodedText(const DecodedText&) = delete;
    DecodedText& operator=(const DecodedText&) = delete;
    TextDecoder decoder;
    std::vector<unsigned char> raw;       // the file's bytes as read, one read at a time
    std::vector<unsigned char> text;      // the decoded bytes: [0, length)
    std::size_t length = 0;
    std::vector<DecodeCheckpoint> checkpoints;   // in text; the first at 0
    std::uint64_t base = 0;               // position of text[0] in the whole decoded text
    std::uint64_t next;                   // file offset of the first byte not yet decoded
    bool ended = false;                   // the file's last byte is decoded
    bool inBlock = false;                 // a block is being scanned: a pause resumes in it
    std::size_t scanned = 0;              // the block: text[0, scanned)
    // The file's first bytes after the mark, already read when the mark was seen, for the first
    // decode (`last`: they end the file), so that no file is read twice.
    const unsigned char* first = nullptr;
    std::size_t firstLength = 0;
    bool firstIsLast = false;
};

namespace {

// Decodes on until the text holds a block from `from` on and what its kept texts may reach, or
// the file ends.
int fillDecoded(dos::HFILE file, std::size_t from, std::size_t blockSize, DecodedText& d)
{
    const std::size_t want = from + blockSize + kKeptMax;
    while (!d.ended && d.length < want) {
        std::size_t got = 0;
        const unsigned char* in = d.raw.data();
        bool last;
        if (d.first) {
            in = d.first;
            got = d.firstLength;
            last = d.firstIsLast;
            d.first = nullptr;
        } else {
            if (const int rc = readBlock(file, d.next, d.raw.data(), d.raw.size(), &got); rc != 0)
                return rc;
            last = got < d.raw.size();
        }
        if (d.text.size() < d.length + 3 * got + 4)
            d.text.resize(std::max(2 * d.text.size(), d.length + 3 * got + 4));
        std::size_t consumed = 0;
        d.length += d.decoder.decode(in, got, d.next, last, d.text.data() + d.length, d.length,
                                     &d.checkpoints, &consumed);
        d.next += consumed;   // a character cut by the read is read again whole
        d.ended = last;
    }
    d.scanned = d.ended ? d.length : d.length - kKeptMax;
    return 0;
}

// Kept texts read beyond the block from the decoded text that follows it.
std::size_t readDecoded(void* context, std::uint64_t at, unsigned char* out, std::size_t n)
{
    const auto& d = *static_cast<const DecodedText*>(context);
    if (at < d.base || at - d.base >= d.length)
        return 0;
    const std::size_t from = static_cast<std::size_t>(at - d.base);
    const std::size_t got = std::min(n, d.length - from);
    std::memcpy(out, d.text.data() + from, got);
    return got;
}

struct MappedHandler {
    MatchHandler handler;
    void* context;
    const DecodedText* text;
    MappedPosition last;
};

// Hands a match on with its position replaced by its file offset.
bool mapMatch(void* context, const BlockMatch& match)
{
    auto& h = *static_cast<MappedHandler*>(context);
    const DecodedText& d = *h.text;
    BlockMatch mapped = match;
    std::uint64_t end = 0;
    const std::uint64_t start =
        d.decoder.fileSpanOf(d.text.data(), d.base, d.checkpoints, match.pos, match.length, &h.last, &end);
    mapped.pos = static_cast<std::size_t>(start);
    mapped.length = static_cast<std::size_t>(end - start);
    // Where the line begins is known in the decoded text only: whoever needs it reads it back.
    mapped.lineStart = ~std::uint64_t(0);
    return h.handler(h.context, mapped);
}

// The block loop of a decoded file: as for raw bytes, except that consecutive blocks overlap in
// memory, and every block is counted to its end, so no earlier text is ever read again.
int scanDecoded(dos::HFILE file, std::size_t blockSize, const ScanPattern& pattern, FileScanState* state,
                MatchHandler handler, void* context, const std::atomic<bool>* running)
{
    DecodedText& d = *state->decoded;
    MappedHandler mapped{handler, context, &d, {}};
    const bool linewise = pattern.matcher && pattern.matcher->linewise();
    ScanCursor& cursor = state->cursor;
    for (;;) {
        if (!d.inBlock) {
            if (const int rc = fillDecoded(file, cursor.pos, blockSize, d); rc != 0)
                return rc;
            d.inBlock = true;
        }
        bool whole = d.ended;
        if (linewise && !d.ended &&
            !std::memchr(d.text.data() + cursor.pos, '\n', d.scanned - cursor.pos)) {
            // A line longer than the block: decoded on to its end, as the raw scan reads it whole.
            while (!d.ended && d.length < kLongLineMax) {
                const std::size_t before = d.length;
                if (const int rc = fillDecoded(file, d.length, blockSize, d); rc != 0)
                    return rc;
                if (std::memchr(d.text.data() + before, '\n', d.length - before))
                    break;
            }
            const auto* lf = static_cast<const unsigned char*>(
                std::memchr(d.text.data() + cursor.pos, '\n', d.length - cursor.pos));
            d.scanned = lf ? static_cast<std::size_t>(lf - d.text.data()) + 1 : d.length;
            whole = true;
        }
        if (d.scanned < shortestBlock(pattern)) {
            state->decoded.reset();
            return kScanEnded;
        }
        const BlockSource source{d.base, readDecoded, &d, whole};
        if (scanBlock(pattern, d.text.data(), d.scanned, &cursor, mapMatch, &mapped, running, &source) ==
            BlockScan::Stopped)
            return kScanStopped;
        const bool stopped = running && !running->load(std::memory_order_relaxed);
        if (d.ended && !stopped) {
            state->decoded.reset();   // done: its buffers go back to this thread
            return kScanEnded;
        }
        if (d.ended)
            return kScanStopped;
        const std::size_t q = cursor.pos;
        if (q > cursor.counted)
            countLookedAt(d.text.data() + cursor.counted, q - cursor.counted, &cursor);
        // The next block keeps what a kept text may reach back to, from a character's start.
        const std::size_t keep = q > kKeptMax ? q - kKeptMax : 0;
        const auto from = std::upper_bound(d.checkpoints.begin(), d.checkpoints.end(), keep,
                                           [](std::size_t pos, const DecodeCheckpoint& c) { return pos < c.decoded; }) -
                          1;
        const std::size_t cut = from->decoded;
        d.checkpoints.erase(d.checkpoints.begin(), from);
        for (DecodeCheckpoint& c : d.checkpoints)
            c.decoded -= cut;
        std::memmove(d.text.data(), d.text.data() + cut, d.length - cut);
        d.length -= cut;
        d.base += cut;
        cursor.pos = cursor.counted = q - cut;
        d.inBlock = false;
        if (stopped)
            return kScanStopped;
    }
}

}  // namespace

int scanOpenFile(dos::HFILE file, unsigned char* buffer, std::size_t blockSize, const ScanPattern& pattern,
                 FileScanState* state, MatchHandler handler, void* context, const std::atomic<bool>* running)
{
    if (state->decoded)
        return scanDecoded(file, blockSize, pattern, state, handler, context, running);
    AroundFile around{file, state->textStart};
    BlockSource source{0, readAround, &around};
    const bool linewise = pattern.matcher && pattern.matcher->linewise();
    const std::size_t shortest = shortestBlock(pattern);
    std::vector<unsigned char> longLine;
    for (;;) {
        source.offset = state->blockOffset - state->textStart;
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
        if (!state->formKnown) {
            // The first bytes say how the file is read.
            state->formKnown = true;
            unsigned char head[4];
            std::size_t got = std::min<std::size_t>(n, sizeof head);
            if (got == sizeof head || n < blockSize)
                std::memcpy(head, buffer, got);
            else if (const int hrc = dos::readAt(file, 0, head, sizeof head, &got); hrc != 0)
                return hrc;
            std::size_t mark = 0;
            const TextForm form = textFormOf(FileEncoding, head, got, &mark);
            if (form == TextForm::Utf8Mark) {
                state->textStart = state->blockOffset = state->countedTo = mark;
                source.offset = 0;
                around.start = mark;
                continue;
            }
            if (form != TextForm::Raw) {
                state->decoded = std::make_shared<DecodedText>(form, mark, blockSize);
                if (n >= mark && blockSize >= sizeof head) {
                    state->decoded->first = buffer + mark;
                    state->decoded->firstLength = n - mark;
                    state->decoded->firstIsLast = n < blockSize;
                }
                return scanDecoded(file, blockSize, pattern, state, handler, context, running);
            }
        }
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

int finishDirectCommit(const DirectCommit& commit, int code)
{
    ++App.FileCount;
    if (!commit.found)
        return code;
    // A stopped search tells no file's tally: the readers counted on where the walk had stopped.
    const MatchTally& tally = commit.tally;
    if (tally.matches != 0 && RequestRun.Running.load(std::memory_order_relaxed)) {
        App.MatchCount += static_cast<std::uint32_t>(tally.matches);
        commit.sink->moreMatches(tally.matches, tally.lines);
    }
    const int r = finishName();
    return code != 0 ? code : r;
}

bool commitDirect(void* context, const BlockMatch& match)
{
    auto& c = *static_cast<DirectCommit*>(context);
    if (c.skip > 0) {
        --c.skip;
        c.tally.lastLine = match.line;
        return true;
    }
    if (TallyOnly && c.found) {
        c.tally.count(match.line);
        return true;
    }
    c.tally.lastLine = match.line;
    const std::uint64_t offset = c.state->blockOffset + match.pos;
    if (c.state->textStart != 0) {   // after a UTF-8 mark: rare enough for a copy
        BlockMatch inFile = match;
        inFile.lineStart = c.state->fileLineStart(match);
        c.code = commitMatch(*c.sink, c.path, *c.entry, offset, inFile, &c.found);
    } else {
        c.code = commitMatch(*c.sink, c.path, *c.entry, offset, match, &c.found);
    }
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

bool indexRulesOutListed(const std::string& host, const dos::FindEntry& entry, int directory)
{
    // What openListedFile refuses unopened is reported as it would be; a link is opened through
    // /proc, where one is, and its answer is the open's own.
    return !(entry.attr & (dos::kAttrDirectory | dos::kAttrSystem)) && !entry.link
           && vindex::indexRulesOut(directory >= 0 ? directory : AT_FDCWD,
                                    directory >= 0 ? entry.name.c_str() : host.c_str());
}

int scanListedFile(SearchSink& sink, const std::string& path, const std::string& host, std::size_t length,
                   dos::FindEntry& entry, int directory)
{
    if (indexRulesOutListed(host, entry, directory)) {
        sink.postProgress(App.MatchCount, path);
        ++App.FileCount;
        return 0;
    }
    dos::HFILE file = dos::kNoFile;
    std::uint64_t size = 0;
    if (const int rc = dos::openListedFile(host, &entry, &file, &size, directory); rc != 0) {
        reportUnopened(sink, path, entry, rc);
        return 0;
    }
    return scanOpened(sink, file, path, length, entry, kReadBufferSize, size);
}
