// List > Index this tree: the index of the tree the filespec field names, built on the request
// worker. The status line shows a bar while it builds; Stop (the Search button) ends it and
// leaves the old index as it was.
#pragma once

#include "pm.h"

class SearchSink;

// Run by the request worker for UM_INDEXTREE, with RequestRun.Running set; `main` is the main
// window, whose filespec field (232) names the tree: its directory, or the directory a last
// component without wildcards names. Ends with the outcome in the status line.
void indexThisTree(SearchSink& sink, HWND main);
