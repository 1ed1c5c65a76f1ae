// The directory walk: files of a level first, then its subdirectories, depth first.
//
// The chain of directories from the filespec down to the level being searched is kept on a stack
// of the walk's own, never on the C stack, so a tree of any depth is walked in memory linear in
// its depth: a level keeps the names of its subdirectories still to enter and where its part of
// the chain's two path texts (DOS and host) ends. Only the deepest kOpenLevels levels keep their
// directories open; a level above them is opened again through ".." of the level below as the
// walk comes back up, and only when that is still the directory the walk left (device and inode),
// so the walk never goes on in a directory outside its tree.
#include "vdlw.h"
#include "vdlwres.h"

#include "dos.h"

#include <algorithm>
#include <functional>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace vdlw {

using namespace win16;

namespace {

// Directories the walk keeps open at the bottom of its chain. A tree deeper than the limit on
// open descriptors is walked all the same; the ones above are opened again when they are needed.
constexpr std::size_t kOpenLevels = 32;
static_assert(kOpenLevels >= 2, "the deepest level and its parent stay open");

// A subdirectory as the level's listing saw it: entered by its name, never through a link, and
// only while it is still that directory.
struct SubDir {
    std::string name;
    std::uint64_t device = 0, inode = 0;
};

// True when the directory `fd` holds a link named `name` that cannot be followed (broken, or a
// loop): the listing never shows such an entry.
bool danglingLink(int fd, const std::string& name)
{
    struct stat st;
    if (fd < 0 || name.empty() || fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode))
        return false;
    return fstatat(fd, name.c_str(), &st, 0) != 0;
}

struct Level {
    int fd = -1;                      // -1 while closed (far above the bottom) or not readable
    std::uint64_t device = 0, inode = 0;
    bool atRoot = false;
    bool whole = false;               // every file: the filespec named this directory or one above
    bool named = false;               // entered below a subdirectory whose name the pattern gave
    std::vector<SubDir> subdirs;      // to enter, from `next` on
    std::size_t next = 0;
    std::size_t dosEnd = 0, hostEnd = 0;
};

class Walk {
public:
    Walk(HWND hwnd, std::string pattern) : hwnd_(hwnd), pattern_(std::move(pattern)) {}
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;
    ~Walk()
    {
        for (const Level& level : levels_)
            dos::closeDirectory(level.fd);
    }

    // Walks from the directory `fd` (owned by the walk from here on), whose DOS text (ending in a
    // backslash) and host path are given.
    int run(int fd, std::string dosText, std::string hostText, bool atRoot, bool whole);

private:
    int visit();
    int enter(const SubDir& sub);
    int leave();

    HWND hwnd_;
    const std::string pattern_;   // the filespec's name pattern, for levels that are not whole
    std::string dos_, host_;      // the texts of the chain down to its deepest level
    std::vector<Level> levels_;
};

int Walk::run(int fd, std::string dosText, std::string hostText, bool atRoot, bool whole)
{
    dos_ = std::move(dosText);
    host_ = std::move(hostText);
    Level top;
    top.fd = fd;
    top.atRoot = atRoot;
    top.whole = whole;
    top.dosEnd = dos_.size();
    top.hostEnd = host_.size();
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0) {
        top.device = st.st_dev;
        top.inode = st.st_ino;
    }
    levels_.push_back(std::move(top));
    int status = visit();
    while (status == kGoOn && !levels_.empty()) {
        Level& bottom = levels_.back();
        if (!SearchState.Running || bottom.next == bottom.subdirs.size()) {
            status = leave();
            continue;
        }
        const SubDir sub = std::move(bottom.subdirs[bottom.next++]);
        drainMessageQueue();
        if (SearchState.Running)
            status = enter(sub);
    }
    return status;
}

