// Stands in for DOS find first / find next over POSIX directories: listings sorted and filtered by
// pattern and attribute mask, with DOS attributes, each directory entered by descriptor and checked
// to be the one its listing saw; relies on openat (openat2 where it exists), fdopendir/readdir, fstatat
// and Linux's statfs.
#include "dosstate.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <dirent.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <memory>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace dos {

namespace {

// The system ran out of descriptors or memory: not a fact about the file tree.
bool shortOfResources(int e)
{
    return e == EMFILE || e == ENFILE || e == ENOMEM;
}

// The entry `name` of the directory `directory` is the mount point of a pseudo file system.
bool isPseudoFileSystem(int directory, const char* name)
{
    const int fd = openat(directory, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct statfs fs;
    const int rc = fstatfs(fd, &fs);
    ::close(fd);
    if (rc != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC: case SYSFS_MAGIC: case CGROUP_SUPER_MAGIC: case CGROUP2_SUPER_MAGIC:
    case DEVPTS_SUPER_MAGIC: case DEBUGFS_MAGIC: case TRACEFS_MAGIC: case SECURITYFS_MAGIC:
    case PSTOREFS_MAGIC: case BPF_FS_MAGIC: case 0x62656570 /* configfs */:
    case BINFMTFS_MAGIC: case EFIVARFS_MAGIC: case SELINUX_MAGIC: case SMACK_MAGIC:
    case NSFS_MAGIC: case 0x19800202 /* mqueue */: case HUGETLBFS_MAGIC:
    case 0x65735543 /* fusectl */: case AUTOFS_SUPER_MAGIC: case 0x67596969 /* rpc_pipefs */:
        return true;
    default:
        return false;
    }
}

}  // namespace

namespace {

bool userMayWrite(const State& s, const struct stat& st)
{
    if (s.uid == 0)
        return true;
    if (st.st_uid == s.uid)
        return st.st_mode & S_IWUSR;
    if (std::find(s.groups.begin(), s.groups.end(), st.st_gid) != s.groups.end())
        return st.st_mode & S_IWGRP;
    return st.st_mode & S_IWOTH;
}

}  // namespace

std::uint32_t attributesOf(const State& s, std::string_view name, const struct stat& st)
{
    std::uint32_t attr = 0;
    if (S_ISDIR(st.st_mode))
        attr |= kAttrDirectory;
    else if (S_ISREG(st.st_mode))
        attr |= kAttrArchived;
    else
        attr |= kAttrSystem;
    if (name.size() > 1 && name[0] == '.' && name != "..")
        attr |= kAttrHidden;
    if (!userMayWrite(s, st))
        attr |= kAttrReadOnly;
    return attr;
}

namespace {

inline bool maskAdmits(std::uint32_t attr, std::uint32_t mask)
{
    return (attr & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~mask) == 0;
}

}  // namespace

int openSearchDirectory(std::string_view searchPath, std::string* hostDir, bool* atRoot, std::string* pattern)
{
    Parsed p;
    std::string root;
    {
        std::unique_lock<std::mutex> guard;
        State& s = lockedState(guard);
        if (parseLocked(s, searchPath, &p) != kOk)
            return -1;
        root = s.roots[p.drive];
    }
    if (p.parts.empty() || p.trailingSeparator)
        return -1;   // no name to match
    // Only the directory is resolved: the pattern is matched case-blind anyway.
    if (pattern)
        *pattern = std::move(p.parts.back());
    p.parts.pop_back();
    resolveCase(root, p.parts);
    *hostDir = joinHost(root, p.parts, p.parts.size());
    *atRoot = p.parts.empty();
    const int fd = open(hostDir->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd >= 0 ? fd : shortOfResources(errno) ? kNoDescriptor : -1;
}

int openListedDirectory(int directory, const DirSearch& listing, std::size_t index, std::string* hostDir)
{
    if (directory < 0 || index >= listing.items_.size())
        return -1;
    const DirSearch::Item& item = listing.items_[index];
    if (!(item.attr & kAttrDirectory))
        return -1;
    const std::string name(listing.names_, item.nameOffset, item.nameLength);
    const int fd = openDirectoryAt(directory, name, item.device, item.inode);
    if (fd >= 0 && hostDir) {
        if (listing.hostDir_.empty())
            hostDir->clear();
        else
            listing.hostPathOf(name, hostDir);
    }
    return fd;
}

namespace {

// The directory just opened as `fd` (errno telling why not, when it is -1), kept only when it is
// the one a listing saw; *seen (when given) its status.
int listedDirectory(int fd, std::uint64_t device, std::uint64_t inode, struct stat* seen)
{
    if (fd < 0)
        return shortOfResources(errno) ? kNoDescriptor : -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_dev != device || st.st_ino != inode) {
        ::close(fd);
        return -1;
    }
    if (seen)
        *seen = st;
    return fd;
}

}  // namespace

int openDirectoryAt(int directory, const std::string& name, std::uint64_t device, std::uint64_t inode)
{
    if (directory < 0)
        return -1;
    // Never through a link, and only the directory the listing saw: one swapped for a link or
    // for another directory since is not entered.
    return listedDirectory(openat(directory, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), device,
                           inode, nullptr);
}

int openDirectoryBelow(int directory, const std::string& below, std::uint64_t device, std::uint64_t inode,
                       struct stat* seen)
{
    if (directory < 0)
        return -1;
    // openat2 resolves the whole way in the kernel and refuses a link at any component; where the
    // system lacks it (or a filter forbids it) each component is opened in the one above instead.
    static std::atomic<bool> unavailable{false};
    int fd = -1;
    bool done = false;
    if (!unavailable.load(std::memory_order_relaxed)) {
        open_how how{};
        how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH;
        fd = static_cast<int>(syscall(SYS_openat2, directory, below.c_str(), &how, sizeof how));
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM && errno != EINVAL && errno != E2BIG))
            done = true;
        else
            unavailable.store(true, std::memory_order_relaxed);
    }
    if (!done) {
        fd = directory;
        for (std::size_t from = 0; from <= below.size();) {
            std::size_t to = below.find('/', from);
            if (to == std::string::npos)
                to = below.size();
            const std::string name = below.substr(from, to - from);
            const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            const int error = errno;
            if (fd != directory)
                ::close(fd);
            fd = next;
            if (fd < 0) {
                errno = error;
                break;
            }
            from = to + 1;
        }
    }
    return listedDirectory(fd, device, inode, seen);
}

