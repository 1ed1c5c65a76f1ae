#include "walker.h"

#include "dos.h"
#include "exclude.h"
#include "matchstore.h"
#include "filescan.h"
#include "pathspec.h"
#include "readahead.h"
#include "scanner.h"
#include "searchsink.h"
#include "sharedrecords.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

bool running()
{
    return RequestRun.Running.load(std::memory_order_relaxed);
}

// Files-only mode: one file record for an entry that passed. Returns the store's code.
int recordEntry(SearchSink& sink, const std::string& fullPath, std::size_t namePos, const dos::FindEntry& e)
{
    int code = storeName(fullPath);
    if (code != 0)
        return code;
    // The entry's directory without its final "\" ("C:\WORK", or "C:" for a root).
    const std::size_t cut = fullPath.rfind('\\');
    const std::string_view dir = cut == std::string::npos ? std::string_view(fullPath).substr(0, namePos)
                                                          : std::string_view(fullPath).substr(0, cut);
    code = addRecord(sink, dir, 0, &e);
    ++App.FileCount;
    const int r = finishName();
    return code != 0 ? code : r;
}

// The system ran out of descriptors or memory for a level: the search ends as out of memory,
// never with a directory passed over without a word.
int outOfMemory()
{
    RequestRun.Running = false;
    return kOutOfMemory;
}

// A subdirectory the walk found (`found`) whose directory could not be opened is unreadable; the
// top level names what the user asked for, which need not exist.
void reportUnlisted(SearchSink& sink, const std::string& path, std::size_t namePos, bool found, bool opened)
{
    if (found && !opened)
        sink.entryUnreadable(std::string_view(path).substr(0, namePos), true, dos::kPathNotFound);
}

// A failed read (a platform code, below the store's) ends the file: the sink hears of it.
void reportFailedRead(SearchSink& sink, const std::string& path, int code)
{
    if (code > 0 && code < kOutOfOutputSpace)
        sink.entryUnreadable(path, false, code);
}

// A name of a directory's entry appended to the directory's host path.
void appendHostName(std::string& host, std::string_view name)
{
    if (host != "/")
        host += '/';
    host += name;
}

// What a level whose pattern names a directory searches through, kept for the level's life: the
// level's own directory, and its listing of the directory named.
struct NamedDirectory {
    dos::OpenDirectory above;
    dos::DirSearch probe;
};

// A pattern without wildcards may name a directory in the level (the subdirectory
// from.parentIndex of from.parentDirs in `above`, whose host path is `host`), which the level then
// searches instead, as a filespec naming a directory is; null when it names none. Otherwise the
// name found takes the pattern's place in `path` (at `cut` + 1), `host` is extended by it, and
// `from` says how to open it.
std::unique_ptr<NamedDirectory> nameDirectory(std::string& path, std::size_t cut, int above, std::string& host,
                                              ReadAhead::LevelSpec& from)
{
    auto named = std::make_unique<NamedDirectory>();
    named->above.fd = dos::openListedDirectory(above, *from.parentDirs, from.parentIndex, nullptr);
    std::size_t found = 0;
    if (dos::findDirectoryNamed(named->above.fd, host, std::string_view(path).substr(cut + 1), &named->probe, &found)
        != dos::kOk)
        return nullptr;
    dos::FindEntry e;
    named->probe.entryAt(found, &e);
    path.resize(cut + 1);
    path += e.name;
    appendHostName(host, e.name);
    from.parentDirectory = named->above.fd;
    from.parentDirs = &named->probe;
    from.parentIndex = found;
    return named;
}

// What all levels of one walk share, so that a level costs only its own names: the DOS search
// path and the host path of the directory walked, which each level extends and gives back, and
// the level's place in the walk.
struct Walk {
    std::string path;      // the level's search path: its directory, "\", its pattern or a name
    std::string host;      // the level's directory on the host
    std::string topPath;   // the top level's search path, by which it is opened again
    ReadAhead::Key& key;
    std::size_t startLength = 0;   // the start directory: path's first characters, to its "\"
};

