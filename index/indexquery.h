// What the walk asks of an index while a search runs: whether a file it is about to open is
// proven to hold no match, so that it need not be opened at all. The answer is yes only when the
// file's record holds (recordHolds: same size, times, inode and device, settled before the build),
// the search could open the file, and the query's trigrams rule it out; every other file is
// searched as without an index, so a search with an index gives the results, the order and the
// counters of a search without one.
//
// A TreeIndex is prepared for one query before the walk, on the request worker, and then only
// read: the read-ahead's readers ask it from their threads at once. Its counter is atomic.
#pragma once

#include "indexfile.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct stat;

namespace vindex {

// What a search looks for, as far as the index cares.
struct IndexQuery {
    std::vector<std::string> texts;   // any of them matches
    bool regex = false;               // RE2 patterns
    bool ignoreCase = false;
    // The files are read through a code page: the text searched is not their bytes, whose
    // trigrams the index holds.
    bool codePage = false;
};

// How a query uses the index.
enum class QueryUse {
    Used,       // files are ruled out by its trigrams
    TooShort,   // a text shorter than three bytes: every file is searched in full
    NoAtoms,    // a pattern without a literal part of three bytes: likewise
    CodePage,   // files read through a code page: likewise
    Damaged,    // a page the query needed is damaged: the index is not used
};

class TreeIndex {
public:
    // Maps the index file `file` for the walk of the host directory `top` (a real path), in a
    // tree on the device of the directory `tree` (its root as this machine sees it: an index made
    // on a file server knows it by the server's device). Only the records below `top` are used
    // when `top` lies in the index's own root. Null with the reason in *why when the file is
    // refused (readIndexFile).
    static std::unique_ptr<TreeIndex> open(const std::string& file, const std::string& tree, const std::string& top,
                                           std::string* why);

    // Prepares the answers for `query`; until then, and after any answer but Used, rulesOut is
    // always false.
    QueryUse prepare(const IndexQuery& query);

    // Whether the regular file `name` (in the open directory `directory`, or a host path when
    // that is AT_FDCWD; never through a link) is proven to hold no match of the prepared query.
    // Called by any thread, in place of opening the file.
    bool rulesOut(int directory, const char* name) const;

    // Files ruled out so far.
    std::uint64_t answered() const { return answered_.load(std::memory_order_relaxed); }

private:
    // The ids of the subtree's records holding every trigram of `bytes` (its trigrams usable
    // alone when `usable` says so); all of them when none is usable. False when damaged.
    bool holdingAll(std::string_view bytes, bool (*usable)(std::uint32_t, bool), bool ignoreCase,
                    std::vector<bool>* in);
    bool listOf(std::uint32_t trigram, std::vector<std::uint32_t>* ids);
    template <class F>
    void forSubtree(F&& each) const;
    bool openable(int directory, const char* name, const struct stat& st) const;
    std::size_t slotOf(std::uint64_t inode) const
    {
        return (inode * 0x9e3779b97f4a7c15ull >> 24) & (slots_.size() - 1);
    }

    IndexView view_;
    std::string prefix_;              // the walk's subtree in the index's tree: "" or "a/b/"
    std::uint32_t ranges_[2][2] = {};   // its records in the main and the delta run
    std::uint64_t deviceNow_ = 0;     // the root's device now, which the index knows as rootDevice
    unsigned euid_ = 0;
    // The records that may answer (settled, indexed, no candidates) by inode, open addressing;
    // UINT32_MAX empty.
    std::vector<std::uint32_t> slots_;
    std::size_t held_ = 0;
    bool prepared_ = false;
    mutable std::atomic<std::uint64_t> answered_{0};
};

// The index of the walk in progress, set by the search run before it walks each tree (null: no
// index). What it points to lives until the search ends.
extern std::atomic<const TreeIndex*> ActiveIndex;

// The walk's one question, asked where it would open a listed file (see TreeIndex::rulesOut).
inline bool indexRulesOut(int directory, const char* name)
{
    const TreeIndex* index = ActiveIndex.load(std::memory_order_acquire);
    return index && index->rulesOut(directory, name);
}

}  // namespace vindex
