/*
 * Carries out the settings logic's requests on the main window through window-layer calls. The
 * only state is the window handle: controls are looked up by id on each call, so no control handle
 * can go stale between calls.
 */
#include "mainsettingswindow.h"

#include "vdl2dlg.h"

#include "pm.h"

bool MainSettingsWindow::restoreWindowPos(const char* app, const char* key)
{
    return WinRestoreWindowPos(app, key, main_) != FALSE;
}

void MainSettingsWindow::storeWindowPos(const char* app, const char* key)
{
    WinStoreWindowPos(app, key, main_);
}

std::string MainSettingsWindow::queryItemText(int id, std::size_t limit)
{
    // One byte more than the limit leaves room for the terminating zero: limit 80 makes an 81-byte
    // buffer. The returned length then cuts off the unused zeros.
    std::string text(limit + 1, '\0');
    ULONG n = WinQueryDlgItemText(main_, static_cast<ULONG>(id), static_cast<LONG>(limit + 1),
                                  text.data());
    text.resize(n);
    return text;
}

void MainSettingsWindow::setCheck(int id, bool checked)
{
    WinSendDlgItemMsg(main_, static_cast<ULONG>(id), BM_SETCHECK, MPFROMSHORT(checked ? 1 : 0), 0);
}

void MainSettingsWindow::removePresParams()
{
    const HWND windows[] = {main_, WinWindowFromID(main_, FID_TITLEBAR),
                            WinWindowFromID(main_, IDC_IGNORECASE),
                            WinWindowFromID(main_, IDC_SUBDIRS),
                            WinWindowFromID(main_, IDC_ENTIREDRIVE),
                            WinWindowFromID(main_, IDC_FIRSTONLY),
                            WinWindowFromID(main_, IDC_REGEX),
                            WinWindowFromID(main_, IDC_WHOLEWORDS),
                            WinWindowFromID(main_, IDC_LIST)};
    for (HWND w : windows) {
        // An id without a window gives a null handle, which is passed over.
        if (!w)
            continue;
        WinRemovePresParam(w, PP_BACKGROUNDCOLOR);
        WinRemovePresParam(w, PP_FOREGROUNDCOLOR);
        WinRemovePresParam(w, PP_FONTNAMESIZE);
    }
    // These two fields lose only their colours; a font set on them stays, unlike in the windows
    // above.
    for (USHORT id : {IDC_STATUS, IDC_CURDIR}) {
        HWND w = WinWindowFromID(main_, id);
        WinRemovePresParam(w, PP_BACKGROUNDCOLOR);
        WinRemovePresParam(w, PP_FOREGROUNDCOLOR);
    }
}
