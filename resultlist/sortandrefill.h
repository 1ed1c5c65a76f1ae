// Sorting a files-only result and rebuilding the result list from the match store.
#pragma once

class SearchSink;

// Run by the request worker for UM_SORT, with RequestRun.Running set. After a files-only search
// with a sort key (Settings.SortOpts 1-5) sorts the records by that key and sets ListSorted;
// records of a content search are never sorted. Then rebuilds the list: every item removed, one
// item per line with OnePerLine applied as addRecord applies it, IndexTable and listPos made
// anew; stops early when the running flag is cleared. Talks to the list through the same sink as
// the search (LM_DELETEALL, LM_INSERTITEM, the status line, UM_SEARCHSTATE) and ends with the
// last search's status as that search ended (showLastStatus: a search cut short still says so),
// or with text 611 and a beep (Sound on) when the list refuses an item. The list is emptied
// before the records move, so no line is drawn from a record that is being moved.
void sortAndRefill(SearchSink& sink);