// The files of the deepest level, then the list of its subdirectories when they are searched.
int Walk::visit()
{
    WinSearchState& s = SearchState;
    Level& level = levels_.back();
    s.HeaderAdded = false;
    const std::string& dirText = dos_;
    if (s.FilesOnly)
        showProgress(hwnd_, dirText);

    int status = kGoOn;
    // A directory of many thousand entries lets the window work while it is listed.
    const std::function<bool()> poll = [&s] {
        drainMessageQueue();
        return s.Running;
    };
    {
        dos::DirSearch search;
        dos::FindEntry entry;
        std::string host;
        // Only names are listed and only files opened: a regular file needs no asking about until
        // text mode opens it, and a large directory is listed in a fraction of the time.
        int rc = search.firstAt(level.fd, host_, level.atRoot, level.whole ? std::string_view("*.*") : pattern_,
                                Settings.IncFlags, &entry, dos::FindScope::FilesByName, poll);
        // Short of descriptors or memory: the search ends as out of memory, never with a
        // directory passed over without a word.
        if (rc == dos::kNoMemory)
            return kOutOfMemory;
        if (rc == dos::kPathNotFound)
            ++s.Unreadable;   // a directory that cannot be listed
        s.Unreadable += search.unnamedCount();
        // A name without wildcards is what the user asked for: a special file of that name, or a
        // link of that name that leads nowhere, is told of, not passed over in silence.
        const bool named = !level.whole && !dos::hasWildcards(pattern_);
        if (named && rc == dos::kNoMoreFiles && levels_.size() == 1 && danglingLink(level.fd, pattern_))
            ++s.Unreadable;
        for (; rc == dos::kOk && s.Running; rc = search.next(&entry)) {
            std::size_t length = 0;
            if (s.FilesOnly) {
                if (!s.HeaderAdded) {
                    status = addListEntry(hwnd_, dirText, kDirectoryEntry, nullptr);
                    s.HeaderAdded = true;
                }
                if (status == kGoOn)
                    status = addListEntry(hwnd_, entry.name, kFilesOnlyEntry, &length);
                // Counted when listed, so that a full list shows the count of its lines.
                if (status == kGoOn)
                    ++s.FoundCount;
            } else {
                std::uint64_t counter = 0;
                if (named && (entry.attr & dos::kAttrSystem))
                    ++s.Unreadable;   // never opened, see above
                search.hostPathOf(entry.name, &host);
                if (scanFile(hwnd_, dirText + entry.name, &counter, &entry, &host, level.fd)) {
                    if (!s.HeaderAdded) {
                        status = addListEntry(hwnd_, dirText, kDirectoryEntry, &length);
                        s.HeaderAdded = true;
                    }
                    if (status == kGoOn) {
                        std::uint32_t before = s.EntryCount;
                        std::size_t fileLength = 0;
                        status = addListEntry(hwnd_, entry.name, kTextFileEntry, &fileLength);
                        length = std::max(length, fileLength);
                        if (s.EntryCount > before)
                            ListTable[s.EntryCount - 1].matchCount = counter;
                    }
                }
            }
            if (length > s.LongestName) {
                s.LongestName = static_cast<std::uint32_t>(length);
                SendDlgItemMessage(hwnd_, IDC_LIST, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(s.LongestName) * 10, 0);
            }
            if (status != kGoOn)
                return status;
            // Also between files that are not read (empty, unreadable, or only listed), so that
            // painting and Stop keep working however the walk goes.
            drainMessageQueue();
        }
    }

    if (Settings.ChkDirs && s.Running) {
        dos::DirSearch search;
        dos::FindEntry entry;
        if (search.firstAt(level.fd, host_, level.atRoot, "*.*", Settings.IncFlags | dos::kAttrDirectory, &entry,
                           dos::FindScope::Directories, poll)
            == dos::kNoMemory)
            return kOutOfMemory;
        s.Unreadable += search.unnamedCount();
        for (std::size_t i = 0; i < search.size(); ++i) {
            search.entryAt(i, &entry);
            if (!(entry.attr & dos::kAttrDirectory) || entry.name == "." || entry.name == "..")
                continue;
            SubDir sub;
            search.identityAt(i, &sub.name, &sub.device, &sub.inode);
            level.subdirs.push_back(std::move(sub));
        }
    }
    return kGoOn;
}

