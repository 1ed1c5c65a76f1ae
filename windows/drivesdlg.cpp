// "Select drives": the drives a search covers.
#include "vdlw.h"
#include "vdlwres.h"

#include "dos.h"

#include <algorithm>

namespace vdlw {

using namespace win16;

// Lets the user pick several drives and stores their letters in SearchState.DriveLetters, which
// doFind walks when the filespec names no drive. Nothing is written before OK, so Cancel and a
// system-menu close need no undoing.
LRESULT DRIVESDLGPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WinSearchState& s = SearchState;
    switch (message) {
    case WM_INITDIALOG:
        centreDialog(hwnd);
        fillDrivesBox(GetDlgItem(hwnd, IDC_DRIVELIST), true);
        return TRUE;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            EndDialog(hwnd, 0);
            return TRUE;
        }
        return FALSE;
    case WM_COMMAND:
        switch (GET_WM_COMMAND_ID(wParam, lParam)) {
        case IDOK: {
            // Zeroed in full, so that a shorter choice leaves no letters of the previous one
            // behind its end.
            std::fill(std::begin(s.DriveLetters), std::end(s.DriveLetters), '\0');
            HWND list = GetDlgItem(hwnd, IDC_DRIVELIST);
            const auto count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
            int n = 0;
            for (int i = 0; i < count && n < 26; ++i) {
                char item[16] = {};
                // LB_GETSEL gives 0 for an unselected item and a negative value on error; both are
                // passed over.
                if (SendMessage(list, LB_GETSEL, static_cast<WPARAM>(i), 0) <= 0
                    || SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) >= static_cast<LRESULT>(sizeof item))
                    continue;
                SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
                s.DriveLetters[n++] = item[2];
            }
            // The first chosen drive becomes current, and the directory text is rebuilt from it:
            // choosing D and E gives a text starting "d:\". With none chosen, drive and text stay
            // as they were and the letters stay empty.
            if (n > 0) {
                dos::setDefaultDisk(s.DriveLetters[0] - 'a' + 1);
                makeCurrentDirText(&s.CurrentDirText);
            }
            EndDialog(hwnd, 1);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(hwnd, 0);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

}  // namespace vdlw
