#include "profiledlg.h"

#include "dialogs.h"
#include "dos.h"
#include "os2prf.h"
#include "pathspec.h"
#include "profilelocation.h"
#include "profilesettings.h"
#include "shelltexts.h"
#include "vdl2dlg.h"

#include "pm.h"

#include <cstring>
#include <string>

namespace {

const char* gAppName = "";

// OK: the typed directory with "VDL2.INI" behind it becomes the profile path and IniPath. A
// directory too long for the profile path is refused (the dialog stays open) rather than cut
// into a path that names something else.
bool acceptDirectory(HWND hwnd)
{
    char typed[256];
    WinQueryDlgItemText(hwnd, IDC_INIPATH, sizeof typed, typed);
    const std::size_t length = std::strlen(typed);
    const bool separator = length > 0 && (typed[length - 1] == '\\' || typed[length - 1] == '/');
    // A missing separator is counted too, and >= keeps one byte for the terminator: "C:\VDL" gives
    // 6 + 1 + 8 = 15 and so needs 16 bytes.
    if (length + (separator ? 0 : 1) + std::strlen(kProfileFileName) >= sizeof ProfilePath)
        return false;
    return takeProfileDirectory(gAppName, typed);
}

}  // namespace

MRESULT wpIniPathDlg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        gAppName = static_cast<const char*>(PVOIDFROMMP(mp2));
        centreWindow(hwnd);
        WinSetWindowText(hwnd, shellString(IDS_MAINTITLE));
        // The first window a new user sees: it carries the program's icon, which the frame keeps
        // a copy of, so the pointer can go at once.
        if (HPOINTER icon = WinLoadPointer(HWND_DESKTOP, 0, ICON_PROGRAM)) {
            WinSendMsg(hwnd, WM_SETICON, MPFROMLONG(icon), 0);
            WinDestroyPointer(icon);
        }
        WinSendDlgItemMsg(hwnd, IDC_INIPATH, EM_SETTEXTLIMIT, MPFROMSHORT(255), 0);
        WinSetDlgItemText(hwnd, IDC_INIPATH, ProfilePath);
        return FALSE;
    case WM_CONTROL:
        if (USHORT1FROMMP(mp1) == IDC_INIPATH && USHORT2FROMMP(mp1) == EN_CHANGE)
            WinEnableWindow(WinWindowFromID(hwnd, DID_OK),
                            WinQueryWindowTextLength(WinWindowFromID(hwnd, IDC_INIPATH)) > 0);
        return 0;
    case WM_COMMAND:
        switch (USHORT1FROMMP(mp1)) {
        case DID_OK:
            if (WinQueryWindowTextLength(WinWindowFromID(hwnd, IDC_INIPATH)) == 0)
                WinDismissDlg(hwnd, 0);
            else if (acceptDirectory(hwnd))
                WinDismissDlg(hwnd, 1);
            else
                WinAlarm(HWND_DESKTOP, WA_ERROR);
            return 0;
        case DID_CANCEL: WinDismissDlg(hwnd, 0); return 0;
        default: return 0;
        }
    default: return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

namespace {

// When the settings file `host` may not be used, says why in a box naming `shown`. False when the
// session ended that box: the program then ends before its window opens.
bool sayWhyNotUsed(HWND owner, const std::string& host, const std::string& shown)
{
    const dos::StoreFault fault = dos::settingsFileFault(host);
    if (fault == dos::StoreFault::None)
        return true;
    const std::string text = storeFaultMessage(IDS_PROFILENOTUSED, shown.c_str(), fault);
    WinAlarm(HWND_DESKTOP, WA_ERROR);
    WinMessageBox(HWND_DESKTOP, owner, text.c_str(), shellString(IDS_MAINTITLE), 0, MB_OK | MB_WARNING | MB_MOVEABLE);
    return !WinQuerySessionEnding();
}

}  // namespace

bool locateProfile(HWND owner, const char* appName)
{
    // A settings file that may not be used leaves the program with its defaults; the user is
    // told why once, here: for the system profile by its directory, the user's own place.
    std::string dir;
    if (dos::dosPathFromHost(dos::configDirectory(), &dir) != dos::kOk)
        dir = dos::configDirectory();
    if (!sayWhyNotUsed(owner, os2::userProfilePath(), dir))
        return false;
    if (readIniPath(appName)) {
        std::string host;
        return dos::hostPath(ProfilePath, &host) != dos::kOk || sayWhyNotUsed(owner, host, ProfilePath);
    }
    const std::string suggested = suggestedProfileDirectory();
    copyBounded(ProfilePath, suggested.c_str(), sizeof ProfilePath - 1);
    return WinDlgBox(HWND_DESKTOP, owner, wpIniPathDlg, 0, DLG_INIPATH,
                     const_cast<char*>(appName)) == 1;
}
