// The About dialog: the program's name and icon.
#include "vdlw.h"
#include "vdlwres.h"

namespace vdlw {

using namespace win16;

// Serves a dialog that has nothing to read back: it is centred when it opens and ends with 1 for
// OK, or 0 for Cancel and a close from the system menu. ABOUTDLGPROC hands every message to it
// unchanged.
LRESULT okCancelDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        centreDialog(hwnd);
        return TRUE;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of this wParam itself, so they are masked off first.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            EndDialog(hwnd, 0);
            return TRUE;
        }
        return FALSE;
    case WM_COMMAND:
        switch (GET_WM_COMMAND_ID(wParam, lParam)) {
        case IDOK:
            EndDialog(hwnd, 1);
            return TRUE;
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

LRESULT ABOUTDLGPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return okCancelDlgProc(hwnd, message, wParam, lParam);
}

}  // namespace vdlw
