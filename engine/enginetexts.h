// The engine's texts, by their ids in the program's string and message tables.
#pragma once

constexpr int IDS_FILESFOUND = 604;      // "%d files found. "
constexpr int IDS_FILESSEARCHED = 605;   // "%d files searched. "
constexpr int IDS_MATCHESFOUND = 606;    // "%d matches found in %d files."
constexpr int IDS_NOMATCHES = 607;       // "No matches found."
constexpr int MSG_OUTOFSPACE = 704;      // "Search terminated: out of output space. "
constexpr int MSG_OUTOFMEMORY = 705;     // "Search terminated: out of memory. "
constexpr int MSG_NOTREADY = 706;        // "Drive not ready."
constexpr int MSG_TEXTTOOLONG = 707;     // "Search text too long (at most 79 characters)." (ours)
constexpr int MSG_SPECTOOLONG = 716;     // "Filespec too long (at most 4095 characters)." (ours)
constexpr int MSG_BADPATTERN = 719;      // "Invalid pattern: %s" (ours)
constexpr int IDS_BYPATTERN = 720;       // " By pattern." (ours)
constexpr int MSG_NODIRECTORY = 730;     // "Directory not found: %s" (ours)
constexpr int MSG_STOPPED = 731;         // "Search stopped. " (ours)
constexpr int MSG_FEWERTHREADS = 732;    // "Only %d of %d search threads could start." (ours)
constexpr int MSG_EXCLUDED = 760;        // "%d entries left out." (ours)
constexpr int MSG_EXCLUDED1 = 761;       // "1 entry left out." (ours)
constexpr int MSG_INDEXREFUSED = 790;    // "Index %s not used (%s)." (ours)
constexpr int MSG_INDEXSHORT = 791;      // "No index for a text shorter than 3 bytes." (ours)
constexpr int MSG_INDEXNOATOMS = 792;    // "No index for a pattern without a literal part." (ours)
constexpr int IDS_INDEXCOUNTS = 793;     // "%d files answered by the index, %d searched in full." (ours)
constexpr int MSG_INDEXCODEPAGE = 802;   // "No index for a search through a code page." (ours)
constexpr int IDS_FILESMATCHED = 803;    // "Matches found in %d files." (ours)
// Why a settings file could not be used or written, one text per dos::StoreFault after None, in
// its order: vdl2's boxes and vdlc's warnings say it alike.
constexpr int IDS_STOREFAULTFIRST = 922;
constexpr int IDS_DRIVEOPENERROR = 960;  // "Drive open error: %d"

// The text of a string-table or message-table id above; "" for an unknown id.
const char* engineText(int id);

// The main window's title while a search runs.
extern const char* const kSearchingTitle;
