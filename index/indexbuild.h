// Building and updating the index of a tree. The tree is walked as the search walks it: links to
// directories are not followed, links to regular files are indexed as the file they lead to, and
// only regular files are read. A file that cannot be opened gets no record (it is searched in
// full, as every file without one).
#pragma once

#include "indexfile.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace vindex {

// A file with more distinct trigrams than this is recorded as "always scan": its lists would cost
// more than they save.
constexpr std::size_t kMostTrigrams = std::size_t(1) << 19;
// The bytes at a file's start in which a NUL makes it binary ("always scan").
constexpr std::size_t kBinaryProbe = 8192;

// buildIndex's and updateIndex's answer when stopped.
constexpr int kBuildStopped = -1;

// What a build or an update did, for the front end to tell.
struct BuildReport {
    std::uint64_t files = 0;        // records of the index now
    std::uint64_t read = 0;         // files read for it (an update: only those whose record differs)
    std::uint64_t alwaysScan = 0;   // of the records, those searched in full always
    std::uint64_t textBytes = 0;    // bytes of the files read
    bool merged = false;            // an update merged its delta part into the main part
};

// Called now and then from the building thread with the files read so far and of how many.
using BuildProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Builds the index of the directory `root` (a host path; its real path is recorded) into *data,
// reading on `threads` threads (at least 1). 0 when built; kBuildStopped when `running` was
// cleared meanwhile (soon after), *data then as it was; dos::kPathNotFound when `root` is not a
// directory that can be listed.
int buildIndex(const std::string& root, IndexData* data, int threads, const std::atomic<bool>* running,
               BuildReport* report, const BuildProgress& progress = {});

// Brings *data (an index read from its file) up to the tree as it is now: only the files whose
// record differs (changed, new) are read; their old records are marked kGone, the new ones' lists
// go to the delta part, and the parts are merged when the delta part grows past a tenth of the
// main part or a tenth of the records are gone. Codes as buildIndex.
int updateIndex(IndexData* data, int threads, const std::atomic<bool>* running, BuildReport* report,
                const BuildProgress& progress = {});

// How many regular files of the tree a search would read in full now, the index notwithstanding:
// those whose record does not hold (changed, new, changed too near the build), and those recorded
// as "always scan". *total: the regular files of the tree. dos::kPathNotFound when the tree's
// root cannot be listed.
int filesSearchedInFull(const IndexData& data, std::uint64_t* full, std::uint64_t* total);

// Whether the record can answer for a file with this status: same identity, and contents settled
// before the build (begun at `builtNs`). `device` is the file's device as the index knows it.
bool recordHolds(const IndexedFile& f, std::int64_t builtNs, std::uint64_t device, std::uint64_t size,
                 std::int64_t mtimeNs, std::int64_t ctimeNs, std::uint64_t inode);

}  // namespace vindex