// One level of the walk while the walk is in it or below it.
struct Level {
    std::size_t namePos = 0;    // where names go in Walk::path
    std::size_t hostLength = 0; // Walk::host of this level is its first hostLength bytes
    std::string savedPattern;   // what each subdirectory is searched with ("" : all of it)
    std::unique_ptr<NamedDirectory> named;
    std::shared_ptr<ReadAhead::Listing> made;
    // Its own listing of subdirectories, when the read-ahead made none: all a level keeps of its
    // directory while the walk is below it (its files' listing is gone by then).
    std::unique_ptr<dos::DirSearch> ownDirs;
    // Its own descriptor of its directory (-1 when the read-ahead made its listings or it could
    // not be opened). Only the levels nearest the bottom keep theirs: a level further up closes
    // it (`shut`) and opens its directory again when the walk comes back to it, as the directory
    // its listing saw (`device`, `inode`): from the subdirectory's "..", or as it was opened, the
    // entry `openedIndex` of the listing `openedFrom` (null: the top level, by its path).
    int directory = -1;
    bool shut = false;
    std::uint64_t device = 0, inode = 0;
    const dos::DirSearch* openedFrom = nullptr;
    std::size_t openedIndex = 0;
    const dos::DirSearch* dirs = nullptr; // its subdirectories, when they are walked
    std::size_t nextDir = 0;
    std::uint32_t child = 0;

    Level() = default;
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;
    ~Level()
    {
        ownDirs.reset();
        dos::closeDirectory(directory);
        // However the level is left, the levels foreseen below it that the walk did not enter go.
        if (made) {
            ActiveReadAhead->leaveSubtree(*made);
            ActiveReadAhead->release(std::move(made));
        }
    }
    void shutDirectory()
    {
        if (!made && directory >= 0) {
            dos::closeDirectory(directory);
            directory = -1;
            shut = true;
        }
    }
    // Takes `fd` as its directory when it is the one the level had; false (and closed) otherwise.
    bool takeDirectory(int fd)
    {
        struct stat st;
        if (fd >= 0 && fstat(fd, &st) == 0 && st.st_dev == device && st.st_ino == inode) {
            directory = fd;
            shut = false;
            return true;
        }
        dos::closeDirectory(fd);
        return false;
    }
};

// Levels nearest the bottom that keep their directories open: a few, as the table of
// descriptors is shared with the readers and the rest of the program, and a deep tree must not
// need one for each of its levels.
std::size_t openLevelsKept()
{
    struct rlimit limit;
    const rlim_t allowed = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
    return static_cast<std::size_t>(std::clamp<rlim_t>(allowed / 16, 2, 32));
}

// Opens the shut directory of levels[at] again, as the directory it had, from the level above
// (opened again first when it is shut too, and shut again after). False when it is no longer
// there.
bool reopenLevel(const Walk& walk, std::vector<std::unique_ptr<Level>>& levels, std::size_t at)
{
    // Up to the nearest level that can be opened without the one above it.
    std::size_t from = at;
    while (from > 0 && levels[from]->openedFrom && !levels[from]->named && levels[from - 1]->shut)
        --from;
    for (std::size_t k = from; k <= at; ++k) {
        Level& level = *levels[k];
        if (!level.shut)
            continue;
        int fd;
        if (!level.openedFrom) {
            std::string host;
            bool atRoot = false;
            fd = dos::openSearchDirectory(walk.topPath, &host, &atRoot);
        } else {
            const Level* above = k > 0 ? levels[k - 1].get() : nullptr;
            const int in = level.named ? level.named->above.fd
                           : above && above->made ? ActiveReadAhead->directoryOf(*above->made)
                           : above ? above->directory : -1;
            fd = dos::openListedDirectory(in, *level.openedFrom, level.openedIndex, nullptr);
        }
        if (!level.takeDirectory(fd))
            return false;
    }
    for (std::size_t k = from; k < at; ++k)
        levels[k]->shutDirectory();
    return true;
}

