#include "indexquery.h"

#include "indexbuild.h"

#include "dos.h"

#include <re2/filtered_re2.h>
#include <re2/re2.h>

#include <algorithm>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace vindex {

std::atomic<const TreeIndex*> ActiveIndex{nullptr};

namespace {

bool anyTrigram(std::uint32_t, bool)
{
    return true;
}

// RE2 gives a pattern's atoms in lower case as Unicode folds them: a byte above 0x7f may stand
// for another byte sequence in the file (the index folds A-Z only), and where the pattern is
// case-blind ("(?i)" inside it too), "k" and "s" also match the Kelvin sign and the long s. Such
// trigrams tell nothing.
bool asciiTrigram(std::uint32_t t, bool)
{
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t c = (t >> shift) & 0xff;
        if (c >= 0x80 || c == 'k' || c == 's')
            return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<TreeIndex> TreeIndex::open(const std::string& file, const std::string& tree, const std::string& top,
                                           std::string* why)
{
    auto index = std::unique_ptr<TreeIndex>(new TreeIndex);
    if (const int rc = index->view_.open(file, why); rc != 0) {
        if (rc == dos::kFileNotFound)
            *why = "missing";
        return nullptr;
    }
    struct stat st;
    if (stat(tree.c_str(), &st) != 0) {
        *why = "its tree is gone";
        return nullptr;
    }
    index->deviceNow_ = st.st_dev;
    index->euid_ = geteuid();
    // Records are named relative to the root; a walk of a directory below it needs only theirs.
    const std::string& root = index->view_.root();
    const std::string base = root == "/" ? root : root + "/";
    if (top.size() > base.size() && top.compare(0, base.size(), base) == 0)
        index->prefix_ = top.substr(base.size()) + "/";
    return index;
}

bool TreeIndex::listOf(std::uint32_t trigram, std::vector<std::uint32_t>* ids)
{
    std::vector<std::uint32_t> more;
    if (!view_.listOf(0, trigram, ids) || !view_.listOf(1, trigram, &more))
        return false;
    ids->insert(ids->end(), more.begin(), more.end());   // delta ids follow the main part's
    return true;
}

template <class F>
void TreeIndex::forSubtree(F&& each) const
{
    for (const auto& range : ranges_)
        for (std::uint32_t k = range[0]; k < range[1]; ++k)
            each(k);
}

bool TreeIndex::holdingAll(std::string_view bytes, bool (*usable)(std::uint32_t, bool), bool ignoreCase,
                           std::vector<bool>* in)
{
    const std::size_t n = view_.fileCount();
    in->assign(n, false);
    forSubtree([&](std::uint32_t k) { (*in)[k] = true; });
    std::vector<std::uint32_t> seen, ids;
    std::vector<bool> has(n, false);
    for (std::size_t i = 0; i + 3 <= bytes.size(); ++i) {
        const std::uint32_t t = trigramOf(bytes[i], bytes[i + 1], bytes[i + 2]);
        if (!usable(t, ignoreCase) || std::find(seen.begin(), seen.end(), t) != seen.end())
            continue;
        seen.push_back(t);
        if (!listOf(t, &ids))
            return false;
        for (std::uint32_t id : ids)
            has[id] = true;
        forSubtree([&](std::uint32_t k) {
            (*in)[k] = (*in)[k] && has[k];
            has[k] = false;
        });
        for (std::uint32_t id : ids)
            has[id] = false;
    }
    return true;
}

QueryUse TreeIndex::prepare(const IndexQuery& query)
{
    prepared_ = false;
    held_ = 0;
    slots_.clear();
    // What the query cannot use the index for is known before any of the index is read.
    if (query.codePage)
        return QueryUse::CodePage;
    re2::FilteredRE2 filter(3);
    std::vector<std::string> atoms;
    std::vector<int> potential;
    if (!query.regex) {
        for (const std::string& text : query.texts)
            if (text.size() < 3)
                return QueryUse::TooShort;
    } else {
        RE2::Options options;
        options.set_log_errors(false);
        options.set_case_sensitive(!query.ignoreCase);
        for (const std::string& text : query.texts) {
            int id = 0;
            if (filter.Add(text, options, &id) != RE2::NoError)
                return QueryUse::NoAtoms;   // refused by the search before it walks; never half used
        }
        if (query.texts.empty())
            return QueryUse::NoAtoms;
        filter.Compile(&atoms);
        filter.AllPotentials({}, &potential);
        if (atoms.empty() || !potential.empty())
            return QueryUse::NoAtoms;   // some text matches files that hold none of the atoms
    }
    const std::uint32_t n = view_.fileCount(), mainCount = view_.mainCount();
    if (!view_.subtree(prefix_, 0, mainCount, &ranges_[0][0], &ranges_[0][1])
        || !view_.subtree(prefix_, mainCount, n, &ranges_[1][0], &ranges_[1][1]))
        return QueryUse::Damaged;
    std::vector<bool> candidate(n, false), in;
    if (!query.regex) {
        for (const std::string& text : query.texts) {
            if (!holdingAll(text, anyTrigram, query.ignoreCase, &in))
                return QueryUse::Damaged;
            forSubtree([&](std::uint32_t k) { candidate[k] = candidate[k] || in[k]; });
        }
    } else {
        // The atoms each record holds, as far as trigrams tell; records of one set share an answer.
        std::vector<std::vector<bool>> holds(atoms.size());
        for (std::size_t a = 0; a < atoms.size(); ++a)
            if (!holdingAll(atoms[a], asciiTrigram, query.ignoreCase, &holds[a]))
                return QueryUse::Damaged;
        std::map<std::vector<int>, bool> answers;
        std::vector<int> matched;
        forSubtree([&](std::uint32_t k) {
            matched.clear();
            for (std::size_t a = 0; a < atoms.size(); ++a)
                if (holds[a][k])
                    matched.push_back(static_cast<int>(a));
            auto it = answers.find(matched);
            if (it == answers.end()) {
                filter.AllPotentials(matched, &potential);
                it = answers.emplace(matched, !potential.empty()).first;
            }
            candidate[k] = it->second;
        });
    }
    // Only the records that can rule a file out are looked up, by inode.
    std::size_t most = 0;
    for (const auto& range : ranges_) {
        if (!view_.checkRecords(range[0], range[1]))
            return QueryUse::Damaged;
        most += range[1] - range[0];
    }
    std::size_t size = 16;
    while (size < 2 * most)
        size *= 2;
    slots_.assign(size, UINT32_MAX);
    IndexedFile f;
    const std::int64_t settled = view_.builtNs() - kSettleNs;
    forSubtree([&](std::uint32_t k) {
        if (candidate[k])
            return;
        view_.recordIn(k, &f);
        if (!(f.flags & kIndexed) || (f.flags & kGone) || f.ctimeNs > settled)
            return;
        std::size_t s = slotOf(f.inode);
        while (slots_[s] != UINT32_MAX)
            s = (s + 1) & (slots_.size() - 1);
        slots_[s] = k;
        ++held_;
    });
    prepared_ = true;
    return QueryUse::Used;
}

bool TreeIndex::rulesOut(int directory, const char* name) const
{
    if (!prepared_ || held_ == 0)
        return false;
    struct stat st;
    if (fstatat(directory, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return false;
    const std::uint64_t device = st.st_dev == deviceNow_ ? view_.rootDevice() : st.st_dev;
    bool holds = false;
    IndexedFile f;
    for (std::size_t s = slotOf(st.st_ino); slots_[s] != UINT32_MAX && !holds; s = (s + 1) & (slots_.size() - 1)) {
        view_.recordIn(slots_[s], &f);
        holds = recordHolds(f, view_.builtNs(), device, static_cast<std::uint64_t>(st.st_size), nsOf(st.st_mtim),
                            nsOf(st.st_ctim), st.st_ino);
    }
    if (!holds || !openable(directory, name, st))
        return false;
    answered_.fetch_add(1, std::memory_order_relaxed);
    return true;
}

bool TreeIndex::openable(int directory, const char* name, const struct stat& st) const
{
    // The owner's access is the owner's bits alone. Anyone else's may rest on group entries or an
    // access list, which the system is asked about for this very file: an index made by another
    // user (on a file server) must not answer for a file this one could not open.
    if (st.st_uid == euid_)
        return (st.st_mode & S_IRUSR) != 0;
    const int fd = openat(directory, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat now;
    const bool ok = fstat(fd, &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino
                    && faccessat(fd, "", R_OK, AT_EACCESS | AT_EMPTY_PATH) == 0;
    close(fd);
    return ok;
}

}  // namespace vindex
