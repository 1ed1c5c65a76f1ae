// The file text scanner: finds every occurrence of the search text in one file and stores the
// matches in the match store.
#pragma once

#include <cstddef>
#include <string>

namespace dos {
struct FindEntry;
}

class SearchSink;

// Size of the read buffer and of every read.
constexpr std::size_t kReadBufferSize = 65535;

// The read buffer of the running search (allocated by the search run for the whole search, at
// least kReadBufferSize bytes); null outside a search.
extern unsigned char* ReadBuffer;

// Searches the file `path` (the entry `entry` of the walk) for the first `length` bytes of
// Settings.LastSearch (upper-cased already when IgnoreCase is on), reading blocks of `blockSize`
// bytes (at most kReadBufferSize) into ReadBuffer. Adds the directory record of CurDirText before
// the first match of a directory, and a match record per match; counts FileCount, MatchCount and
// NameCount; posts a progress notice per file it opens. A file that cannot be opened is passed
// over (0, not counted). Returns 0, 704 or 705 from the store, or the platform's code of a failed
// read (the file is counted).
int scanFile(SearchSink& sink, const std::string& path, std::size_t length, const dos::FindEntry& entry,
             std::size_t blockSize = kReadBufferSize);
