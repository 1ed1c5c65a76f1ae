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

// Only the self and parent entries are passed over: on this file system a name beginning with "."
// is an ordinary (hidden) entry.
bool isSelfOrParent(const std::string& name)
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

// With read-ahead, the level the walk began last and its directory text.
std::uint64_t LastLevel = 0;
std::string LastLevelText;

// One level of the walk. `spec` is used with the case it has: the user's filespec was
// upper-cased by the top level, and paths made from names on disk keep their real case.

int walkLevel(SearchSink& sink, const std::string& spec, int recurse, bool directory = false)
{
    // With read-ahead the walk runs ahead of the commits, which clear DirRecorded and set
    // CurDirText themselves when they reach a file of a new level.
    ReadAhead* const readAhead = FilesOnly ? nullptr : ActiveReadAhead;
    if (!readAhead)
        DirRecorded = 0;
    PreparedSpec level;
    prepareSpec(spec, &level);
    if (directory && !level.wasDirectory) {
        // A subdirectory found by the walk that cannot be entered is still a directory, not a
        // pattern to look for in its parent: its level lists it, and finds nothing there.
        if (level.searchPath.empty() || level.searchPath.back() != '\\')
            level.searchPath += '\\';
        level.namePos = level.searchPath.size();
        level.searchPath += "*.*";
        level.savedPattern.clear();
        CurDirText.assign(level.searchPath, 0, level.namePos);
    }
    std::uint64_t levelNumber = 0;
    if (readAhead) {
        levelNumber = readAhead->beginLevel();
        LastLevel = levelNumber;
        LastLevelText = CurDirText;
    }
    if (FilesOnly)
        sink.postProgress(static_cast<std::uint32_t>(App.RecordCount), CurDirText);
    const std::size_t length = std::strlen(Settings.LastSearch);
    const auto incFlags = static_cast<std::uint32_t>(static_cast<std::uint16_t>(Settings.IncFlags));
    std::string& path = level.searchPath;
    const std::size_t namePos = level.namePos;

    int code = 0;
    dos::DirSearch own;
    dos::FindEntry entry;
    std::string host;
    // A content search passes directories over (they cannot be opened as files): the listing
    // leaves them out. Without date or size criteria, files are examined only when opened.
    const dos::FindScope scope = FilesOnly ? dos::FindScope::All
                                 : App.CriteriaFlags == 0 ? dos::FindScope::FilesByName
                                                          : dos::FindScope::Files;
    // With read-ahead a reader has made this level's listings already, when the walk could tell
    // its search path beforehand.
    std::unique_ptr<ReadAhead::Listing> made = readAhead ? readAhead->takeListing(path) : nullptr;
    if (made && made->namePos != namePos)
        made.reset();
    dos::DirSearch& search = made ? made->files : own;
    int first = 0;
    if (made) {
        first = made->filesCode;
        entry = made->filesFirst;
    } else {
        first = search.first(path, incFlags, &entry, scope);
    }
    for (int rc = first; rc == 0 && running(); rc = search.next(&entry)) {
        if (passesCriteria(entry)) {
            path.replace(namePos, std::string::npos, entry.name);
            if (FilesOnly) {
                const bool isDir = (entry.attr & dos::kAttrDirectory) != 0;
                if (!(incFlags == dos::kAttrDirectory && !isDir) && !(isDir && isSelfOrParent(entry.name)))
                    code = recordEntry(sink, path, namePos, entry);
            } else if (readAhead) {
                code = readAhead->submit(sink, levelNumber, LastLevelText, path, search.hostDirectory(), entry);
                if (code == 0 && readAhead->levelEnded(levelNumber))
                    break;   // a read error ended this listing
            } else {
                host.assign(search.hostDirectory() == "/" ? std::string_view() : search.hostDirectory());
                host += '/';
                host += entry.name;
                code = scanListedFile(sink, path, host, length, entry);
            }
        }
        if (code != 0)
            break;
    }
    search.close();
    if (readAhead)
        readAhead->flush();

    if (recurse && running()) {
        // A failed read ended the listing above, not this one: the subdirectories are still
        // walked (the code would otherwise end this listing at its first entry, ".").
        code = 0;
        path.replace(namePos, std::string::npos, "*.*");
        dos::DirSearch& dirs = made ? made->dirs : own;
        if (made) {
            first = made->dirsCode;
            entry = made->dirsFirst;
        } else {
            first = dirs.first(path, incFlags | dos::kAttrDirectory, &entry, dos::FindScope::Directories);
        }
        if (readAhead && first == 0) {
            // Ask for the listings of the subdirectories the walk will enter, the first last:
            // readers take the newest first.
            std::vector<std::string> names;
            dos::FindEntry e = entry;
            for (int rc = 0; rc == 0; rc = dirs.next(&e))
                if ((e.attr & dos::kAttrDirectory) && !isSelfOrParent(e.name))
                    names.push_back(e.name);
            for (auto it = names.rbegin(); it != names.rend(); ++it) {
                std::string sub = path.substr(0, namePos) + *it;
                std::size_t subNamePos = sub.size() + 1;
                if (level.savedPattern.empty()) {
                    sub += "\\*.*";
                } else {
                    sub += '\\';
                    sub += level.savedPattern;
                }
                readAhead->prefetchListing(std::move(sub), subNamePos, incFlags, scope);
            }
            dirs.rewind();
            dirs.next(&entry);
        }
        for (int rc = first; rc == 0 && running(); rc = dirs.next(&entry)) {
            if ((entry.attr & dos::kAttrDirectory) && !isSelfOrParent(entry.name)) {
                std::string sub = path.substr(0, namePos);
                sub += entry.name;
                if (!level.savedPattern.empty()) {
                    sub += '\\';
                    sub += level.savedPattern;
                }
                code = walkLevel(sink, sub, recurse, level.savedPattern.empty());
            }
            if (code != 0)
                break;
        }
        dirs.close();
    }
    return code < kOutOfOutputSpace ? 0 : code;
}

}  // namespace

int walkDirectory(SearchSink& sink, char* spec, int recurse)
{
    dos::upperAscii(spec);
    int code = 0;
    try {
        code = walkLevel(sink, spec, recurse);
    } catch (const std::bad_alloc&) {
        RequestRun.Running = false;
        code = kOutOfMemory;
    }
    if (ActiveReadAhead && !FilesOnly) {
        if (const int fatal = ActiveReadAhead->drain(sink); fatal != 0)
            code = fatal;
        // The flag and the text as the sequential walk leaves them: those of the last level it
        // began, which after a stop is the level of the last file committed.
        if (running() || ActiveReadAhead->committedLevel() == 0) {
            if (ActiveReadAhead->committedLevel() != LastLevel)
                DirRecorded = 0;
            CurDirText = LastLevelText;
        }
    }
    return code;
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
