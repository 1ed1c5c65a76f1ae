// The match store: every record a search finds, the full paths of the files they belong to, and
// the map from result-list lines to records, with the store's counters (the others are in App).
//
// Only the request worker writes the store (search, sort). The main thread reads records while the
// list draws, also during a search: the tables grow without moving entries, and a list line is
// appended only after its record is complete, so drawing needs no lock.
#pragma once

#include "chunkedtable.h"
#include "matchrecord.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace dos {
struct FindEntry;
}

class SearchSink;

// Most records (and list lines) the store holds; the counters are 16-bit.
constexpr int kMaxRecords = 32767;
// Codes that end a search early: the result list takes no more lines, memory ran out.
constexpr int kOutOfOutputSpace = 704;
constexpr int kOutOfMemory = 705;

using NameText = std::unique_ptr<char[]>;

extern ChunkedTable<MatchRecord> MatchTable;
extern ChunkedTable<NameText> NameTable;   // one heap copy of a full path per file with records
extern ChunkedTable<std::int16_t> IndexTable;   // entry k: the record shown on list line k
extern std::int32_t NameCount;     // entries of NameTable in use
extern std::int32_t DirRecorded;   // the directory being searched has its directory record
extern std::int32_t ListSorted;    // the records have been sorted
// Records and files with records that a search dropped once the list was done with them (a sink
// that keeps no records); 0 otherwise. A search's totals are these plus RecordCount and NameCount.
extern std::int64_t StreamedRecords;
extern std::int64_t StreamedNames;
// Cells of the longest name (name + ext) of the records added since the last reset: the
// width the list's name column needs. The worker raises it before a record's line is appended;
// the main thread reads it while drawing, hence atomic.
extern std::atomic<std::int32_t> NameWidth;
// Digits of the largest size of the records added since the last reset: the width of the list's
// size column. Raised and read as NameWidth is.
extern std::atomic<std::int32_t> SizeWidth;

// Cuts a directory entry's name into name and extension: the extension begins at the last ".",
// unless that is the first character (".profile" is a name without an extension). Nothing else
// in the name is taken as a drive, directory or wildcard: a name is never a path.
void splitEntryName(std::string_view entry, std::string* name, std::string* ext);

// Called once when the main window is created: each table gets room for one entry and every
// counter is 0. 0, or 705 when the room cannot be had.
int createStore();

// Frees the paths and ends the store; called when the main window is destroyed. The tables keep
// their chunks until the program ends.
void freeStore();

// Empties the store at the start of a search: frees the paths of NameTable, sets FileCount,
// MatchCount, RecordCount, NameCount, ListCount, ListSorted and the streamed counts to 0, and gives
// each table room for 65 entries. SearchTime is not touched. 0, or 705 when the room cannot be had.
int resetStore();

// Stores a heap copy of a file's full path at NameTable[NameCount]; called before the file's first
// addRecord. 0, or 705 (running flag cleared) when the copy cannot be had.
int storeName(std::string_view path);

// Called after a file with records is done: NameCount + 1, growing NameTable to NameCount + 65
// when NameCount reaches a multiple of 64. 0, or 705 (running flag cleared).
int finishName();

// Adds record RecordCount: `text` (the whole text is kept), `value`, and, when `entry` is given,
// its whole name (splitEntryName), size, date and attributes, raising NameWidth; `path` is NameTable[NameCount]. For a match
// record the caller has set `line`, `lineStart` and `binary` of MatchTable[RecordCount] first. Decides whether
// the record gets a list line of its own and, unless files-only mode sorts later, appends the item
// through `sink`. Returns 0; 704 when the list refused the line (the record is added and counted
// all the same) or when the store is full (32,767 records; nothing added); 705 when a table
// cannot grow. On 704 and 705 the running flag (RequestRun.Running) is cleared. When the sink
// keeps no records, every item is appended at once and the store then holds the new record alone
// (as record 0), so the bound never applies.
int addRecord(SearchSink& sink, std::string_view text, std::int64_t value, const dos::FindEntry* entry);

// Whether record n (complete in MatchTable) shares the list line of record n - 1: with
// OnePerLine on and not in files-only mode, consecutive match records of one file on one of its
// lines share a line; a directory record and the first match of every file have their own. The
// rule of addRecord, and of every refill of the list.
bool sharesListLine(int n);
