// One search from the request to its final statistics.
#pragma once

class SearchSink;

// Run by the request worker for UM_SEARCH, with RequestRun.Running already set: takes the switches
// and the search text from the sink, empties the store, walks every drive of DriveList, restores
// StartDir, beeps and writes the final statistics. Returns when the status line is written; the
// worker then answers UM_REQUESTDONE.
void runSearch(SearchSink& sink);

// Writes the final status text of a search (code 0, 704 or 705) into the status line: the message
// of 704 or 705 (with a 200 Hz beep when Sound is on), then the statistics. Called by runSearch
// and by the refill of the result list (with 0).
void showStatus(SearchSink& sink, int code);
