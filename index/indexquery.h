// What the walk asks of an index while a search runs: whether a file it has opened is proven to
// hold no match, so that it need not be read. The answer is yes only when the file's record holds
// (recordHolds: same size, times, inode and device, settled before the build) and the query's
// trigrams rule it out; every other file is searched as without an index, so a search with an
// index gives the results, the order and the counters of a search without one.
//
// A TreeIndex is prepared for one query before the walk, on the request worker, and then only
// read: the read-ahead's readers ask it from their threads at once. Its counter is atomic.
#pragma once

#include "indexfile.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vindex {

// What a search looks for, as far as the index cares.
struct IndexQuery {
    std::vector<std::string> texts;   // any of them matches
    bool regex = false;               // RE2 patterns
    bool ignoreCase = false;
};

// How a query uses the index.
enum class QueryUse {
    Used,       // files are ruled out by its trigrams
    TooShort,   // a text shorter than three bytes: every file is searched in full
    NoAtoms,    // a pattern without a literal part of three bytes: likewise
};

class TreeIndex {
public:
    // Reads the index file `file` for the walk of a tree on the device of the directory `tree`
    // (its root as this machine sees it: an index made on a file server knows it by the
    // server's device). Null with the reason in *why when the file is refused (readIndexFile).
    static std::unique_ptr<TreeIndex> open(const std::string& file, const std::string& tree, std::string* why);

    // Prepares the answers for `query`; until then, and after any answer but Used, rulesOut is
    // always false.
    QueryUse prepare(const IndexQuery& query);

    // Whether the open regular file `fd` is proven to hold no match of the prepared query. Called
    // by any thread, at the point where the file would be read.
    bool rulesOut(int fd) const;

    // Files ruled out so far.
    std::uint64_t answered() const { return answered_.load(std::memory_order_relaxed); }
    const IndexData& data() const { return data_; }

private:
    // The ids of records holding every trigram of `bytes` (its trigrams usable alone when
    // `usable` says so); all records when none is usable.
    std::vector<bool> holdingAll(std::string_view bytes, bool (*usable)(std::uint32_t, bool), bool ignoreCase) const;
    std::vector<std::uint32_t> listOf(std::uint32_t trigram) const;

    IndexData data_;
    std::uint64_t deviceNow_ = 0;   // the root's device now, which the index knows as rootDevice
    std::unordered_map<std::uint64_t, std::uint32_t> byInode_;   // live records by inode
    std::vector<bool> candidate_;   // per record: may hold a match
    bool prepared_ = false;
    mutable std::atomic<std::uint64_t> answered_{0};
};

// The index of the walk in progress, set by the search run before it walks each tree (null: no
// index). What it points to lives until the search ends.
extern std::atomic<const TreeIndex*> ActiveIndex;

// The walk's one question, asked where it would read an opened file.
inline bool indexRulesOut(int fd)
{
    const TreeIndex* index = ActiveIndex.load(std::memory_order_acquire);
    return index && index->rulesOut(fd);
}

}  // namespace vindex
