#include "dirdlg.h"

#include "dialogids.h"
#include "dialogsupport.h"
#include "drivedlg.h"

#include "dos.h"
#include "os2sound.h"
#include "searchsettings.h"

#include "pm.h"

#include <cstring>
#include <string>

namespace {

// The dialog's record, in its window word 0 from WM_INITDLG until the dialog ends.
struct DirDialog {
    std::string saved;            // StartDir as the dialog opened it, for Cancel
    PFNWP fieldProc = nullptr;    // the path field's own procedure
};

DirDialog* recordOf(HWND dialog)
{
    return static_cast<DirDialog*>(WinQueryWindowPtr(dialog, QWL_USER));
}

void endDialog(HWND hwnd, ULONG result)
{
    // The field's own procedure stays reachable for the messages that still come until the
    // dialog is destroyed; only the saved directory goes.
    if (DirDialog* d = recordOf(hwnd))
        d->saved.clear();
    WinDismissDlg(hwnd, result);
}

int driveOfLetter(char letter)
{
    if (letter >= 'a' && letter <= 'z')
        letter = char(letter - 'a' + 'A');
    return letter >= 'A' && letter <= 'Z' ? letter - 'A' + 1 : 0;
}

// A drive chosen in the drive list (also the selection that filling the list makes).
void driveChosen(HWND hwnd)
{
    HWND list = WinWindowFromID(hwnd, IDD_DRIVELIST);
    SHORT i = SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0));
    if (i == LIT_NONE)
        return;
    int drive = driveOfLetter(driveLetterOfItem(list, i));
    WinSetDlgItemText(hwnd, IDD_STATUS, "");
    if (int rc = dlg::checkDrive(drive)) {
        showDriveError(hwnd, rc);
        return;
    }
    dos::setDefaultDisk(drive);
    queryCurrentDir(StartDir, 255);
    fillDirList(hwnd, IDD_DIRLIST);
}

// A directory entered in the directory list: a step down, or up with "..".
void directoryEntered(HWND hwnd)
{
    HWND list = WinWindowFromID(hwnd, IDD_DIRLIST);
    SHORT i = SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0));
    if (i == LIT_NONE)
        return;
    char name[256] = {};
    WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(i, 256), MPFROMP(name));
    // Relative to the current directory even when the name holds a colon (Linux allows it), so it
    // is never taken for a drive.
    dos::setCurrentDir(std::string(".\\") + name);
    queryCurrentDir(StartDir, 255);
    fillDirList(hwnd, IDD_DIRLIST);
}

void okPressed(HWND hwnd)
{
    std::memset(DriveList, 0, sizeof DriveList);
    WinQueryDlgItemText(hwnd, IDD_PATH, 256, StartDir);
    if (StartDir[1] != ':') {
        HWND list = WinWindowFromID(hwnd, IDD_DRIVELIST);
        SHORT i = SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0));
        if (i != LIT_NONE)
            dos::setDefaultDisk(driveOfLetter(driveLetterOfItem(list, i)));
        queryCurrentDir(StartDir, 255);
    }
    DriveList[0] = StartDir[0];
    dos::upperAscii(DriveList);
    // The typed text may be relative to its drive's directory ("D:tools") or in another case than
    // the names on disk; what became current is the start directory a later search makes current
    // again, so it must not depend on the directory it was typed in. A path that cannot be made
    // current leaves its drive where it was: the next search starts there, and StartDir (shown
    // in the main window) says so.
    const bool taken = dos::setCurrentDir(StartDir) == dos::kOk;
    if (!taken)
        DosBeep(500, 50);
    std::string now = dos::currentDirText(driveOfLetter(StartDir[0]));
    if (!now.empty())
        dlg::copyText(StartDir, 256, now.c_str());
    endDialog(hwnd, 1);
}

void cancelPressed(HWND hwnd)
{
    if (DirDialog* d = recordOf(hwnd)) {
        dlg::copyText(StartDir, sizeof StartDir, d->saved.c_str());
        dos::setDefaultDisk(driveOfLetter(StartDir[0]));
        dos::setCurrentDir(StartDir);
    }
    endDialog(hwnd, 0);
}

}  // namespace

