#include "indexsession.h"

#include <cstdlib>

namespace vindex {

std::string IndexFileOverride;

namespace {

std::string realPath(const std::string& path)
{
    char* r = realpath(path.c_str(), nullptr);
    if (!r)
        return {};
    std::string s = r;
    std::free(r);
    return s;
}

}  // namespace

void IndexSession::enterTree(const std::string& dir, const std::string& named)
{
    endTree();
    std::string file, root;
    std::string top = realPath(dir);
    if (!named.empty()) {
        if (const std::string sub = realPath(dir + (dir == "/" ? "" : "/") + named); !sub.empty())
            top = sub;
    }
    if (top.empty())
        return;
    if (!IndexFileOverride.empty()) {
        file = IndexFileOverride;
    } else {
        file = findIndexFor(top, &root);
        if (file.empty())
            return;
    }
    // A named index may have been made where the tree has another path (on its file server):
    // only the files' identities tie it to the tree, and those are checked file by file.
    const std::string tree = root.empty() ? top : root;
    // Prepared before the walk begins: reading only the subtree's records and the query's lists
    // takes a few milliseconds, and a file the walk met meanwhile would be read in full.
    load(file, tree, top);
}

void IndexSession::endTree()
{
    ActiveIndex.store(nullptr, std::memory_order_release);
}

void IndexSession::load(const std::string& file, const std::string& tree, const std::string& top)
{
    std::string why;
    std::unique_ptr<TreeIndex> index = TreeIndex::open(file, tree, top, &why);
    if (!index) {
        if (note_ == Note::None) {
            note_ = Note::Refused;
            refusedFile_ = file;
            refusedWhy_ = why;
        }
        return;
    }
    const QueryUse use = index->prepare(query_);
    if (use == QueryUse::Damaged) {
        if (note_ == Note::None) {
            note_ = Note::Refused;
            refusedFile_ = file;
            refusedWhy_ = "damaged or truncated";
        }
        return;
    }
    if (use != QueryUse::Used) {
        if (note_ == Note::None)
            note_ = use == QueryUse::TooShort ? Note::TooShort
                    : use == QueryUse::NoAtoms ? Note::NoAtoms
                                               : Note::CodePage;
        return;
    }
    indexes_.push_back(std::move(index));
    ActiveIndex.store(indexes_.back().get(), std::memory_order_release);
}

std::uint64_t IndexSession::answered() const
{
    std::uint64_t n = 0;
    for (const auto& index : indexes_)
        n += index->answered();
    return n;
}

}  // namespace vindex
