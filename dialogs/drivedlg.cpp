/*
 * Lists the drives the platform reports and turns the user's selection into DriveList, the current
 * drive and StartDir. The list window holds the only working state: it is filled from the drive
 * map, with DriveList deciding what is selected, and OK reads the letters back from the item
 * texts. The shared settings change only once the first chosen drive has passed its check, so a
 * refused OK or a Cancel leaves them as they were.
 */
#include "drivedlg.h"

#include "dialogids.h"
#include "dialogsupport.h"
#include "dialogtexts.h"

#include "dos.h"
#include "searchsettings.h"

#include "pm.h"

#include <cstdio>
#include <cstring>
#include <string>

void fillDriveList(HWND list, bool multiple)
{
    dlg::showWaitPointer(true);
    WinSendMsg(list, LM_DELETEALL, 0, 0);
    int current = 0;
    std::uint32_t map = 0;
    dos::queryCurrentDisk(&current, &map);
    char letters[dos::kDriveCount + 1] = {};
    int count = 0;
    for (int d = 0; d < dos::kDriveCount; ++d) {
        // Bit 0 of the map is drive A, so a map of 0x0C gives the items for C and D.
        if (!(map & (1u << d)))
            continue;
        char item[6] = {'[', '-', char('A' + d), '-', ']', 0};
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(item));
        // Items are appended to an emptied list, so letters[i] is the drive of item i as long as
        // both grow together; the selection loop depends on it.
        letters[count++] = char('A' + d);
    }
    // Every drive of DriveList is selected wherever it stands in the list, so a list that is not
    // in ascending order, or that does not begin with the current drive (the directory dialog can
    // leave it so), still shows what the next search covers.
    for (int i = 0; i < count; ++i) {
        // The current drive is numbered from 1: 3 gives 'C'.
        bool isCurrent = letters[i] == char('A' + current - 1);
        bool listed = multiple && std::memchr(DriveList, letters[i], std::strlen(DriveList));
        if (isCurrent || listed)
            WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(i), MPFROMSHORT(TRUE));
    }
    dlg::showWaitPointer(false);
}

int queryCurrentDir(char* buffer, std::size_t size)
{
    int drive = 0;
    std::uint32_t map = 0;
    dos::queryCurrentDisk(&drive, &map);
    std::string dir;
    int rc = dos::queryCurrentDir(drive, &dir);
    std::string text = std::string(1, char(drive + 64)) + ":\\" + dir;
    dlg::copyText(buffer, size, text.c_str());
    // One byte is reserved for the terminating null: with size 4, "C:\" fits and returns 0, while
    // "C:\X" returns 1.
    return rc != 0 || text.size() > size - 1 ? 1 : 0;
}

void showDriveError(HWND dialog, int code)
{
    char text[80];
    if (code == dos::kNotReady) {
        dlg::copyText(text, sizeof text, dialogMessage(MSG_NOTREADY).c_str());
    } else {
        std::snprintf(text, sizeof text, dialogString(IDS_DRIVEOPENERROR).c_str(), code);
    }
    WinSetDlgItemText(dialog, IDD_STATUS, text);
}

char driveLetterOfItem(HWND list, int index)
{
    char item[8] = {};
    WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(index, sizeof item), MPFROMP(item));
    // An item whose text could not be read stays empty here and gives 0 as well.
    return std::strlen(item) >= 3 ? item[2] : 0;
}

MRESULT wpDrivesDlg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    HWND list = WinWindowFromID(hwnd, IDD_DRIVELIST);
    switch (msg) {
    case WM_INITDLG:
        centreWindow(hwnd);
        fillDriveList(list, true);
        // Filling reports its selection like a user's; Undo only becomes useful after a change.
        WinEnableWindow(WinWindowFromID(hwnd, IDD_UNDO), FALSE);
        return FALSE;

    case WM_CONTROL:
        if (USHORT1FROMMP(mp1) == IDD_DRIVELIST && USHORT2FROMMP(mp1) == LN_SELECT)
            WinEnableWindow(WinWindowFromID(hwnd, IDD_UNDO), TRUE);
        return 0;

    case WM_COMMAND:
        switch (USHORT1FROMMP(mp1)) {
        case IDD_OK: {
            char chosen[27] = {};
            int n = 0;
            // Each query continues behind the item found before, so the letters arrive in list
            // order; stopping at 26 keeps the last byte of chosen as its null.
            for (SHORT i = SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0));
                 i != LIT_NONE && n < 26;
                 i = SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(i), 0))) {
                if (char letter = driveLetterOfItem(list, i))
                    chosen[n++] = letter;
            }
            if (n == 0)
                return 0;
            WinSetDlgItemText(hwnd, IDD_STATUS, "");
            int drive = chosen[0] - 'A' + 1;
            if (int rc = dlg::checkDrive(drive)) {
                showDriveError(hwnd, rc);
                return 0;
            }
            std::memcpy(DriveList, chosen, sizeof DriveList);
            // The drive must be made current first, because queryCurrentDir reports the directory
            // of whichever drive is current.
            dos::setDefaultDisk(drive);
            queryCurrentDir(StartDir, sizeof StartDir);
            WinDismissDlg(hwnd, 1);
            return 0;
        }
        case IDD_UNDO:
            // DriveList still holds the last accepted choice, so refilling from it discards the
            // unsaved picks.
            fillDriveList(list, true);
            return 0;
        case IDD_CANCEL:
            WinDismissDlg(hwnd, 0);
            return 0;
        default:
            return 0;   // the disabled Help button, nothing else
        }
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
