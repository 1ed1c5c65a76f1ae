// The user's settings and last search request, and the process-wide values of a search request
// that are never stored in the profile. One shared copy for the whole program, without a lock:
// the main thread writes them only while no request runs, the request worker only while it runs one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The longest filespec: as long as a host path may be (PATH_MAX with its NUL), wherever it is
// typed, given or stored. A longer one is refused, never cut: cut, it could name a parent.
constexpr std::size_t kMaxFilespec = 4095;

struct SearchSettings {
    std::int16_t ListFlags = 11;    // result-line columns: 1 size, 2 date, 4 attributes, 8 found text
    std::int16_t SortOpts = 0;      // 0 unsorted, 1 path, 2 name, 3 extension, 4 date, 5 size
    std::int16_t SortOrder = 0;     // 0 ascending, 1 descending
    std::int16_t FileFirst = 0;     // files-only lines: 0 path then name, 1 name then path
    std::int32_t Recurse = 1;
    std::int32_t IgnoreCase = 1;
    std::int32_t Sound = 1;
    std::int32_t SaveSettings = 1;
    std::int32_t OnePerLine = 0;
    std::int32_t RegularExpression = 0;   // the search text is a regular expression
    std::int32_t WholeWords = 0;          // matches count only as whole words
    std::int32_t UseIndexes = 1;          // a content search asks the index of the tree it walks
    // How the windows show paths: 1 as Linux paths ("/usr/include"), else as DOS paths
    // ("C:\usr\include"). -1 is no choice made: vdlc then keeps its own default.
    std::int32_t PathStyle = -1;
    std::int16_t IncFlags = 0x37;   // attributes found entries may have (read-only, hidden, system,
                                    // directory, archived)
    char LastSearch[80] = "";       // the search text, at most 79 characters; empty: files-only mode
    char LastPath[kMaxFilespec + 1] = "";   // the filespec, at most kMaxFilespec characters
    char Editor[80] = "E.EXE";
    std::uint32_t BackgroundColor = 0xFFFFFF;   // 0x00RRGGBB
    std::int32_t BackgroundColorSet = 0;
    std::uint32_t ForegroundColor = 0;
    std::int32_t ForegroundColorSet = 0;
};

// CriteriaFlags bits (the criteria themselves are fields of AppState).
constexpr std::uint16_t CRIT_DATEAFTER = 1;
constexpr std::uint16_t CRIT_DATEBEFORE = 2;
constexpr std::uint16_t CRIT_MINSIZE = 4;
constexpr std::uint16_t CRIT_MAXSIZE = 8;

// The one settings record of the program; holds the defaults until the profile is loaded.
extern SearchSettings Settings;

// The drives to search, in order: up to 26 upper-case letters and a NUL.
extern char DriveList[27];
// The start directory, drive letter, colon, backslash and path ("C:\WORK", "C:\"); the search run
// makes it current again when it ends.
extern char StartDir[256];
extern std::int32_t EntireDrive;   // search each drive from its root, with subdirectories
extern std::int32_t FirstOnly;     // stop searching a file at its first match
// Set by the search run from the sink (tallies): after each file's first match the others are
// only counted, with the lines they are on, and told to the sink once the file is done.
extern std::int32_t TallyOnly;
// Set by the search run from the sink (namesOnly): FirstOnly holds, matches come without kept
// texts, and the status counts files.
extern std::int32_t NamesOnly;
extern std::int32_t FilesOnly;
// Texts searched for as well as LastSearch, each of at most 79 characters (the console's further
// -e and -f texts); none in the windows, where an alternation serves.
extern std::vector<std::string> MoreTexts;     // set by the search run: 1 when the search text is empty
// How the last search ended, set by the search run for the status texts written after it (the
// refill of the list): its code (0, 704, 705, or the platform's code of the drive that could not
// be read) and, for a drive's code, that drive's letter.
extern std::int32_t SearchEndCode;
extern char SearchEndDrive;
// What else the status texts after it tell of the last search: that it was stopped (Stop, Ctrl+C),
// the directory of its filespec that does not exist (with code 3, kPathNotFound), and the reading
// threads it had when fewer than it asked for could start; and whether any search has run, for a
// refill before the first search has no statistics to tell.
struct SearchEnding {
    bool ran = false;
    bool stopped = false;
    std::string missingDirectory;
    int readers = 0, readersWanted = 0;
    // The indexes: whether one was used, the files it answered (the rest were searched in full),
    // and what the status says of them (an IndexSession::Note, with the refused file and why).
    bool indexUsed = false;
    std::uint64_t indexAnswered = 0;
    int indexNote = 0;
    std::string indexFile, indexWhy;
};
extern SearchEnding SearchEnd;
