#include "indexquery.h"

#include "indexbuild.h"

#include <re2/filtered_re2.h>
#include <re2/re2.h>

#include <algorithm>
#include <map>
#include <sys/stat.h>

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

std::unique_ptr<TreeIndex> TreeIndex::open(const std::string& file, const std::string& tree, std::string* why)
{
    auto index = std::unique_ptr<TreeIndex>(new TreeIndex);
    if (const int rc = readIndexFile(file, &index->data_, why); rc != 0) {
        if (rc == 2)
            *why = "missing";
        return nullptr;
    }
    struct stat st;
    if (stat(tree.c_str(), &st) != 0) {
        *why = "its tree is gone";
        return nullptr;
    }
    index->deviceNow_ = st.st_dev;
    for (std::uint32_t i = 0; i < index->data_.files.size(); ++i)
        if (!(index->data_.files[i].flags & kGone))
            index->byInode_[index->data_.files[i].inode] = i;
    return index;
}

std::vector<std::uint32_t> TreeIndex::listOf(std::uint32_t trigram) const
{
    const auto n = static_cast<std::uint32_t>(data_.files.size());
    std::vector<std::uint32_t> ids, more;
    data_.main.listOf(trigram, n, &ids);
    data_.delta.listOf(trigram, n, &more);
    ids.insert(ids.end(), more.begin(), more.end());   // delta ids follow the main part's
    return ids;
}

std::vector<bool> TreeIndex::holdingAll(std::string_view bytes, bool (*usable)(std::uint32_t, bool),
                                        bool ignoreCase) const
{
    const std::size_t n = data_.files.size();
    std::vector<bool> in(n, true);
    std::vector<std::uint32_t> seen;
    for (std::size_t i = 0; i + 3 <= bytes.size(); ++i) {
        const std::uint32_t t = trigramOf(bytes[i], bytes[i + 1], bytes[i + 2]);
        if (!usable(t, ignoreCase) || std::find(seen.begin(), seen.end(), t) != seen.end())
            continue;
        seen.push_back(t);
        std::vector<bool> has(n, false);
        for (std::uint32_t id : listOf(t))
            has[id] = true;
        for (std::size_t k = 0; k < n; ++k)
            in[k] = in[k] && has[k];
    }
    return in;
}

QueryUse TreeIndex::prepare(const IndexQuery& query)
{
    prepared_ = false;
    const std::size_t n = data_.files.size();
    candidate_.assign(n, false);
    if (!query.regex) {
        for (const std::string& text : query.texts)
            if (text.size() < 3)
                return QueryUse::TooShort;
        for (const std::string& text : query.texts) {
            const std::vector<bool> in = holdingAll(text, anyTrigram, query.ignoreCase);
            for (std::size_t k = 0; k < n; ++k)
                if (in[k])
                    candidate_[k] = true;
        }
        prepared_ = true;
        return QueryUse::Used;
    }
    re2::FilteredRE2 filter(3);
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
    std::vector<std::string> atoms;
    filter.Compile(&atoms);
    std::vector<int> potential;
    filter.AllPotentials({}, &potential);
    if (atoms.empty() || !potential.empty())
        return QueryUse::NoAtoms;   // some text matches files that hold none of the atoms
    // The atoms each record holds, as far as trigrams tell; records of one set share an answer.
    std::vector<std::vector<bool>> holds;
    for (const std::string& atom : atoms)
        holds.push_back(holdingAll(atom, asciiTrigram, query.ignoreCase));
    std::map<std::vector<int>, bool> answers;
    std::vector<int> matched;
    for (std::size_t k = 0; k < n; ++k) {
        matched.clear();
        for (std::size_t a = 0; a < atoms.size(); ++a)
            if (holds[a][k])
                matched.push_back(static_cast<int>(a));
        auto it = answers.find(matched);
        if (it == answers.end()) {
            filter.AllPotentials(matched, &potential);
            it = answers.emplace(matched, !potential.empty()).first;
        }
        candidate_[k] = it->second;
    }
    prepared_ = true;
    return QueryUse::Used;
}

bool TreeIndex::rulesOut(int fd) const
{
    if (!prepared_)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const auto it = byInode_.find(st.st_ino);
    if (it == byInode_.end())
        return false;
    const IndexedFile& f = data_.files[it->second];
    const std::uint64_t device = st.st_dev == deviceNow_ ? data_.rootDevice : st.st_dev;
    if (!(f.flags & kIndexed) || candidate_[it->second]
        || !recordHolds(f, data_, device, static_cast<std::uint64_t>(st.st_size), nsOf(st.st_mtim), nsOf(st.st_ctim),
                        st.st_ino))
        return false;
    answered_.fetch_add(1, std::memory_order_relaxed);
    return true;
}

}  // namespace vindex
