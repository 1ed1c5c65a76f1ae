// The program's start, its main window (a modal dialog) and the viewer command.
#include "vdlw.h"
#include "vdlwres.h"

#include "dos.h"
#include "program.h"

namespace vdlw {

using namespace win16;

HINSTANCE Instance = nullptr;
// Added to each dialog number: 0 picks the standard templates, kLibraryDialogBase the control
// library's series.
int DialogBase = 0;
HFONT ListFont = nullptr;
int ListFontHeight = 12;
HICON MainIcon = nullptr;

int WinMain(HINSTANCE instance, HINSTANCE, char*, int)
{
    Instance = instance;
    // The library only has to be loaded: its window classes serve the second template series.
    HINSTANCE library = LoadLibrary(kControlLibrary);
    DialogBase = libraryLoaded(library) ? kLibraryDialogBase : 0;
    loadWinSettings();
    reportUnusableSettings();
    // SIGTERM closed that box: the program ends before its window opens, with nothing to store.
    if (terminationRequested()) {
        if (libraryLoaded(library))
            FreeLibrary(library);
        return 0;
    }
    ListFont = GetStockObject(ANSI_FIXED_FONT);
    LOGFONT lf{};
    if (GetObject(ListFont, sizeof lf, &lf))
        ListFontHeight = lf.lfHeight;
    FARPROC proc = MakeProcInstance(MAINWNDPROC, instance);
    DialogBox(instance, DialogBase + DLG_MAIN, nullptr, proc);
    FreeProcInstance(proc);
    if (libraryLoaded(library))
        FreeLibrary(library);
    return 0;
}

void initMainWindow(HWND hwnd)
{
    WinSearchState& s = SearchState;
    SetWindowText(hwnd, kTitle);
    centreDialog(hwnd);
    ListTable.clear();
    PathTable.clear();
    resizeTable(ListTable, 2);
    resizeTable(PathTable, 1);
    MainIcon = LoadIcon(Instance, ICON_MAIN);
    if (MainIcon)
        SetClassWord(hwnd, GCW_HICON, reinterpret_cast<std::uintptr_t>(MainIcon));

    int drive = dos::kDriveC;
    dos::queryCurrentDisk(&drive, nullptr);
    std::fill(std::begin(s.DriveLetters), std::end(s.DriveLetters), '\0');
    s.DriveLetters[0] = static_cast<char>('a' + drive - 1);
    makeCurrentDirText(&s.CurrentDirText);
    SetDlgItemText(hwnd, IDC_CURRENTDIR, s.CurrentDirText.c_str());

    if (!Settings.LastPath.empty())
        SendDlgItemMessage(hwnd, IDC_FILES, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Settings.LastPath.c_str()));
    if (!Settings.LastSearch.empty())
        SendDlgItemMessage(hwnd, IDC_TEXT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Settings.LastSearch.c_str()));
    // One character more than a search takes, so that a longer text, typed or pasted, is
    // refused at Find rather than cut where nobody sees it.
    SendDlgItemMessage(hwnd, IDC_TEXT, CB_LIMITTEXT, kMaxSearchText + 1, 0);
    SendDlgItemMessage(hwnd, IDC_FILES, CB_LIMITTEXT, kMaxFilespec + 1, 0);
    SendDlgItemMessage(hwnd, IDC_FILES, CB_SETEXTENDEDUI, TRUE, 0);
    SendDlgItemMessage(hwnd, IDC_TEXT, CB_SETEXTENDEDUI, TRUE, 0);
    SendDlgItemMessage(hwnd, IDC_LIST, WM_SETFONT, reinterpret_cast<WPARAM>(ListFont), FALSE);
    SetDlgItemText(hwnd, IDC_TEXT, Settings.LastSearch.c_str());
    SetDlgItemText(hwnd, IDC_FILES, Settings.LastPath.c_str());
    CheckDlgButton(hwnd, IDC_IGNORECASE, Settings.ChkCase == 0);
    CheckDlgButton(hwnd, IDC_SUBDIRS, Settings.ChkDirs != 0);
}

// Builds the viewer's arguments: the parts of BrowserName, then the file as one single argument,
// so spaces in its path do not split it. Directory and name are joined as they are, so the
// PathTable text must bring its own separator at the end.
std::vector<std::string> viewerCommand(const ListEntry& entry)
{
    std::string path = (entry.pathIndex < PathTable.size() ? PathTable[entry.pathIndex] : std::string()) + entry.name;
    std::vector<std::string> argv = dos::splitArguments(Settings.BrowserName);
    if (argv.empty())
        argv.emplace_back();   // no viewer set: the start fails, the file itself never runs
    std::string host;
    if (dos::hostPath(path, &host) != dos::kOk)
        host = path;
    argv.push_back(host);
    return argv;
}

