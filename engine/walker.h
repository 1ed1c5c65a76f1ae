// The directory walk of one drive, with the attribute, date and size filters, and the ready check
// of a drive.
#pragma once

#include <cstddef>
#include <string_view>

class SearchSink;
namespace dos {
struct FindEntry;
}

// Whether an entry passes the date and size criteria of the search (App.CriteriaFlags).
bool passesCriteria(const dos::FindEntry& entry);
// "." and "..", which a walk never enters.
bool isSelfOrParent(std::string_view name);

// Walks the directory that `spec` names (Settings.LastPath, resolved with the case it has; the
// letters a-z of its last component are upper-cased in place when that is a wildcard pattern)
// and, with `recurse`, all its subdirectories, depth first: the directory's own entries first,
// then each subdirectory. Files-only mode records each entry that passes; a content search hands
// it to scanFile. Any depth: the walk keeps its levels on a stack of its own, with memory in step
// with the depth and a few descriptors. Entries whose names hold "\" go to the sink's
// entryUnnamed. Runs on the request worker and stops soon after RequestRun.Running is cleared.
// 0 (done or stopped), 704 (the list or the store is full) or 705 (out of memory).
int walkDirectory(SearchSink& sink, char* spec, int recurse);

// 0 when drive `drive` (1 = A, 3 = C) can be read, else the platform's code (21: not ready; 15:
// no such drive). Shows the wait pointer while it checks.
int driveReady(SearchSink& sink, int drive);
