#include "walker.h"

#include "dos.h"
#include "matchstore.h"
#include "filescan.h"
#include "pathspec.h"
#include "readahead.h"
#include "scanner.h"
#include "searchsink.h"
#include "sharedrecords.h"

#include <cstring>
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

// A subdirectory level as the walk makes it from names on disk: "dir\sub" (searched with "*.*")
// or "dir\sub\pattern", without resolving anything again.
void prepareSubLevel(const std::string& spec, bool isDirectory, PreparedSpec* level)
{
    level->searchPath = spec;
    if (isDirectory) {
        level->searchPath += "\\*.*";
        level->savedPattern.clear();
    }
    level->namePos = level->searchPath.rfind('\\') + 1;
    if (!isDirectory)
        level->savedPattern.assign(level->searchPath, level->namePos);
    level->wasDirectory = isDirectory;
    CurDirText.assign(level->searchPath, 0, level->namePos);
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

// What a level whose pattern names a directory searches through, kept for the level's life: the
// level's own directory, and its listing of the directory named.
struct NamedDirectory {
    dos::OpenDirectory above;
    dos::DirSearch probe;
};

// A pattern without wildcards may name a directory in the level (`above`, the subdirectory
// from.parentIndex of from.parentDirs), which the level then searches instead, as a filespec
// naming a directory is; null when it names none. Out of line, as what the walk keeps on its
// stack for each level it is in decides how deep a tree it can walk.
[[gnu::noinline]] std::unique_ptr<NamedDirectory> nameDirectory(const std::string& spec, std::size_t cut, int above,
                                                                ReadAhead::LevelSpec& from, PreparedSpec* level)
{
    auto named = std::make_unique<NamedDirectory>();
    std::string host;
    named->above.fd = dos::openListedDirectory(above, *from.parentDirs, from.parentIndex, &host);
    std::size_t found = 0;
    if (dos::findDirectoryNamed(named->above.fd, host, std::string_view(spec).substr(cut + 1), &named->probe, &found)
        != dos::kOk)
        return nullptr;
    dos::FindEntry e;
    named->probe.entryAt(found, &e);
    prepareSubLevel(spec.substr(0, cut + 1) + e.name, true, level);
    from.parentDirectory = named->above.fd;
    from.parentDirs = &named->probe;
    from.parentIndex = found;
    return named;
}

// A level's own listings, when the read-ahead made none.
struct OwnListings {
    dos::DirSearch files, dirs;
};

// One level of the walk, at place `key` of the walk. `spec` is used with the case it has: the
// user's filespec as typed (only its wildcard pattern upper-cased by the top level), and paths
// made from names on disk with their real case. `from` is how the level's directory is opened: by
// the top level's path (no parentDirs) or as a subdirectory of the level above, by descriptor;
// `parent` is the read-ahead's listing of that level, if it made one.
int walkLevel(SearchSink& sink, const std::string& spec, int recurse, ReadAhead::Key& key,
              ReadAhead::LevelSpec from, ReadAhead::Listing* parent)
{
    ReadAhead* const readAhead = ActiveReadAhead;
    DirRecorded = 0;
    PreparedSpec level;
    std::unique_ptr<NamedDirectory> named;
    if (!from.parentDirs) {
        prepareSpec(spec, &level);
    } else {
        const std::size_t cut = spec.rfind('\\');
        const std::string_view pattern = std::string_view(spec).substr(cut + 1);
        const bool directory = from.childPattern.empty();
        prepareSubLevel(spec, directory, &level);
        if (!directory && !dos::hasWildcards(pattern))
            named = nameDirectory(spec, cut, parent ? readAhead->directoryOf(*parent) : from.parentDirectory, from,
                                  &level);
    }
    if (FilesOnly)
        sink.postProgress(static_cast<std::uint32_t>(App.RecordCount), CurDirText);
    const std::size_t length = std::strlen(Settings.LastSearch);
    const auto incFlags = static_cast<std::uint32_t>(static_cast<std::uint16_t>(Settings.IncFlags));
    std::string& path = level.searchPath;
    const std::size_t namePos = level.namePos;

    // A content search passes directories over (they cannot be opened as files): the listing
    // leaves them out. Without date or size criteria, files are examined only when opened.
    const dos::FindScope scope = FilesOnly ? dos::FindScope::All
                                 : App.CriteriaFlags == 0 ? dos::FindScope::FilesByName
                                                          : dos::FindScope::Files;
    from.searchPath = path;
    from.namePos = namePos;
    from.childPattern = level.savedPattern;
    from.mask = incFlags;
    from.scope = scope;
    from.recurse = recurse != 0;
    // With read-ahead the level's listings are made by a reader, often before the walk gets here,
    // and its files are being scanned.
    std::shared_ptr<ReadAhead::Listing> made;
    if (readAhead)
        made = readAhead->enterLevel(key, from, parent, key.empty() ? 0 : key.back());
    // However the level is left, the levels foreseen below it that the walk did not enter go.
    struct LeaveSubtree {
        ReadAhead* readAhead;
        ReadAhead::Listing* listing;
        ~LeaveSubtree()
        {
            if (listing)
                readAhead->leaveSubtree(*listing);
        }
    } leaveSubtree{readAhead, made.get()};

    // Without them the level opens its directory itself, once, for both of its listings.
    dos::OpenDirectory own;
    std::string hostDir;
    bool atRoot = false;
    if (!made)
        own.fd = from.openDirectory(&hostDir, &atRoot);
    // A level read ahead is opened by each thread that needs it, in its own table.
    const int directory = made ? -1 : own.fd;
    reportUnlisted(sink, path, namePos, from.parentDirs != nullptr, made ? !made->unlisted : own.fd >= 0);

    int code = 0;
    // Without read-ahead the level reads its directory once, for its files and its subdirectories.
    std::unique_ptr<OwnListings> listed;
    if (!made) {
        listed = std::make_unique<OwnListings>();
        if (dos::DirSearch::listLevel(directory, hostDir, atRoot, std::string_view(path).substr(namePos), incFlags,
                                      scope, &listed->files, recurse ? &listed->dirs : nullptr)
            == dos::kNoMemory)
            return outOfMemory();
    }
    dos::FindEntry entry;
    std::string host;
    if (made && !FilesOnly) {
        const dos::DirSearch& files = ReadAhead::files(*made);
        const std::size_t count = ReadAhead::fileCount(*made);
        for (std::size_t j = 0; j < count && running(); ++j) {
            files.entryAt(ReadAhead::fileIndex(*made, j), &entry);
            path.replace(namePos, std::string::npos, entry.name);
            code = readAhead->commitFile(sink, *made, j, path, entry);
            reportFailedRead(sink, path, code);
            if (code != 0)
                break;
        }
        readAhead->leaveLevel(*made);
    } else {
        const dos::DirSearch& search = made ? ReadAhead::files(*made) : listed->files;
        for (std::size_t i = 0; i < search.size() && running(); ++i) {
            search.entryAt(i, &entry);
            if (passesCriteria(entry)) {
                path.replace(namePos, std::string::npos, entry.name);
                if (FilesOnly) {
                    const bool isDir = (entry.attr & dos::kAttrDirectory) != 0;
                    if (!(incFlags == dos::kAttrDirectory && !isDir) && !(isDir && isSelfOrParent(entry.name)))
                        code = recordEntry(sink, path, namePos, entry);
                } else {
                    search.hostPathOf(entry.name, &host);
                    code = scanListedFile(sink, path, host, length, entry, directory);
                    reportFailedRead(sink, path, code);
                }
            }
            if (code != 0)
                break;
        }
        if (made)
            readAhead->leaveLevel(*made);
    }
    if (listed)
        listed->files.close();

    if (recurse && running()) {
        // A failed read ended the listing above, not this one: the subdirectories are still
        // walked (the code would otherwise end this listing at its first entry, ".").
        code = 0;
        path.replace(namePos, std::string::npos, "*.*");
        const dos::DirSearch& dirs = made ? ReadAhead::subdirectories(*made) : listed->dirs;
        std::uint32_t child = 0;
        for (std::size_t i = 0; i < dirs.size() && running(); ++i) {
            dirs.entryAt(i, &entry);
            if ((entry.attr & dos::kAttrDirectory) && !isSelfOrParent(entry.name)) {
                std::string sub = path.substr(0, namePos);
                sub += entry.name;
                if (!level.savedPattern.empty()) {
                    sub += '\\';
                    sub += level.savedPattern;
                }
                ReadAhead::LevelSpec next;
                next.childPattern = level.savedPattern;
                next.parentDirectory = directory;
                next.parentDirs = &dirs;
                next.parentIndex = i;
                key.push_back(child++);
                code = walkLevel(sink, sub, recurse, key, std::move(next), made.get());
                key.pop_back();
            }
            if (code != 0)
                break;
        }
    }
    return code < kOutOfOutputSpace ? 0 : code;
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
        return walkLevel(sink, spec, recurse, key, ReadAhead::LevelSpec{}, nullptr);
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
