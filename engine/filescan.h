// What scanFile and the read-ahead share: the block loop over an open file and the commit of one
// match into the store. Internal to the engine.
#pragma once

#include "blockscan.h"
#include "dos.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

class SearchSink;
struct DecodedText;

// Where the scan of an open file stands between blocks, or inside a block after a pause.
struct FileScanState {
    std::uint64_t blockOffset = 0;   // file offset of the block the cursor is in
    ScanCursor cursor;
    // While cursor.behind: the file offset up to which cursor.line and cursor.binary hold. The
    // blocks since held no match, so the bytes from here to the block are read again only when
    // one does.
    std::uint64_t countedTo = 0;
    bool matched = false;   // a match was reported: every block is counted to its end from then on
    // The file's size when it was opened, when known: its last block is read by one read that
    // asks one byte beyond it, which finds the end of a file of that size without a second read.
    // A file of another size (a pseudo file lists 0) is read to its end all the same.
    std::uint64_t fileSize = kUnknownSize;
    static constexpr std::uint64_t kUnknownSize = ~std::uint64_t(0);
    // Set once the file's first bytes have chosen how it is read (FileEncoding). A file read as
    // raw bytes after a UTF-8 mark begins at textStart; a decoded file is scanned in decoded's
    // blocks, and blockOffset stays 0 so that blockOffset + a match's pos is its file offset.
    bool formKnown = false;
    std::uint64_t textStart = 0;
    std::shared_ptr<DecodedText> decoded;

    // The file offset where a match's line begins: the block scan counts it in the text it
    // scans, which begins at textStart.
    std::uint64_t fileLineStart(const BlockMatch& match) const
    {
        return match.lineStart == ~std::uint64_t(0) ? match.lineStart : match.lineStart + textStart;
    }
};

// scanOpenFile's answers besides the platform's code of a failed read or seek (above 0).
constexpr int kScanEnded = 0;     // the end of the file was reached
constexpr int kScanStopped = -1;  // the handler or the running flag stopped it; state can resume

// Reads blocks of `blockSize` bytes into `buffer` from state->blockOffset (after a pause: the
// paused block again; the file's position is never used) and scans them, overlapping each next
// block at the first position the last one could not test. Before the first match after blocks
// without one, the bytes those blocks looked at are read again (into `buffer`, from where the
// count stopped) and counted. Stops when the handler answers false or `running` is cleared.
int scanOpenFile(dos::HFILE file, unsigned char* buffer, std::size_t blockSize, const ScanPattern& pattern,
                 FileScanState* state, MatchHandler handler, void* context, const std::atomic<bool>* running);

// Adds a match of the file `path` (entry `entry`) to the store as the scan finds it: the path's
// heap copy before the file's first match (*found then set), the directory record of CurDirText
// before the directory's first, then the match record. Returns 0 or the store's code.
int commitMatch(SearchSink& sink, std::string_view path, const dos::FindEntry& entry, std::uint64_t offset,
                const BlockMatch& match, bool* found);

// The matches of a file after its first, counted rather than stored when TallyOnly is set.
struct MatchTally {
    std::uint64_t matches = 0;
    std::uint64_t lines = 0;      // lines with matches other than the first match's
    std::uint64_t lastLine = 0;   // the line of the last match counted or committed
    void count(std::uint64_t line)
    {
        ++matches;
        if (line != lastLine)
            ++lines;
        lastLine = line;
    }
};

// Direct commit while scanning, on the request worker: the handler of scanFile and of a read-ahead
// file the request worker finishes itself.
struct DirectCommit {
    SearchSink* sink;
    std::string_view path;
    const dos::FindEntry* entry;
    const FileScanState* state;
    bool found = false;
    int code = 0;
    MatchTally tally{};
    std::uint64_t skip = 0;   // the first matches, committed before: passed over
};
bool commitDirect(void* context, const BlockMatch& match);

// The end of a file committed directly: counts it searched and, when it matched, adds its tallied
// matches (unless the search was stopped) and ends its name; answers the file's code, else the
// name's.
int finishDirectCommit(const DirectCommit& commit, int code);

// Whether the index of the walk proves the listed file (a regular file by its own name, as
// scanListedFile would open it) to hold no match: it is then counted as searched, never opened.
bool indexRulesOutListed(const std::string& host, const dos::FindEntry& entry, int directory);

// Scans the file `path`, the entry `entry` of a listing of the open directory `directory`, opened
// by its name there (`host` names it); otherwise as scanFile. A pending entry is completed from
// the opened file.
int scanListedFile(SearchSink& sink, const std::string& path, const std::string& host, std::size_t length,
                   dos::FindEntry& entry, int directory);

// Tells the sink that the file `path` could not be opened (`code`): special files, which are
// never opened, are passed over without a word.
void reportUnopened(SearchSink& sink, std::string_view path, const dos::FindEntry& entry, int code);

// The pattern of the running search: the first `length` bytes of LastSearch, folded when
// IgnoreCase is on.
void makeSearchPattern(std::size_t length, ScanPattern* out);