int findDirectoryNamed(int directory, std::string_view hostDir, std::string_view name, DirSearch* listing,
                       std::size_t* index)
{
    FindEntry e;
    listing->firstAt(directory, hostDir, false, name, kAttrHidden | kAttrSystem | kAttrDirectory, &e,
                     FindScope::Directories);
    std::size_t found = listing->size();
    for (std::size_t i = 0; i < listing->size(); ++i) {
        listing->entryAt(i, &e);
        if (e.name == "." || e.name == "..")
            continue;
        if (e.name == name) {
            found = i;
            break;
        }
        if (found == listing->size())
            found = i;
    }
    *index = found;
    return found < listing->size() ? kOk : kFileNotFound;
}

int DirSearch::first(std::string_view path, std::uint32_t attrMask, FindEntry* entry, FindScope scope)
{
    close();
    std::string dir, pattern;
    bool atRoot = false;
    const int fd = openSearchDirectory(path, &dir, &atRoot, &pattern);
    if (fd < 0) {
        Parsed p;
        std::unique_lock<std::mutex> guard;
        State& s = lockedState(guard);
        // A search path without a name to match finds nothing; one whose directory cannot be
        // opened cannot be listed.
        if (parseLocked(s, path, &p) == kOk && (p.parts.empty() || p.trailingSeparator))
            return kNoMoreFiles;
        return kPathNotFound;
    }
    const int rc = firstAt(fd, dir, atRoot, pattern, attrMask, entry, scope);
    ::close(fd);
    return rc;
}

int DirSearch::firstAt(int directory, std::string_view hostDir, bool atRoot, std::string_view pattern,
                       std::uint32_t attrMask, FindEntry* entry, FindScope scope, const std::function<bool()>& poll)
{
    close();
    // A description of its own, so that listings of one directory never share a read position.
    if (directory == kNoDescriptor)
        return kNoMemory;
    OpenDirectory own;
    own.fd = directory < 0 ? -1 : openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own.fd < 0)
        return directory >= 0 && shortOfResources(errno) ? kNoMemory : kPathNotFound;
    Wanted wanted{this, pattern, attrMask, scope, true, true};
    const int rc = listInto(own.fd, hostDir, atRoot, &wanted, 1, poll);
    if (rc != kOk) {
        close();   // asked to stop, the listing ends empty; or it could not be listed
        return rc == kStopped ? kNoMoreFiles : rc;
    }
    return next(entry);
}