// Whether the exclude list leaves out the entry of a level's own listing, counted once: a
// directory is counted where the walk would enter it, unless it does not recurse.
bool excludedFile(const std::string& path, std::size_t namePos, std::size_t startLength, const dos::FindEntry& e,
                  int recurse)
{
    if (!isExcluded(std::string_view(path).substr(0, namePos), startLength, e.name))
        return false;
    if (!(recurse && (e.attr & dos::kAttrDirectory)))
        ExcludedCount.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// Names the walk passes over because no DOS path can hold them: entries that could not be read,
// of the kinds the walk would have taken from the listing.
void reportUnnamed(SearchSink& sink, const dos::DirSearch& listing, bool files, bool directories)
{
    bool directory = false;
    for (std::size_t i = 0; i < listing.unnamedCount(); ++i) {
        const std::string_view name = listing.unnamedAt(i, &directory);
        if (directory ? directories : files)
            sink.entryUnnamed(CurDirText, name, directory);
    }
}

// Lists one level and searches or records its files: the level `level` of `walk`, whose search
// path stands in walk.path and, for a subdirectory, whose host directory stands in walk.host. `top`:
// the user's filespec as typed (only its wildcard pattern upper-cased), for the top level; a
// subdirectory's path is made from names on disk, with their real case. `from` says how its
// directory is opened: as a subdirectory of the level above (`parent` the read-ahead's listing of
// it, if it made one), or by the top level's path (no parentDirs). Returns the code that ended
// its files.
int listLevel(SearchSink& sink, Walk& walk, Level& level, const std::string* top, int recurse,
              ReadAhead::LevelSpec from, ReadAhead::Listing* parent)
{
    // Each level read ahead keeps its place and its path: levels deeper than the read-ahead goes
    // are walked here alone, so that a tree thousands deep costs memory in step with its depth.
    ReadAhead* const readAhead = walk.key.size() <= ReadAhead::kDeepest ? ActiveReadAhead : nullptr;
    DirRecorded = 0;
    std::string& path = walk.path;
    if (top) {
        PreparedSpec prepared;
        prepareSpec(*top, &prepared);
        path = std::move(prepared.searchPath);
        level.namePos = prepared.namePos;
        level.savedPattern = std::move(prepared.savedPattern);
        walk.startLength = level.namePos;
    } else {
        const std::size_t cut = path.rfind('\\');
        const std::string_view pattern = std::string_view(path).substr(cut + 1);
        const bool directory = from.childPattern.empty();
        if (!directory && !dos::hasWildcards(pattern)) {
            const int above = parent && ActiveReadAhead ? ActiveReadAhead->directoryOf(*parent) : from.parentDirectory;
            level.named = nameDirectory(path, cut, above, walk.host, from);
        }
        if (directory || level.named) {
            path += "\\*.*";
            level.savedPattern.clear();
        } else {
            level.savedPattern = std::string(pattern);
        }
        level.namePos = path.rfind('\\') + 1;
        CurDirText.assign(path, 0, level.namePos);
    }
    if (FilesOnly)
        sink.postProgress(static_cast<std::uint32_t>(App.RecordCount), CurDirText);
    const std::size_t length = std::strlen(Settings.LastSearch);
    const auto incFlags = static_cast<std::uint32_t>(static_cast<std::uint16_t>(Settings.IncFlags));
    const std::size_t namePos = level.namePos;

    // A content search passes directories over (they cannot be opened as files): the listing
    // leaves them out. Without date or size criteria, files are examined only when opened.
    const dos::FindScope scope = FilesOnly ? dos::FindScope::All
                                 : App.CriteriaFlags == 0 ? dos::FindScope::FilesByName
                                                          : dos::FindScope::Files;
    if (top || readAhead)
        from.searchPath = path;   // the top level is opened by it
    from.namePos = namePos;
    from.mask = incFlags;
    from.scope = scope;
    from.recurse = recurse != 0;
    from.startLength = walk.startLength;
    // With read-ahead the level's listings are made by a reader, often before the walk gets here,
    // and its files are being scanned.
    if (readAhead) {
        from.childPattern = level.savedPattern;
        level.made = readAhead->enterLevel(walk.key, from, parent, walk.key.empty() ? 0 : walk.key.back());
    }
    ReadAhead::Listing* const made = level.made.get();
    // Without them the level opens its directory itself, once, for both of its listings: a
    // subdirectory in the directory of the level above as that level's listing saw it. A level
    // read ahead is opened by each thread that needs it, in its own table.
    bool atRoot = false;
    if (!made) {
        std::string hostDir;
        if (from.parentDirs && from.parentDirectory < 0 && parent) {
            from.parentDirectory = ActiveReadAhead->directoryOf(*parent);
            if (from.parentDirectory == dos::kNoDescriptor)
                return outOfMemory();
        }
        level.directory = from.openDirectory(&hostDir, &atRoot);
        if (level.directory == dos::kNoDescriptor)
            return outOfMemory();
        struct stat st;
        if (level.directory >= 0 && fstat(level.directory, &st) == 0) {
            level.device = st.st_dev;
            level.inode = st.st_ino;
        }
        level.openedFrom = from.parentDirs;
        level.openedIndex = from.parentIndex;
        if (top) {
            walk.host = std::move(hostDir);
            walk.topPath = path;
        }
    } else if (top) {
        walk.host = ReadAhead::files(*made).hostDirectory();
    }
    level.hostLength = walk.host.size();
    reportUnlisted(sink, path, namePos, from.parentDirs != nullptr, made ? !made->unlisted : level.directory >= 0);

    int code = 0;
    // Without read-ahead the level reads its directory once, for its files and its subdirectories.
    dos::DirSearch ownFiles;
    if (!made) {
        if (recurse)
            level.ownDirs = std::make_unique<dos::DirSearch>();
        if (dos::DirSearch::listLevel(level.directory, walk.host, atRoot, std::string_view(path).substr(namePos),
                                      incFlags, scope, &ownFiles, level.ownDirs.get())
            == dos::kNoMemory)
            return outOfMemory();
    }
    const dos::DirSearch& files = made ? ReadAhead::files(*made) : ownFiles;
    level.dirs = recurse ? (made ? &ReadAhead::subdirectories(*made) : level.ownDirs.get()) : nullptr;
    // A directory of such a name is told of once: by the listing that walks it, if one does.
    reportUnnamed(sink, files, !(FilesOnly && incFlags == dos::kAttrDirectory), level.dirs == nullptr);
    if (level.dirs)
        reportUnnamed(sink, *level.dirs, false, true);

    dos::FindEntry entry;
    std::string host;
    if (made && !FilesOnly) {
        const std::size_t count = ReadAhead::fileCount(*made);
        for (std::size_t j = 0; j < count && running(); ++j) {
            files.entryAt(ReadAhead::fileIndex(*made, j), &entry);
            path.replace(namePos, std::string::npos, entry.name);
            code = readAhead->commitFile(sink, *made, j, path, entry);
            reportFailedRead(sink, path, code);
            if (code != 0)
                break;
        }
    } else {
        for (std::size_t i = 0; i < files.size() && running(); ++i) {
            files.entryAt(i, &entry);
            if (passesCriteria(entry) && !excludedFile(path, namePos, walk.startLength, entry, recurse)) {
                path.replace(namePos, std::string::npos, entry.name);
                if (FilesOnly) {
                    const bool isDir = (entry.attr & dos::kAttrDirectory) != 0;
                    if (!(incFlags == dos::kAttrDirectory && !isDir) && !(isDir && isSelfOrParent(entry.name)))
                        code = recordEntry(sink, path, namePos, entry);
                } else {
                    files.hostPathOf(entry.name, &host);
                    code = scanListedFile(sink, path, host, length, entry, level.directory);
                    reportFailedRead(sink, path, code);
                }
            }
            if (code != 0)
                break;
        }
    }
    if (made)
        readAhead->leaveLevel(*made);
    path.resize(namePos);
    return code;
}

// The walk below the top level `spec`, depth first, with no recursion: the levels it is in are
// kept on a stack of their own, each with no more than its names, so that the depth of a tree
// costs neither the C stack nor memory beyond its length, and only the levels nearest the bottom
// keep a descriptor.
int walkTree(SearchSink& sink, const std::string& spec, int recurse, ReadAhead::Key& key)
{
    Walk walk{{}, {}, {}, key};
    std::vector<std::unique_ptr<Level>> levels;
    const std::size_t kept = openLevelsKept();
    levels.push_back(std::make_unique<Level>());
    int code = listLevel(sink, walk, *levels.back(), &spec, recurse, ReadAhead::LevelSpec{}, nullptr);
    if (!(recurse && running()) || !levels.back()->dirs)
        return code < kOutOfOutputSpace ? 0 : code;
    // Leaves the innermost level for the one above, whose directory is opened again if it was
    // shut: by the ".." of the level left, when that is it still.
    auto leave = [&]() {
        std::unique_ptr<Level> left = std::move(levels.back());
        levels.pop_back();
        if (levels.empty())
            return;
        key.pop_back();
        Level& above = *levels.back();
        walk.host.resize(above.hostLength);
        if (!above.shut || !running())
            return;
        if (left->directory >= 0 && !left->named
            && above.takeDirectory(openat(left->directory, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC)))
            return;
        left.reset();
        if (!reopenLevel(walk, levels, levels.size() - 1)) {
            // Moved or replaced meanwhile: its other subdirectories cannot be reached as listed.
            sink.entryUnreadable(std::string_view(walk.path).substr(0, above.namePos), true, dos::kPathNotFound);
            above.nextDir = above.dirs->size();
        }
    };
    dos::FindEntry entry;
    while (!levels.empty()) {
        Level& at = *levels.back();
        // A failed read ended the level's listing of files, not this one: its subdirectories
        // are still walked.
        const dos::DirSearch& dirs = *at.dirs;
        bool entered = false;
        while (at.nextDir < dirs.size() && running()) {
            const std::size_t i = at.nextDir++;
            dirs.entryAt(i, &entry);
            if (!(entry.attr & dos::kAttrDirectory) || isSelfOrParent(entry.name))
                continue;
            if (isExcluded(std::string_view(walk.path).substr(0, at.namePos), walk.startLength, entry.name)) {
                ExcludedCount.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
            walk.path.resize(at.namePos);
            walk.path += entry.name;
            if (!at.savedPattern.empty()) {
                walk.path += '\\';
                walk.path += at.savedPattern;
            }
            walk.host.resize(at.hostLength);
            appendHostName(walk.host, entry.name);
            ReadAhead::LevelSpec next;
            next.startLength = walk.startLength;
            next.childPattern = at.savedPattern;
            next.parentDirectory = at.directory;
            next.parentDirs = &dirs;
            next.parentIndex = i;
            ReadAhead::Listing* const parent = at.made.get();
            key.push_back(at.child++);
            if (levels.size() >= kept)
                levels[levels.size() - kept]->shutDirectory();
            levels.push_back(std::make_unique<Level>());
            code = listLevel(sink, walk, *levels.back(), nullptr, recurse, std::move(next), parent);
            if (code >= kOutOfOutputSpace) {
                // The list or the memory is exhausted: every level ends, innermost first.
                while (!levels.empty())
                    levels.pop_back();
                return code;
            }
            if (running() && levels.back()->dirs) {
                entered = true;
                break;
            }
            leave();
        }
        if (!entered)
            leave();
    }
    return 0;
}

}  // namespace

// Only the self and parent entries are passed over: on this file system a name beginning with "."
// is an ordinary (hidden) entry.
bool isSelfOrParent(std::string_view name)
{
    return name == "." || name == "..";
}

bool passesCriteria(const dos::FindEntry& e)
{
    const std::uint16_t flags = App.CriteriaFlags;
    if (flags == 0)
        return true;
    if ((flags & CRIT_DATEAFTER) && e.date < App.DateAfter)
        return false;
    if ((flags & CRIT_DATEBEFORE) && e.date > App.DateBefore)
        return false;
    // Sizes are compared at full width, so a file beyond 4 GiB never passes as a small one.
    if ((flags & CRIT_MINSIZE) && e.size < App.MinSize)
        return false;
    if ((flags & CRIT_MAXSIZE) && e.size > App.MaxSize)
        return false;
    return true;
}

int walkDirectory(SearchSink& sink, char* spec, int recurse)
{
    // Only a name pattern is upper-cased: it matches without regard to case all the same. The
    // directories are resolved as typed, so that of "Sub" and "sub" side by side the one typed is
    // searched; upper-cased, the first of them would be taken for either.
    char* last = spec;
    for (char* p = spec; *p; ++p)
        if (*p == '\\' || *p == ':')
            last = p + 1;
    if (std::strpbrk(last, "*?"))
        dos::upperAscii(last);
    try {
        ReadAhead::Key key = ActiveReadAhead ? ActiveReadAhead->beginWalk() : ReadAhead::Key{};
        return walkTree(sink, spec, recurse, key);
    } catch (const std::bad_alloc&) {
        RequestRun.Running = false;
        return kOutOfMemory;
    }
}

int driveReady(SearchSink& sink, int drive)
{
    sink.showWaitPointer(true);
    int rc = drive >= dos::kDriveA && drive < dos::kDriveA + dos::kDriveCount ? dos::driveStatus(drive)
                                                                            : dos::kInvalidDrive;
    if (rc == dos::kDriveLocked)
        rc = 0;   // held by another process, yet readable
    sink.showWaitPointer(false);
    return rc;
}