void fillDirList(HWND dialog, ULONG listId)
{
    dlg::showWaitPointer(true);
    WinSetDlgItemText(dialog, IDD_PATH, StartDir);
    HWND list = WinWindowFromID(dialog, listId);
    WinSendMsg(list, LM_DELETEALL, 0, 0);
    dos::DirSearch search;
    dos::FindEntry entry;
    for (int rc = search.first("*.*", dos::kAttrDirectory, &entry); rc == dos::kOk;
         rc = search.next(&entry)) {
        if ((entry.attr & dos::kAttrDirectory) && entry.name != ".")
            WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING),
                       MPFROMP(entry.name.c_str()));
    }
    search.close();
    dlg::showWaitPointer(false);
}

MRESULT wpDirPathField(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    HWND dialog = WinQueryWindow(hwnd, QW_PARENT);
    DirDialog* d = recordOf(dialog);
    if (msg == WM_CHAR) {
        USHORT fs = USHORT1FROMMP(mp1);
        USHORT vk = USHORT2FROMMP(mp2);
        if ((fs & KC_VIRTUALKEY) && !(fs & KC_KEYUP) && (vk == VK_NEWLINE || vk == VK_ENTER)) {
            WinQueryWindowText(hwnd, 256, StartDir);
            if (dos::setCurrentDir(StartDir) != dos::kOk) {
                DosBeep(500, 50);
            } else {
                queryCurrentDir(StartDir, sizeof StartDir);
                fillDirList(dialog, IDD_DIRLIST);
            }
            return TRUE;
        }
    }
    return d && d->fieldProc ? d->fieldProc(hwnd, msg, mp1, mp2) : 0;
}

MRESULT wpDirDlg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG: {
        auto* d = new DirDialog;
        WinSetWindowPtr(hwnd, QWL_USER, d);
        HWND field = WinWindowFromID(hwnd, IDD_PATH);
        d->fieldProc = WinSubclassWindow(field, wpDirPathField);
        centreWindow(hwnd);
        // Long enough for every start directory the program itself puts there (StartDir holds 255
        // characters); a shorter limit would cut a deep directory and OK would then take a path
        // that does not exist.
        WinSendMsg(field, EM_SETTEXTLIMIT, MPFROMSHORT(255), 0);
        // Kept before the drive list's selection runs the drive handling (LN_SELECT), which sets
        // StartDir to the current drive's directory: after an OK on another drive the start
        // directory is not on the current drive, and Cancel must bring back that one.
        d->saved = StartDir;
        fillDriveList(WinWindowFromID(hwnd, IDD_DRIVELIST), false);
        queryCurrentDir(StartDir, sizeof StartDir);
        fillDirList(hwnd, IDD_DIRLIST);
        return FALSE;
    }

    case WM_CONTROL:
        if (USHORT1FROMMP(mp1) == IDD_DRIVELIST && USHORT2FROMMP(mp1) == LN_SELECT)
            driveChosen(hwnd);
        else if (USHORT1FROMMP(mp1) == IDD_DIRLIST && USHORT2FROMMP(mp1) == LN_ENTER)
            directoryEntered(hwnd);
        return 0;

    case WM_COMMAND:
        switch (USHORT1FROMMP(mp1)) {
        case IDD_OK: okPressed(hwnd); break;
        case IDD_CANCEL: cancelPressed(hwnd); break;
        default: break;
        }
        return 0;

    case WM_CLOSE:
        // The system menu's Close is Cancel: the dialog changes the current directories as the
        // user steps through them, and only OK makes such a step the next search's start.
        cancelPressed(hwnd);
        return 0;

    case WM_DESTROY:
        if (DirDialog* d = recordOf(hwnd)) {
            WinSubclassWindow(WinWindowFromID(hwnd, IDD_PATH), d->fieldProc);
            WinSetWindowPtr(hwnd, QWL_USER, nullptr);
            delete d;
        }
        break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
