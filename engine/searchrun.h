// One search from the request to its final statistics.
#pragma once

#include "matcher.h"

#include <cstdint>
#include <string>

class SearchSink;

// What a search for `text` (the typed search text) looks for: it and MoreTexts, with the switches
// RegularExpression, IgnoreCase and WholeWords of Settings.
MatchRequest searchRequest(const std::string& text);

// "%d files answered by the index, %d searched in full." with the counts put in (Info, vdlc
// --verbose).
std::string formatIndexCounts(std::uint64_t answered, std::uint64_t full);

// The message of a refused pattern: message 719 with RE2's reason.
std::string patternErrorText(const std::string& error);

// Run by the request worker for UM_SEARCH, with RequestRun.Running already set: takes the switches
// and the search text from the sink, empties the store, walks every drive of DriveList, restores
// StartDir, beeps and writes the final statistics. Returns when the status line is written; the
// worker then answers UM_REQUESTDONE. A search text of more than 79 characters is refused, never
// cut: the status line shows message 707, nothing is searched and the running flag is cleared. So is
// a pattern that does not compile (message 719 with the reason).
void runSearch(SearchSink& sink);

// Writes the final status text of the search that just ended into the status line, from
// SearchEndCode, SearchEndDrive and SearchEnd: the message of 704 or 705 (with a 200 Hz beep when
// Sound is on), "Search stopped." after Stop, the directory of the filespec that does not exist
// ("Directory not found: %s"), or for a drive that could not be read (any other code but 0) its
// letter and "Drive not ready." (21) or "Drive open error: %d"; then the statistics, and last how
// many of the search threads asked for could start when not all could. Called by runSearch.
void showStatus(SearchSink& sink);

// Writes the status text of the last search again, as that search ended, without its beep:
// called by the refill of the result list, whose lines are still the records of that search.
void showLastStatus(SearchSink& sink);
