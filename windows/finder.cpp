// The Find command: reads the form, prepares the tables and walks every selected drive.
#include "vdlw.h"
#include "vdlwres.h"

#include "dos.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace vdlw {

using namespace win16;

WinSearchState SearchState;
std::vector<ListEntry> ListTable;
std::vector<std::string> PathTable;

namespace {

std::string fieldText(HWND hwnd, int id, std::size_t limit)
{
    std::string buffer(limit + 1, '\0');
    GetDlgItemText(hwnd, id, buffer.data(), static_cast<int>(buffer.size()));
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

// The drive a filespec names ("d:\docs", "D:*.TXT"), as a lower-case letter; 0 for none.
char namedDrive(const std::string& spec)
{
    if (spec.size() < 2 || spec[1] != ':')
        return 0;
    const char c = spec[0];
    if (c >= 'a' && c <= 'z')
        return c;
    if (c >= 'A' && c <= 'Z')
        return static_cast<char>(c - 'A' + 'a');
    return 0;
}

// The current drive and the current directory of each drive a search makes current or enters,
// put back when it ends: a directory filespec or "Entire drive" must not change what the next
// search covers, which field 221 shows.
class CurrentDirs {
public:
    explicit CurrentDirs(const std::string& letters)
    {
        dos::queryCurrentDisk(&drive_, nullptr);
        for (char c : letters) {
            std::string dir;
            if (dos::queryCurrentDir(c - 'a' + 1, &dir) == dos::kOk)
                dirs_.emplace_back(std::string(1, c) + ":\\" + dir);
        }
    }
    void restore() const
    {
        for (const std::string& dir : dirs_)
            dos::setCurrentDir(dir);
        dos::setDefaultDisk(drive_);
    }

private:
    int drive_ = dos::kDriveC;
    std::vector<std::string> dirs_;
};

std::string loadedText(int id)
{
    char buffer[256];
    LoadString(Instance, id, buffer, sizeof buffer);
    return buffer;
}

// A text is added unless the list holds it already: one that only begins with it (*.TXT for
// *.T) would keep the text searched out of the list.
void addToHistory(HWND hwnd, int id, const std::string& text)
{
    if (text.empty())
        return;
    if (SendDlgItemMessage(hwnd, id, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str())) == CB_ERR)
        SendDlgItemMessage(hwnd, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace

bool searchJustEnded()
{
    const WinSearchState& s = SearchState;
    return s.SearchEnded != std::chrono::steady_clock::time_point()
           && std::chrono::steady_clock::now() - s.SearchEnded < std::chrono::milliseconds(500);
}

void doFind(HWND hwnd)
{
    WinSearchState& s = SearchState;
    if (s.Running) {
        // Stop: the search further up this call stack sees the flag at its next test.
        s.Running = false;
        return;
    }
    // A text or filespec longer than a search takes is refused, never searched cut: the fields
    // hold one character more than that, so a longer one is seen here.
    const std::string typedText = fieldText(hwnd, IDC_TEXT, kMaxSearchText + 1);
    const std::string typedPath = fieldText(hwnd, IDC_FILES, kMaxFilespec + 1);
    const bool textTooLong = typedText.size() > static_cast<std::size_t>(kMaxSearchText);
    if (textTooLong || typedPath.size() > static_cast<std::size_t>(kMaxFilespec)) {
        MessageBox(hwnd, loadedText(textTooLong ? IDS_TEXTTOOLONG : IDS_SPECTOOLONG).c_str(), kTitle, MB_OK | MB_ICONHAND);
        SetFocus(GetDlgItem(hwnd, textTooLong ? IDC_TEXT : IDC_FILES));
        return;
    }
    // A "~" that begins the filespec is the home directory.
    Settings.LastPath = typedPath;
    dos::expandHome(Settings.LastPath);
    Settings.ChkDirs = IsDlgButtonChecked(hwnd, IDC_SUBDIRS) ? 1 : 0;
    Settings.ChkCase = IsDlgButtonChecked(hwnd, IDC_IGNORECASE) ? 0 : 1;
    s.FirstOnly = IsDlgButtonChecked(hwnd, IDC_FIRSTONLY) != 0;
    s.EntireDrive = IsDlgButtonChecked(hwnd, IDC_ENTIREDRIVE) != 0;

    s.FilesSearched = s.FoundCount = s.FilesWithMatches = s.Unreadable = 0;
    s.LongestName = s.EntryCount = s.PathCount = 0;
    s.NameWidth = 13;
    ListTable.clear();
    PathTable.clear();
    bool tablesReady = resizeTable(ListTable, 65) && resizeTable(PathTable, 1);
    SendDlgItemMessage(hwnd, IDC_LIST, LB_RESETCONTENT, 0, 0);
    SendDlgItemMessage(hwnd, IDC_LIST, LB_SETHORIZONTALEXTENT, 0, 0);
    SetFocus(GetDlgItem(hwnd, IDC_LIST));

    s.FilesOnly = typedText.empty();
    if (!s.FilesOnly)
        Settings.LastSearch = typedText;

    // The drives to walk: a filespec that names a drive is walked once, on that drive, however
    // many drives are selected; else each selected drive.
    std::string letters;
    if (const char named = namedDrive(Settings.LastPath))
        letters.assign(1, named);
    else
        letters = s.DriveLetters;
    if (letters.empty()) {
        SetDlgItemText(hwnd, IDC_STATUS, loadedText(IDS_NODRIVE).c_str());
        return;
    }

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

    // Case-blind, only a-z fold: a byte from 0x80 up compares as it is, as in the file, so a
    // text always finds itself ("größe" finds "größe").
    if (Settings.ChkCase == 0 && !s.FilesOnly)
        dos::upperAscii(Settings.LastSearch);

    const CurrentDirs startDirs(letters);
    startDraining();
    int status = kGoOn;
    std::string prefix;
    for (char letter : letters) {
        // A drive that cannot be read is named in the final status, not searched in place of
        // the current drive, and not passed over in silence.
        const int drive = letter - 'a' + 1;
        const int ready = dos::driveStatus(drive);
        if (ready != dos::kOk || dos::setDefaultDisk(drive) != dos::kOk) {
            char text[256];
            win16::wsprintf(text, loadedText(ready == dos::kInvalidDrive ? IDS_NOTMAPPED : IDS_NOTREADY).c_str(), letter);
            prefix += text;
            continue;
        }
        if (s.EntireDrive) {
            Settings.ChkDirs = 1;
            dos::setCurrentDir(std::string(1, letter) + ":\\");
        }
        // A directory that does not exist ends the search, named, instead of a search for its
        // name from the parent down.
        std::string missing;
        if (dos::checkSpecDirectory(Settings.LastPath, &missing) == dos::kPathNotFound) {
            std::string text = loadedText(IDS_NODIRECTORY);
            text.replace(text.find("%s"), 2, missing);
            prefix += text + ". ";
            break;
        }
        status = walkDirectory(hwnd, Settings.LastPath);
        if (status != kGoOn)
            break;
    }
    startDirs.restore();
    // Stop clears the flag; a full list or no memory end with a status of their own.
    if (status == kGoOn && !s.Running)
        prefix.insert(0, loadedText(IDS_STOPPED));

    Settings.LastSearch = typedText;   // as typed, also when empty
    s.Running = false;
    SetDlgItemText(hwnd, IDC_FIND, kFindText);
    s.ScanBuffer = outerBuffer;
    buffer.reset();

    if (IsIconic(hwnd)) {
        MessageBeep(0);
        ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    }
    showFinalStatus(hwnd, status, prefix);
    s.SearchEnded = std::chrono::steady_clock::now();
}

}  // namespace vdlw
