// The status field of the main window: progress during a search and the final counts.
#include "vdlw.h"
#include "vdlwres.h"

#include <climits>
#include <cstring>

namespace vdlw {

using namespace win16;

namespace {

int shown(std::uint32_t count)
{
    return count > static_cast<std::uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(count);
}

std::string loaded(int id)
{
    char buffer[256];
    LoadString(Instance, id, buffer, sizeof buffer);
    return buffer;
}

}  // namespace

void showProgress(HWND hwnd, const std::string& text)
{
    char buffer[160];
    std::string line = kProgressPrefix + text;
    win16::wsprintf(buffer, "%.159s", line.c_str());
    // A cut must not leave half of a character at the end.
    std::size_t n = std::strlen(buffer);
    if (n < line.size())
        while (n > 0 && (static_cast<unsigned char>(line[n]) & 0xC0) == 0x80)
            buffer[--n] = '\0';
    SetDlgItemText(hwnd, IDC_STATUS, buffer);
}

void showFinalStatus(HWND hwnd, int status)
{
    const WinSearchState& s = SearchState;
    std::string text;
    if (status == kListFull) {
        MessageBeep(0);
        text = loaded(IDS_OUTOFSPACE);
    } else if (status == kOutOfMemory) {
        MessageBeep(0);
        text = loaded(IDS_OUTOFMEMORY);
    }
    char buffer[1024];
    if (s.FilesOnly) {
        win16::wsprintf(buffer, loaded(IDS_FILESFOUND).c_str(), shown(s.FoundCount));
        text += buffer;
    } else {
        win16::wsprintf(buffer, loaded(IDS_FILESSEARCHED).c_str(), shown(s.FilesSearched));
        text += buffer;
        if (s.FoundCount != 0) {
            win16::wsprintf(buffer, loaded(IDS_MATCHESFOUND).c_str(), shown(s.FoundCount), shown(s.FilesWithMatches));
            text += buffer;
        } else {
            text += loaded(IDS_NOMATCHES);
        }
    }
    SetDlgItemText(hwnd, IDC_STATUS, text.c_str());
}

void drainMessageQueue()
{
    MSG msg;
    // A source that keeps posting must not hold the search for ever.
    for (int round = 0; round < 64 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++round) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

}  // namespace vdlw