int DirSearch::listLevel(int directory, std::string_view hostDir, bool atRoot, std::string_view pattern,
                         std::uint32_t attrMask, FindScope scope, DirSearch* files, DirSearch* dirs,
                         const struct stat* unread)
{
    files->close();
    if (dirs)
        dirs->close();
    if (directory == kNoDescriptor)
        return kNoMemory;
    // The level's own descriptor is read, from its start: nobody else lists it.
    if (directory < 0 || (!unread && lseek(directory, 0, SEEK_SET) != 0))
        return kPathNotFound;
    Wanted wanted[2] = {{files, pattern, attrMask, scope, true, true},
                        {dirs, "*.*", attrMask | kAttrDirectory, FindScope::Directories, false, false}};
    if (listInto(directory, hostDir, atRoot, wanted, dirs ? 2 : 1, {}, unread) != kOk)
        return kPathNotFound;
    return files->items_.empty() ? kNoMoreFiles : kOk;
}

int DirSearch::listInto(int dirFd, std::string_view hostDir, bool atRoot, Wanted* wanted, std::size_t count,
                        const std::function<bool()>& poll, const struct stat* known)
{
    // A caller that must stay responsive is asked between stretches of the work.
    constexpr std::size_t kPollEvery = 4096;
    std::size_t sincePoll = 0;
    auto goOn = [&]() {
        if (!poll || ++sincePoll < kPollEvery)
            return true;
        sincePoll = 0;
        return poll();
    };
    State copy;
    {
        std::unique_lock<std::mutex> guard;
        State& s = lockedState(guard);
        copy.uid = s.uid;
        copy.groups = s.groups;
    }
    struct stat dirStat;
    if (known)
        dirStat = *known;
    else if (fstat(dirFd, &dirStat) != 0)
        return kPathNotFound;
    for (std::size_t w = 0; w < count; ++w)
        if (wanted[w].withHost)
            wanted[w].out->hostDir_ = hostDir;

    auto keep = [](DirSearch& out, std::string_view name, const struct stat& st, std::uint32_t attr, bool link) {
        Item item;
        item.nameOffset = static_cast<std::uint32_t>(out.names_.size());
        item.nameLength = static_cast<std::uint32_t>(name.size());
        item.attr = attr;
        packedDateTimeOf(st.st_mtime, &item.date, &item.time);
        item.size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
        item.pending = false;
        item.link = link;
        item.device = st.st_dev;
        item.inode = st.st_ino;
        out.names_.append(name);
        out.items_.push_back(item);
    };

    std::size_t sortedFrom[2] = {0, 0};
    for (std::size_t w = 0; w < count; ++w) {
        const Wanted& want = wanted[w];
        DirSearch& out = *want.out;
        // "." and ".." of a subdirectory, ahead of the sorted names.
        if (want.withDots && !atRoot && (want.mask & kAttrDirectory)
            && (want.scope == FindScope::All || want.scope == FindScope::Directories)) {
            if (matchPattern(want.pattern, "."))
                keep(out, ".", dirStat, attributesOf(copy, ".", dirStat), false);
            struct stat parent;
            if (matchPattern(want.pattern, "..") && fstatat(dirFd, "..", &parent, 0) == 0)
                keep(out, "..", parent, attributesOf(copy, "..", parent), false);
        }
        sortedFrom[w] = out.items_.size();
    }

    // Off the stack, which a walk deep down a tree has used up much of.
    constexpr std::size_t kEntryBytes = 32768;
    const std::unique_ptr<char[]> entries(new char[kEntryBytes]);
    char* const buffer = entries.get();
    for (;;) {
        const ssize_t got = getdents64(dirFd, buffer, kEntryBytes);
        if (got <= 0)
            break;   // the end, or a directory that cannot be read on: what was read is kept
        for (ssize_t at = 0; at < got;) {
            const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
            at += e->d_reclen;
            if (!goOn())
                return kStopped;
            const std::string_view name = e->d_name;
            if (name == "." || name == "..")
                continue;
            const bool unnamed = name.find('\\') != std::string_view::npos;
            const bool hidden = name[0] == '.';
            const unsigned char type = e->d_type;
            // Asked of the file system once for all the listings that need it, and only then.
            struct stat st;
            int statState = 0;   // 0 not asked, 1 known, -1 passed over
            bool link = false;
            for (std::size_t w = 0; w < count; ++w) {
                const Wanted& want = wanted[w];
                DirSearch& out = *want.out;
                const FindScope scope = want.scope;
                // The name decides first: nothing else is asked of the file system for entries
                // that cannot match.
                if (!matchPattern(want.pattern, name))
                    continue;
                if (hidden && !(want.mask & kAttrHidden))
                    continue;
                if (scope == FindScope::FilesByName && type == DT_REG) {
                    // A regular file by its directory entry: nothing more is asked until it is opened.
                    const std::uint32_t attr = kAttrArchived | (hidden ? kAttrHidden : 0);
                    if (!maskAdmits(attr, want.mask))
                        continue;
                    if (unnamed) {
                        out.unnamed_.push_back({std::string(name), false});
                        continue;
                    }
                    Item item{static_cast<std::uint32_t>(out.names_.size()), static_cast<std::uint32_t>(name.size()),
                              attr, 0, 0, 0, true, false, 0, 0};
                    out.names_.append(name);
                    out.items_.push_back(item);
                    continue;
                }
                const bool filesOnly = scope == FindScope::Files || scope == FindScope::FilesByName;
                if (type == DT_DIR && (!(want.mask & kAttrDirectory) || filesOnly))
                    continue;
                // Only directories are asked for: a file is passed over before anything is asked of it.
                if (scope == FindScope::Directories && type != DT_DIR && type != DT_UNKNOWN)
                    continue;
                if (type != DT_DIR && type != DT_REG && type != DT_LNK && type != DT_UNKNOWN
                    && !(want.mask & kAttrSystem))
                    continue;
                if (statState == 0) {
                    statState = -1;
                    if (fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                        // A link to a regular file appears as that file; other links do not appear.
                        link = S_ISLNK(st.st_mode);
                        if (!link || (fstatat(dirFd, e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode)))
                            statState = 1;
                        // A directory of a pseudo file system mounted here is never listed.
                        if (statState == 1 && S_ISDIR(st.st_mode) && st.st_dev != dirStat.st_dev
                            && isPseudoFileSystem(dirFd, e->d_name))
                            statState = -1;
                    }
                }
                if (statState < 0)
                    continue;
                if ((scope == FindScope::Directories && !S_ISDIR(st.st_mode)) || (filesOnly && S_ISDIR(st.st_mode)))
                    continue;
                const std::uint32_t attr = attributesOf(copy, name, st);
                if (!maskAdmits(attr, want.mask))
                    continue;
                if (unnamed) {
                    out.unnamed_.push_back({std::string(name), S_ISDIR(st.st_mode)});
                    continue;
                }
                keep(out, name, st, attr, link);
            }
        }
    }

    for (std::size_t w = 0; w < count; ++w) {
        DirSearch& out = *wanted[w].out;
        const auto before = [&out](const Item& a, const Item& b) {
            return compareNames(std::string_view(out.names_).substr(a.nameOffset, a.nameLength),
                                std::string_view(out.names_).substr(b.nameOffset, b.nameLength))
                < 0;
        };
        const auto from = out.items_.begin() + static_cast<std::ptrdiff_t>(sortedFrom[w]);
        const std::ptrdiff_t n = out.items_.end() - from, run = static_cast<std::ptrdiff_t>(kPollEvery);
        if (!poll || n <= run) {
            std::sort(from, out.items_.end(), before);
            continue;
        }
        // Sorted in runs, then merged run by run, asking the caller in between: a directory of
        // many thousand names never holds it for long.
        for (std::ptrdiff_t i = 0; i < n; i += run) {
            std::sort(from + i, from + std::min(n, i + run), before);
            if (!poll())
                return kStopped;
        }
        for (std::ptrdiff_t width = run; width < n; width *= 2) {
            for (std::ptrdiff_t i = 0; i + width < n; i += 2 * width) {
                std::inplace_merge(from + i, from + i + width, from + std::min(n, i + 2 * width), before);
                if (!poll())
                    return kStopped;
            }
        }
    }
    return kOk;
}

int DirSearch::next(FindEntry* entry)
{
    if (pos_ >= items_.size())
        return kNoMoreFiles;
    fill(pos_++, entry);
    return kOk;
}

void DirSearch::close()
{
    hostDir_.clear();
    names_.clear();
    items_.clear();
    unnamed_.clear();
    pos_ = 0;
}

void DirSearch::fill(std::size_t index, FindEntry* entry) const
{
    const Item& item = items_[index];
    entry->date = item.date;
    entry->time = item.time;
    entry->size = item.size;
    entry->attr = item.attr;
    entry->pending = item.pending;
    entry->link = item.link;
    entry->name.assign(names_, item.nameOffset, item.nameLength);
}

}  // namespace dos
