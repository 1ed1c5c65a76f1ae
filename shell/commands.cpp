#include "commands.h"

#include "browser.h"
#include "dialogs.h"
#include "enginetexts.h"
#include "export.h"
#include "formatline.h"
#include "mainsettingswindow.h"
#include "mainwindow.h"
#include "matchstore.h"
#include "notebook.h"
#include "pathspec.h"
#include "profilesettings.h"
#include "sharedrecords.h"
#include "shelltexts.h"
#include "vdl2dlg.h"
#include "workers.h"

#include "pm.h"

#include <cstring>

namespace {

HWND resultList(HWND hwnd)
{
    return WinWindowFromID(hwnd, IDC_LIST);
}

// The selected line's record, or null when no line is selected. The record is complete and its
// path stays until the next search starts.
const MatchRecord* selectedRecord()
{
    const int line = firstSelectedLine();
    if (line == LIT_NONE)
        return nullptr;
    return &MatchTable[static_cast<std::size_t>(IndexTable[static_cast<std::size_t>(line)])];
}

// The full path of the selected line's file, or null when no line is selected.
const char* selectedPath()
{
    const MatchRecord* record = selectedRecord();
    return record ? record->path : nullptr;
}

void search(HWND hwnd)
{
    // The same command starts and stops: while a request runs it only clears the flag and returns,
    // without starting another search.
    if (RequestRun.Running) {
        RequestRun.Running = false;
        return;
    }
    if (!requestIdle())
        return;   // the stopped request is winding down; LastPath is still the worker's
    // A search text too long for the search is refused with its message, never cut.
    char text[sizeof Settings.LastSearch + 2] = "";
    // The buffer is two bytes larger than the field so that an overlong text stays recognisable.
    // For a field of 10 bytes it takes 11 characters, and a length of 10 or more is refused; an
    // equal buffer would cut the text to 9 and let it pass.
    WinQueryDlgItemText(hwnd, IDC_TEXT, sizeof text, text);
    if (std::strlen(text) >= sizeof Settings.LastSearch) {
        showTableMessage(hwnd, MSG_TEXTTOOLONG, MB_OK | MB_ERROR, false);
        return;
    }
    WinQueryDlgItemText(hwnd, IDC_FILES, sizeof Settings.LastPath, Settings.LastPath);
    if (Settings.LastPath[0] == '\0') {
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, IDC_TEXT));
        return;
    }
    postRequest(hwnd, UM_SEARCH);
}

// Makes the first selected line's file the filespec; further selected lines play no part. A record
// without a path leaves LastPath as it was.
void searchFromSelected(HWND hwnd)
{
    const int line = firstSelectedLine();
    if (line == LIT_NONE)
        return;
    if (requestIdle()) {
        const MatchRecord& record =
            MatchTable[static_cast<std::size_t>(IndexTable[static_cast<std::size_t>(line)])];
        if (record.path)
            copyBounded(Settings.LastPath, record.path, sizeof Settings.LastPath - 1);
    }
    postRequest(hwnd, UM_SEARCH);
}

}  // namespace

void dispatchCommand(HWND hwnd, USHORT id)
{
    switch (id) {
    case IDM_RESORT: postRequest(hwnd, UM_SORT); break;
    case IDM_EXIT:
        WinSetWindowText(hwnd, shellString(IDS_CLOSING));
        WinPostMsg(hwnd, WM_CLOSE, 0, 0);
        break;
    case IDM_SELECTALL:
        // The list selects every line at once; an empty list selects nothing.
        WinSendMsg(resultList(hwnd), LM_SELECTITEM, MPFROMSHORT(LIT_NONE), MPFROMSHORT(TRUE));
        break;
    case IDM_DESELECTALL:
        WinSendMsg(resultList(hwnd), LM_SELECTITEM, MPFROMSHORT(LIT_NONE), MPFROMSHORT(FALSE));
        break;
    case IDM_COPY:
        if (firstSelectedLine() != LIT_NONE)
            postRequest(hwnd, UM_COPYCLIP);
        break;
    case IDM_SAVESELECTED:
        if (firstSelectedLine() != LIT_NONE)
            postRequest(hwnd, UM_SAVESELECTED);
        break;
    case IDM_SAVEALL: postRequest(hwnd, UM_SAVEALL); break;
    case IDM_SEARCHSELECTED: searchFromSelected(hwnd); break;
    case IDM_DRIVES: runDrivesDialog(hwnd, !requestIdle()); break;
    case IDM_DIRECTORY: runDirectoryDialog(hwnd, !requestIdle()); break;
    case IDM_EDIT:
        // A match line opens its file at the match's line.
        if (const MatchRecord* record = selectedRecord(); record && record->path)
            editFile(record->path, record->value >= 0 ? record->line : 0);
        break;
    case IDM_EXECUTE:
        if (const char* path = selectedPath())
            runExecuteDialog(hwnd, shownPath(path).c_str());
        break;
    case IDM_INFO: runSearchInfoDialog(hwnd, !requestIdle()); break;
    case IDM_INDEXTREE: postRequest(hwnd, UM_INDEXTREE); break;
    case IDM_PRODUCTINFO: runProductInfoDialog(hwnd); break;
    case IDM_SEARCH: search(hwnd); break;
    case IDM_SAVESETTINGS: storeSettingsOrSay(hwnd, true); break;
    case IDM_DEFAULTSETTINGS: {
        MainSettingsWindow window(hwnd);
        resetSettings(&window, kAppName);
        break;
    }
    case IDM_SEARCHOPTIONS: openNotebook(hwnd, 1); break;
    case IDM_LISTOPTIONS: openNotebook(hwnd, 2); break;
    case IDM_USERSETTINGS: openNotebook(hwnd, 3); break;
    case IDM_VIEW: createBrowser(hwnd); break;
    default: break;
    }
}
