// Result list entries: adding them with their lines, and the text each line shows.
#include "vdlw.h"
#include "vdlwres.h"

#include <cstdio>

namespace vdlw {

using namespace win16;

std::string listLineText(std::uint32_t index)
{
    if (index >= SearchState.EntryCount || index >= ListTable.size())
        return {};
    const ListEntry& e = ListTable[index];
    const std::string& dir = e.pathIndex < PathTable.size() ? PathTable[e.pathIndex] : std::string();
    switch (e.kind) {
    case kDirectoryEntry:
        return dir;
    case kTextFileEntry: {
        // The name column is 13 wide and simply grows for longer names.
        std::string line(e.name.size() + 32, '\0');
        int n = std::snprintf(line.data(), line.size(), "  %-13s %3u", e.name.c_str(), e.matchCount);
        line.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return line;
    }
    default:
        return dir + e.name;
    }
}

int addListEntry(HWND hwnd, const std::string& text, int kind, std::size_t* length)
{
    WinSearchState& s = SearchState;
    if (kind == kDirectoryEntry) {
        // The table grows without limit: the slot is there, and one spare besides.
        if (PathTable.size() <= s.PathCount && !resizeTable(PathTable, s.PathCount + 1)) {
            s.Running = false;
            return kOutOfMemory;
        }
        PathTable[s.PathCount] = text;
        if (!resizeTable(PathTable, s.PathCount + 2)) {
            s.Running = false;
            return kOutOfMemory;
        }
        ++s.PathCount;
        if (s.FilesOnly)
            return kGoOn;
    }
    if (ListTable.size() <= s.EntryCount && !resizeTable(ListTable, s.EntryCount + 65))
        return kGoOn;
    ListEntry& entry = ListTable[s.EntryCount];
    entry = ListEntry{};
    entry.kind = static_cast<std::uint16_t>(kind);
    entry.pathIndex = s.PathCount - 1;
    if (kind != kDirectoryEntry)
        entry.name = text;
    ++s.EntryCount;
    if (s.EntryCount % 64 == 0 && !resizeTable(ListTable, s.EntryCount + 65)) {
        // No room for the next entries: this one is dropped without a line, and the search goes on.
        --s.EntryCount;
        return kGoOn;
    }
    if (kind != kDirectoryEntry && length)
        *length = listLineText(s.EntryCount - 1).size();
    LRESULT line = SendDlgItemMessage(hwnd, IDC_LIST, LB_ADDSTRING, 0, 0);
    if (line == LB_ERRSPACE || line < 0) {
        // The entry stays without a line; keep the count equal to the lines.
        --s.EntryCount;
        s.Running = false;
        return kListFull;
    }
    SendDlgItemMessage(hwnd, IDC_LIST, LB_SETITEMDATA, static_cast<WPARAM>(line),
                       kind == kDirectoryEntry ? -1 : static_cast<LPARAM>(s.EntryCount - 1));
    return kGoOn;
}

}  // namespace vdlw
