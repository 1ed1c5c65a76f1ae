// The directory walk: files of a level first, then its subdirectories, depth first.
#include "vdlw.h"
#include "vdlwres.h"

#include "dos.h"

#include <algorithm>

namespace vdlw {

using namespace win16;

int walkDirectory(HWND hwnd, std::string& spec, bool typed)
{
    WinSearchState& s = SearchState;
    s.HeaderAdded = false;
    // Only what the user typed is upper-cased, and only in ASCII, the letters that the file
    // system's case-blind lookup folds: names built from the disk keep their real case, since on
    // Linux two directories may differ in case alone.
    if (typed)
        dos::upperAscii(spec);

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
    std::size_t cut = path.rfind('\\');
    if (cut == std::string::npos)
        cut = path.rfind(':');
    const std::size_t nameAt = cut == std::string::npos ? 0 : cut + 1;
    const std::string pattern = isDirectory ? std::string() : path.substr(nameAt);
    const std::string dirText = path.substr(0, nameAt);
    if (s.FilesOnly)
        showProgress(hwnd, dirText);

    int status = kGoOn;
    {
        dos::DirSearch search;
        dos::FindEntry entry;
        std::string host;
        // Only names are listed and only files opened: a regular file needs no asking about until
        // text mode opens it, and a large directory is listed in a fraction of the time.
        for (int rc = search.first(path, Settings.IncFlags, &entry, dos::FindScope::FilesByName);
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
                if (scanFile(hwnd, dirText + entry.name, &counter, &entry, &host)) {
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
        for (int rc = search.first(dirText + "*.*", Settings.IncFlags | dos::kAttrDirectory, &entry,
                                   dos::FindScope::Directories);
             rc == dos::kOk && s.Running; rc = search.next(&entry)) {
            drainMessageQueue();
            if (!(entry.attr & dos::kAttrDirectory) || entry.name == "." || entry.name == "..")
                continue;
            std::string sub = dirText + entry.name;
            if (!pattern.empty())
                sub += "\\" + pattern;
            status = walkDirectory(hwnd, sub, false);
            if (status != kGoOn)
                break;
        }
    }
    return status >= kListFull ? status : kGoOn;
}

}  // namespace vdlw
