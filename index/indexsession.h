// The indexes one search uses: for each tree it walks, the index of the tree or of the nearest
// directory above it that has one (or the index file the user named), prepared for the query and
// made the walk's ActiveIndex while it walks that tree. Made and used on the request worker; the
// indexes live until the session ends, as readers may still ask one after its walk.
#pragma once

#include "indexquery.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vindex {

// An index file to use instead of the one in the cache (an index beside a shared tree), read only;
// "" for none. Used for the trees at or below its root.
extern std::string IndexFileOverride;

class IndexSession {
public:
    explicit IndexSession(IndexQuery query) : query_(std::move(query)) {}
    ~IndexSession() { endTree(); }
    IndexSession(const IndexSession&) = delete;
    IndexSession& operator=(const IndexSession&) = delete;

    // Before the walk of the tree whose top directory is the host directory `dir` (and, when
    // `named` is not empty, may be its subdirectory of that name, as a filespec without
    // wildcards names a directory): finds, reads and prepares its index and makes it ActiveIndex.
    void enterTree(const std::string& dir, const std::string& named);
    // After the walk: no index is active.
    void endTree();

    // What the status line says of the indexes, after the walks: the first refusal (with its
    // file and reason) or the first query that could not use one.
    enum class Note { None, Refused, TooShort, NoAtoms, CodePage };
    Note note() const { return note_; }
    const std::string& refusedFile() const { return refusedFile_; }
    const std::string& refusedWhy() const { return refusedWhy_; }
    // Files the indexes answered in all.
    std::uint64_t answered() const;
    // Whether any index was used.
    bool used() const { return !indexes_.empty(); }

private:
    // Reads and prepares the index `file` for the walk of `top` in the tree `tree`; makes it
    // active, or notes why not.
    void load(const std::string& file, const std::string& tree, const std::string& top);

    IndexQuery query_;
    std::vector<std::unique_ptr<TreeIndex>> indexes_;
    Note note_ = Note::None;
    std::string refusedFile_, refusedWhy_;
};

}  // namespace vindex
