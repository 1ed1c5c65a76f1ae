// The directory walk: files of a level first, then its subdirectories, depth first.
#include "vdlw.h"
#include "vdlwres.h"

#include "dos.h"

#include <algorithm>

namespace vdlw {

using namespace win16;

int walkDirectory(HWND hwnd, std::string& spec, const WalkParent* parent)
{
    WinSearchState& s = SearchState;
    s.HeaderAdded = false;
    std::string path;
    bool isDirectory = false;
    dos::OpenDirectory level;
    std::string hostDir;
    bool atRoot = false;
    // Kept for the level's life when a pattern names a directory: what it is opened from.
    dos::OpenDirectory named;
    dos::DirSearch probe;
    if (!parent) {
        // Only a wildcard pattern is upper-cased: it matches without regard to case all the same.
        // Directories and names are resolved as typed, so that of "abc" and "ABC" side by side the
        // one typed is searched; upper-cased, a twin that someone planted would be taken for it.
        const std::size_t last = spec.find_last_of("\\:");
        const std::size_t nameAt = last == std::string::npos ? 0 : last + 1;
        if (dos::hasWildcards(std::string_view(spec).substr(nameAt)))
            dos::upperAscii(spec.data() + nameAt);
        if (dos::resolveAndEnter(spec, &path, &isDirectory) != dos::kOk) {
            path = spec;
            isDirectory = false;
        }
        if (isDirectory) {
            if (path.empty() || path.back() != '\\')
                path += '\\';
            path += "*.*";
        }
        level.fd = dos::openSearchDirectory(path, &hostDir, &atRoot);
    } else {
        // A subdirectory found by the walk: "dir\sub" or "dir\sub\pattern", made of names on disk.
        path = spec;
        const std::size_t cut = path.rfind('\\');
        const std::string last = path.substr(cut + 1);
        isDirectory = path.size() == cut + 1;
        WalkParent from = *parent;
        if (!isDirectory && !dos::hasWildcards(last)) {
            // A pattern without wildcards may name a directory here, which is then searched, as a
            // filespec naming a directory is.
            std::string host;
            named.fd = dos::openListedDirectory(from.directory, *from.dirs, from.index, &host);
            std::size_t found = 0;
            if (dos::findDirectoryNamed(named.fd, host, last, &probe, &found) == dos::kOk) {
                dos::FindEntry e;
                probe.entryAt(found, &e);
                path = path.substr(0, cut + 1) + e.name + "\\*.*";
                isDirectory = true;
                from = WalkParent{named.fd, &probe, found};
            }
        }
        if (isDirectory && path.back() == '\\')
            path += "*.*";
        level.fd = dos::openListedDirectory(from.directory, *from.dirs, from.index, &hostDir);
    }
    std::size_t cut = path.rfind('\\');
    if (cut == std::string::npos)
        cut = path.rfind(':');
    const std::size_t nameAt = cut == std::string::npos ? 0 : cut + 1;
    const std::string pattern = isDirectory ? std::string() : path.substr(nameAt);
    const std::string dirText = path.substr(0, nameAt);
    if (s.FilesOnly)
        showProgress(hwnd, dirText);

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
        int rc = search.firstAt(level.fd, hostDir, atRoot, path.substr(nameAt), Settings.IncFlags, &entry,
                                dos::FindScope::FilesByName, poll);
        // Short of descriptors or memory: the search ends as out of memory, never with a
        // directory passed over without a word.
        if (rc == dos::kNoMemory)
            return kOutOfMemory;
        for (;
             rc == dos::kOk && s.Running;
             rc = search.next(&entry)) {
            std::size_t length = 0;
            if (s.FilesOnly) {
                if (!s.HeaderAdded) {
                    status = addListEntry(hwnd, dirText, kDirectoryEntry, nullptr);
                    s.HeaderAdded = true;
                }
                if (status == kGoOn)
                    status = addListEntry(hwnd, entry.name, kFilesOnlyEntry, &length);
                // Counted when listed, so that a full list shows the count of its lines.
                if (status == kGoOn)
                    ++s.FoundCount;
            } else {
                std::uint32_t counter = 0;
                search.hostPathOf(entry.name, &host);
                if (scanFile(hwnd, dirText + entry.name, &counter, &entry, &host, level.fd)) {
                    if (!s.HeaderAdded) {
                        status = addListEntry(hwnd, dirText, kDirectoryEntry, &length);
                        s.HeaderAdded = true;
                    }
                    if (status == kGoOn) {
                        std::uint32_t before = s.EntryCount;
                        std::size_t fileLength = 0;
                        status = addListEntry(hwnd, entry.name, kTextFileEntry, &fileLength);
                        length = std::max(length, fileLength);
                        if (s.EntryCount > before)
                            ListTable[s.EntryCount - 1].matchCount = counter;
                    }
                }
            }
            if (length > s.LongestName) {
                s.LongestName = static_cast<std::uint32_t>(length);
                SendDlgItemMessage(hwnd, IDC_LIST, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(s.LongestName) * 10, 0);
            }
            if (status != kGoOn)
                break;
            // Also between files that are not read (empty, unreadable, or only listed), so that
            // painting and Stop keep working however the walk goes.
            drainMessageQueue();
        }
    }

    if (Settings.ChkDirs && s.Running && status == kGoOn) {
        dos::DirSearch search;
        dos::FindEntry entry;
        if (search.firstAt(level.fd, hostDir, atRoot, "*.*", Settings.IncFlags | dos::kAttrDirectory, &entry,
                           dos::FindScope::Directories, poll)
            == dos::kNoMemory)
            return kOutOfMemory;
        for (std::size_t i = 0; i < search.size() && s.Running; ++i) {
            search.entryAt(i, &entry);
            drainMessageQueue();
            if (!(entry.attr & dos::kAttrDirectory) || entry.name == "." || entry.name == "..")
                continue;
            std::string sub = dirText + entry.name;
            sub += pattern.empty() ? std::string("\\") : "\\" + pattern;
            const WalkParent here{level.fd, &search, i};
            status = walkDirectory(hwnd, sub, &here);
            if (status != kGoOn)
                break;
        }
    }
    return status >= kListFull ? status : kGoOn;
}

}  // namespace vdlw
