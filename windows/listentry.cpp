// Result list entries: adding them with their lines, and the text each line shows.
#include "vdlw.h"
#include "vdlwres.h"

#include "utf8.h"

#include <cstdio>

namespace vdlw {

using namespace win16;

namespace {

// A name as the list shows it: blanks at its end as the visible blank, which would else look like
// the padding of the column or the end of the line. The name itself (the viewer's argument) keeps
// its blanks.
std::string shownName(const std::string& name)
{
    std::size_t end = name.size();
    while (end > 0 && name[end - 1] == ' ')
        --end;
    if (end == name.size())
        return name;
    std::string shown = name.substr(0, end);
    for (std::size_t i = end; i < name.size(); ++i)
        shown += "\xe2\x90\xa3";   // U+2423 OPEN BOX
    return shown;
}

}  // namespace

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
        // The name column is as wide as the widest name of the result, at least 13 characters
        // (not bytes, so that a UTF-8 name keeps the count column in place).
        std::string line = "  " + shownName(e.name);
        const std::size_t chars = utf8::characters(e.name);
        if (chars < SearchState.NameWidth)
            line.append(SearchState.NameWidth - chars, ' ');
        char count[32];
        std::snprintf(count, sizeof count, " %3llu", static_cast<unsigned long long>(e.matchCount));
        return line + count;
    }
    default:
        return dir + shownName(e.name);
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
    if (kind == kTextFileEntry && utf8::characters(text) > s.NameWidth) {
        // The lines listed so far move their counts to the wider column.
        s.NameWidth = static_cast<std::uint32_t>(utf8::characters(text));
        InvalidateRect(GetDlgItem(hwnd, IDC_LIST), nullptr, TRUE);
    }
    ++s.EntryCount;
    if (s.EntryCount % 64 == 0 && !resizeTable(ListTable, s.EntryCount + 65)) {
        // No room for the next entries: this one is dropped without a line, and the search goes on.
        --s.EntryCount;
        return kGoOn;
    }
    if (length)
        *length = utf8::characters(listLineText(s.EntryCount - 1));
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