void showText(HWND hwnd)
{
    LRESULT line = SendDlgItemMessage(hwnd, IDC_LIST, LB_GETCURSEL, 0, 0);
    if (line < 0)
        return;
    LRESULT data = SendDlgItemMessage(hwnd, IDC_LIST, LB_GETITEMDATA, static_cast<WPARAM>(line), 0);
    if (data < 0 || static_cast<std::uint32_t>(data) >= SearchState.EntryCount)
        return;
    const UINT rc = WinExecArgs(viewerCommand(ListTable[static_cast<std::size_t>(data)]), SW_SHOW);
    if (rc < 32) {
        // A viewer that does not start says why, and where another is chosen.
        int cause = IDS_STARTFAILED_OTHER;
        switch (rc) {
        case 2: cause = IDS_STARTFAILED_NOFILE; break;
        case 3: cause = IDS_STARTFAILED_NODIR; break;
        case 5: cause = IDS_STARTFAILED_DENIED; break;
        case 11: cause = IDS_STARTFAILED_NOTPROGRAM; break;
        case EXEC_NOEDITOR: cause = IDS_STARTFAILED_NOEDITOR; break;
        default: break;
        }
        char format[128], because[128], message[1024];
        LoadString(Instance, IDS_STARTFAILED, format, sizeof format);
        LoadString(Instance, cause, because, sizeof because);
        win16::wsprintf(message, format, Settings.BrowserName.c_str(), because);
        MessageBox(hwnd, message, kTitle, MB_OK | MB_ICONHAND);
    }
}

namespace {

void runAndShowDir(HWND hwnd, int templateNumber, DLGPROC proc)
{
    // The directory line is written again after each run, whichever button closed the dialog.
    runDialog(Instance, DialogBase + templateNumber, hwnd, proc);
    SetDlgItemText(hwnd, IDC_CURRENTDIR, SearchState.CurrentDirText.c_str());
}

LRESULT command(HWND hwnd, int id, int code, LPARAM lParam)
{
    switch (id) {
    case IDC_CLOSE:
        SearchState.Running = false;
        EndDialog(hwnd, 0);
        return TRUE;
    case IDC_DIRECTORY:
        runAndShowDir(hwnd, DLG_DIRS, DIRSDLGPROC);
        return TRUE;
    case IDC_DRIVES:
        runAndShowDir(hwnd, DLG_DRIVES, DRIVESDLGPROC);
        return TRUE;
    case IDC_CONFIGURE:
        runDialog(Instance, DialogBase + DLG_CONFIG, hwnd, CONFIGDLGPROC);
        return TRUE;
    case IDC_LISTOPTS:
        runDialog(Instance, DialogBase + DLG_LISTOPTS, hwnd, LISTOPTSDLGPROC);
        return TRUE;
    case IDC_SHOWTEXT:
        showText(hwnd);
        return TRUE;
    case IDC_ABOUT:
        runDialog(Instance, DialogBase + DLG_ABOUT, hwnd, ABOUTDLGPROC);
        return TRUE;
    case IDC_FIND:
        // Enter in the result list reaches the default button, with the focus still in the list:
        // it shows the selected file, as a double click does. A click on the button or its key
        // moves the focus to the button first.
        if (lParam && GetFocus() == GetDlgItem(hwnd, IDC_LIST)) {
            showText(hwnd);
            return TRUE;
        }
        // A click meant for Stop that lands just after the search ended starts no new one.
        if (lParam && !SearchState.Running && searchJustEnded())
            return TRUE;
        doFind(hwnd);
        if (IsWindow(hwnd))
            SetWindowText(hwnd, kTitle);
        return TRUE;
    case IDC_LIST:
        if (code == LBN_DBLCLK)
            showText(hwnd);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

LRESULT MAINWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        initMainWindow(hwnd);
        return TRUE;
    case WM_CTLCOLOR:
        if (GET_WM_CTLCOLOR_TYPE(wParam, lParam) == CTLCOLOR_LISTBOX)
            return reinterpret_cast<LRESULT>(listColors(reinterpret_cast<HDC>(wParam)));
        return FALSE;
    case WM_MEASUREITEM:
        measureListItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_DRAWITEM:
        return drawListItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_COMMAND:
        return command(hwnd, GET_WM_COMMAND_ID(wParam, lParam), GET_WM_COMMAND_CMD(wParam, lParam), lParam);
    case WM_KEYDOWN:
        // Esc during a search stops it, as Stop does; the window stays.
        if (wParam == VK_ESCAPE && SearchState.Running) {
            doFind(hwnd);
            return TRUE;
        }
        return FALSE;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            SearchState.Running = false;
            EndDialog(hwnd, 0);
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        ListTable.clear();
        ListTable.shrink_to_fit();
        PathTable.clear();
        PathTable.shrink_to_fit();
        SearchState.EntryCount = SearchState.PathCount = 0;
        if (MainIcon) {
            DestroyIcon(MainIcon);
            MainIcon = nullptr;
        }
        if (!saveWinSettings())
            reportFailedStore();
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace vdlw
