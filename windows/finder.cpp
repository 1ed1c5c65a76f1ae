// The Find command: reads the form, prepares the tables and walks every selected drive.
#include "vdlw.h"
#include "vdlwres.h"

#include "dos.h"

#include <memory>
#include <new>

namespace vdlw {

using namespace win16;

WinSearchState SearchState;
std::vector<ListEntry> ListTable;
std::vector<std::string> PathTable;

namespace {

std::string fieldText(HWND hwnd, int id)
{
    char buffer[128];
    GetDlgItemText(hwnd, id, buffer, sizeof buffer);
    return buffer;
}

void addToHistory(HWND hwnd, int id, const std::string& text)
{
    if (text.empty())
        return;
    if (SendDlgItemMessage(hwnd, id, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str())) == CB_ERR)
        SendDlgItemMessage(hwnd, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace

void doFind(HWND hwnd)
{
    WinSearchState& s = SearchState;
    if (s.Running) {
        // Stop: the search further up this call stack sees the flag at its next test.
        s.Running = false;
        return;
    }
    Settings.LastPath = fieldText(hwnd, IDC_FILES);
    Settings.ChkDirs = IsDlgButtonChecked(hwnd, IDC_SUBDIRS) ? 1 : 0;
    Settings.ChkCase = IsDlgButtonChecked(hwnd, IDC_IGNORECASE) ? 0 : 1;
    s.FirstOnly = IsDlgButtonChecked(hwnd, IDC_FIRSTONLY) != 0;
    s.EntireDrive = IsDlgButtonChecked(hwnd, IDC_ENTIREDRIVE) != 0;

    s.FilesSearched = s.FoundCount = s.FilesWithMatches = 0;
    s.LongestName = s.EntryCount = s.PathCount = 0;
    ListTable.clear();
    PathTable.clear();
    bool tablesReady = resizeTable(ListTable, 65) && resizeTable(PathTable, 1);
    SendDlgItemMessage(hwnd, IDC_LIST, LB_RESETCONTENT, 0, 0);
    SendDlgItemMessage(hwnd, IDC_LIST, LB_SETHORIZONTALEXTENT, 0, 0);
    SetFocus(GetDlgItem(hwnd, IDC_LIST));

    const std::string typedText = fieldText(hwnd, IDC_TEXT);
    s.FilesOnly = typedText.empty();
    if (!s.FilesOnly)
        Settings.LastSearch = typedText;

    std::unique_ptr<char[]> buffer(tablesReady ? new (std::nothrow) char[kScanBlock] : nullptr);
    if (!buffer) {
        s.Running = false;
        return;
    }
    // A search started from inside a stopped one's message handling keeps that one's buffer
    // intact for when it unwinds.
    char* outerBuffer = s.ScanBuffer;
    s.ScanBuffer = buffer.get();

    SetDlgItemText(hwnd, IDC_FIND, kStopText);
    SetWindowText(hwnd, kTitleSearching);
    s.Running = true;

    addToHistory(hwnd, IDC_FILES, Settings.LastPath);
    addToHistory(hwnd, IDC_TEXT, Settings.LastSearch);

    if (Settings.ChkCase == 0 && !s.FilesOnly)
        AnsiUpper(Settings.LastSearch.data());

    int status = kGoOn;
    for (int i = 0; i < 26 && s.DriveLetters[i]; ++i) {
        // A letter that is no drive is passed over rather than searching the current drive.
        if (dos::setDefaultDisk(s.DriveLetters[i] - 'a' + 1) != dos::kOk)
            continue;
        if (s.EntireDrive) {
            Settings.ChkDirs = 1;
            dos::setCurrentDir(std::string(1, s.DriveLetters[i]) + ":\\");
        }
        status = walkDirectory(hwnd, Settings.LastPath, true);
        if (status != kGoOn)
            break;
    }

    Settings.LastSearch = typedText;   // as typed, also when empty
    s.Running = false;
    SetDlgItemText(hwnd, IDC_FIND, kFindText);
    s.ScanBuffer = outerBuffer;
    buffer.reset();

    if (IsIconic(hwnd)) {
        MessageBeep(0);
        ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    }
    showFinalStatus(hwnd, status);
}

}  // namespace vdlw
