// The run-time state of vdlw's search and the two tables behind the result list.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace vdlw {

// Kinds of list entries.
constexpr std::uint16_t kDirectoryEntry = 0;
constexpr std::uint16_t kTextFileEntry = 1;
constexpr std::uint16_t kFilesOnlyEntry = 2;

// One entry per list line; a directory entry sets only kind and pathIndex. The name is the whole
// name as found on disk (Linux names are not 8.3).
struct ListEntry {
    std::string name;
    std::uint32_t pathIndex = 0;
    std::uint64_t matchCount = 0;
    std::uint16_t kind = 0;
};

constexpr std::size_t kScanBlock = 32768;

// The counts of a search are 64 bits wide, so the largest search neither wraps nor shows a
// count cut to what a 32-bit number holds.
struct WinSearchState {
    bool Running = false;
    bool FilesOnly = false;
    bool FirstOnly = false;
    bool EntireDrive = false;
    char DriveLetters[27] = {};      // lower-case letters in ascending order, zero-terminated
    std::string CurrentDirText;      // start directory as shown in field 221
    std::string SavedDirText;        // kept by the directory dialog for Cancel
    std::uint64_t FilesSearched = 0;
    std::uint64_t FoundCount = 0;
    std::uint64_t FilesWithMatches = 0;
    // Entries the walk met and could not read: files that could not be opened or read to their
    // end, directories that could not be listed, names holding "\" (no DOS path can name them),
    // and a special file or a link that leads nowhere that the filespec named.
    std::uint64_t Unreadable = 0;
    std::uint32_t EntryCount = 0;
    std::uint32_t PathCount = 0;
    std::uint32_t LongestName = 0;   // length of the longest line text listed so far
    std::uint32_t NameWidth = 13;    // the name column of text-mode lines: the widest name, at least 13
    bool HeaderAdded = false;
    std::chrono::steady_clock::time_point SearchEnded;   // when the last search ended; zero: none yet
    char* ScanBuffer = nullptr;      // kScanBlock bytes, owned by the running search
};

extern WinSearchState SearchState;

// The entries behind the list lines (room grows in steps of 64; entries at and above EntryCount
// are empty) and the directory texts, each ending in a backslash, one per directory with hits.
// Both are created by the main window when it opens and freed when it is destroyed; a search
// empties and refills them.
extern std::vector<ListEntry> ListTable;
extern std::vector<std::string> PathTable;

// Resizes a table, new room empty; false when memory runs out (the table is then unchanged).
template <typename T>
bool resizeTable(std::vector<T>& table, std::size_t size) noexcept
{
    try {
        table.resize(size);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace vdlw
