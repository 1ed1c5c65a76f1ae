// Result list entries: adding them with their lines, and the text each line shows.
#include "vdlw.h"
#include "vdlwres.h"

#include <cstdio>

namespace vdlw {

using namespace win16;

std::size_t characterCount(const std::string& text)
{
    // Continuation bytes of UTF-8 sequences do not count; a byte that is not UTF-8 is shown as
    // one character and counts as one.
    std::size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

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
        // The name column is 13 characters wide (not bytes, so that a UTF-8 name keeps the count
        // column in place) and simply grows for longer names.
        std::string line = "  " + e.name;
        const std::size_t chars = characterCount(e.name);
        if (chars < 13)
            line.append(13 - chars, ' ');
        char count[32];
        std::snprintf(count, sizeof count, " %3llu", static_cast<unsigned long long>(e.matchCount));
        return line + count;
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
    if (length)
        *length = characterCount(listLineText(s.EntryCount - 1));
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
