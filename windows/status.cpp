// The status field of the main window: progress during a search and the final counts.
#include "vdlw.h"
#include "vdlwres.h"

#include "utf8.h"

#include <chrono>
#include <initializer_list>
#include <cstring>

namespace vdlw {

using namespace win16;

namespace {

// The table's text with each %d in turn replaced by a count, written whole: a count is wider
// than the platform's %d.
std::string withCounts(std::string format, std::initializer_list<std::uint64_t> counts)
{
    std::size_t at = 0;
    for (std::uint64_t count : counts) {
        at = format.find("%d", at);
        if (at == std::string::npos)
            break;
        const std::string digits = std::to_string(count);
        format.replace(at, 2, digits);
        at += digits.size();
    }
    return format;
}

std::string loaded(int id)
{
    char buffer[256];
    LoadString(Instance, id, buffer, sizeof buffer);
    return buffer;
}

// The progress text waits here until the next drain shows it: only then can it be painted, and
// setting a label's text per file would cost more than reading a small file.
HWND progressWindow = nullptr;
std::string progressText;
bool progressPending = false;

void flushProgress()
{
    if (!progressPending)
        return;
    progressPending = false;
    if (IsWindow(progressWindow))
        SetDlgItemText(progressWindow, IDC_STATUS, progressText.c_str());
}

}  // namespace

void showProgress(HWND hwnd, const std::string& text)
{
    progressText = kProgressPrefix + text;
    progressText.resize(utf8::prefixOfBytes(progressText, 159));   // never half a character
    progressWindow = hwnd;
    progressPending = true;
}

void showFinalStatus(HWND hwnd, int status, const std::string& prefix)
{
    const WinSearchState& s = SearchState;
    // The progress of the search is over: its last text must not come back over the counts.
    progressPending = false;
    std::string text = prefix;
    if (status == kListFull) {
        MessageBeep(0);
        text = loaded(IDS_OUTOFSPACE) + text;
    } else if (status == kOutOfMemory) {
        MessageBeep(0);
        text = loaded(IDS_OUTOFMEMORY) + text;
    }
    if (s.FilesOnly) {
        text += withCounts(loaded(IDS_FILESFOUND), {s.FoundCount});
    } else {
        text += withCounts(loaded(IDS_FILESSEARCHED), {s.FilesSearched});
        if (s.FoundCount != 0) {
            text += withCounts(loaded(IDS_MATCHESFOUND), {s.FoundCount, s.FilesWithMatches});
        } else {
            text += loaded(IDS_NOMATCHES);
        }
    }
    if (s.Unreadable == 1)
        text += loaded(IDS_UNREADABLE1);
    else if (s.Unreadable > 1)
        text += withCounts(loaded(IDS_UNREADABLEN), {s.Unreadable});
    SetDlgItemText(hwnd, IDC_STATUS, text.c_str());
}

namespace {

using Clock = std::chrono::steady_clock;
Clock::time_point lastDrain;

}  // namespace

void startDraining()
{
    lastDrain = Clock::time_point();
}

void drainMessageQueue()
{
    // By time, not per buffer or file: one pass over the event loop costs more than scanning a
    // buffer, and 20 ms keeps Stop and painting prompt.
    const Clock::time_point now = Clock::now();
    if (now - lastDrain < std::chrono::milliseconds(20))
        return;
    lastDrain = now;
    flushProgress();
    MSG msg;
    // A source that keeps posting must not hold the search for ever.
    for (int round = 0; round < 64 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++round) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

}  // namespace vdlw