// Enters a subdirectory of the deepest level and searches it. A pattern without wildcards that
// names a directory in it searches that directory whole in its place, as a filespec naming a
// directory does. A subdirectory gone or swapped since it was listed is passed over.
int Walk::enter(const SubDir& sub)
{
    const Level& parent = levels_.back();
    int fd = dos::openDirectoryAt(parent.fd, sub.name, sub.device, sub.inode);
    if (fd == dos::kNoDescriptor)
        return kOutOfMemory;
    if (fd < 0) {
        // Found by the listing, and no longer a directory the walk may enter, or not readable.
        ++SearchState.Unreadable;
        return kGoOn;
    }
    Level level;
    level.whole = parent.whole;
    level.device = sub.device;
    level.inode = sub.inode;
    dos_ += sub.name;
    dos_ += '\\';
    const auto hostAppend = [this](const std::string& name) {
        if (host_ != "/")
            host_ += '/';
        host_ += name;
    };
    hostAppend(sub.name);
    if (!level.whole && !dos::hasWildcards(pattern_)) {
        dos::DirSearch probe;
        std::size_t found = 0;
        if (dos::findDirectoryNamed(fd, host_, pattern_, &probe, &found) == dos::kOk) {
            std::string name;
            probe.identityAt(found, &name, &level.device, &level.inode);
            const int named = dos::openListedDirectory(fd, probe, found, nullptr);
            dos::closeDirectory(fd);
            fd = named;
            dos_ += name;
            dos_ += '\\';
            hostAppend(name);
            level.whole = level.named = true;
        }
    }
    level.fd = fd;
    level.dosEnd = dos_.size();
    level.hostEnd = host_.size();
    levels_.push_back(std::move(level));
    if (levels_.size() > kOpenLevels) {
        Level& far = levels_[levels_.size() - 1 - kOpenLevels];
        dos::closeDirectory(far.fd);
        far.fd = -1;
    }
    if (fd == dos::kNoDescriptor)
        return kOutOfMemory;
    return visit();
}

// Leaves the deepest level for its parent. The parent of the deepest level is kept open, opened
// again through ".." of the deepest one when the walk comes back to it: the deepest level is then
// one whose subdirectory the walk entered, so it can be searched, which ".." needs.
int Walk::leave()
{
    dos::closeDirectory(levels_.back().fd);
    levels_.pop_back();
    if (levels_.empty())
        return kGoOn;
    Level& bottom = levels_.back();
    dos_.resize(bottom.dosEnd);
    host_.resize(bottom.hostEnd);
    if (levels_.size() < 2)
        return kGoOn;
    Level& parent = levels_[levels_.size() - 2];
    if (parent.fd >= 0)
        return kGoOn;
    parent.fd = bottom.fd < 0 ? -1
                              : dos::openDirectoryAt(bottom.fd, bottom.named ? "../.." : "..", parent.device, parent.inode);
    if (parent.fd == dos::kNoDescriptor)
        return kOutOfMemory;
    // Moved elsewhere while the walk was below it: the rest of it is not the tree searched.
    if (parent.fd < 0)
        parent.next = parent.subdirs.size();
    return kGoOn;
}

}  // namespace

int walkDirectory(HWND hwnd, std::string& spec)
{
    // Only a wildcard pattern is upper-cased: it matches without regard to case all the same.
    // Directories and names are resolved as typed, so that of "abc" and "ABC" side by side the
    // one typed is searched; upper-cased, a twin that someone planted would be taken for it.
    const std::size_t last = spec.find_last_of("\\:");
    const std::size_t nameAt = last == std::string::npos ? 0 : last + 1;
    if (dos::hasWildcards(std::string_view(spec).substr(nameAt)))
        dos::upperAscii(spec.data() + nameAt);

    std::string path;
    bool isDirectory = false;
    if (dos::resolveAndEnter(spec, &path, &isDirectory) != dos::kOk) {
        path = spec;
        isDirectory = false;
    }
    if (isDirectory) {
        if (path.empty() || path.back() != '\\')
            path += '\\';
        path += "*.*";
    }
    std::string hostDir;
    bool atRoot = false;
    const int fd = dos::openSearchDirectory(path, &hostDir, &atRoot);
    std::size_t cut = path.rfind('\\');
    if (cut == std::string::npos)
        cut = path.rfind(':');
    const std::size_t patternAt = cut == std::string::npos ? 0 : cut + 1;
    try {
        Walk walk(hwnd, isDirectory ? std::string() : path.substr(patternAt));
        const int status = walk.run(fd, path.substr(0, patternAt), std::move(hostDir), atRoot, isDirectory);
        return status >= kListFull ? status : kGoOn;
    } catch (const std::bad_alloc&) {
        SearchState.Running = false;
        return kOutOfMemory;
    }
}

}  // namespace vdlw
