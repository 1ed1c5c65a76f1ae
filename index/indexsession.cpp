#include "indexsession.h"

#include <cstdlib>
#include <sys/stat.h>

namespace vindex {

std::string IndexFileOverride;
std::uint64_t LoadAsideBytes = std::uint64_t(4) << 20;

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
    // A large index is prepared beside the walk, which reads every file in full until it is
    // ready: the answers are the same, and the walk does not wait for it.
    struct stat st;
    if (stat(file.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) > LoadAsideBytes) {
        try {
            loader_ = std::thread([this, file, tree, top] { load(file, tree, top); });
            return;
        } catch (...) {
            // No thread for it: read here.
        }
    }
    load(file, tree, top);
}

void IndexSession::endTree()
{
    if (loader_.joinable())
        loader_.join();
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
            note_ = use == QueryUse::TooShort ? Note::TooShort : Note::NoAtoms;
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
