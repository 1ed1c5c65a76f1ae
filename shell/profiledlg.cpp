#include "profiledlg.h"

#include "dos.h"
#include "os2prf.h"
#include "pathspec.h"
#include "profilesettings.h"
#include "shelltexts.h"
#include "vdl2dlg.h"

#include "pm.h"

#include <cstring>
#include <string>

namespace {

const char* gAppName = "";

// The directory a first run suggests: the port's system directory, where the system profile
// lives, so accepting the suggestion keeps the settings with it.
std::string suggestedDirectory()
{
    std::string dir;
    if (dos::dosPathFromHost(dos::configDirectory(), &dir) != 0)
        dir = "C:\\OS2";
    return dir;
}

// OK: the typed directory with "VDL2.INI" behind it becomes the profile path and IniPath.
// False when it does not fit the profile path (the dialog then stays open).
bool acceptDirectory(HWND hwnd)
{
    char text[256];
    WinQueryDlgItemText(hwnd, IDC_INIPATH, sizeof text, text);
    std::string typed = text;
    if (typed.back() != '\\' && typed.back() != '/')
        typed += '\\';
    char drive[kSplitDriveMax + 1], dir[kSplitPartMax + 1];
    splitPath(typed.c_str(), drive, dir, nullptr, nullptr);
    const std::string path = std::string(drive) + dir + "VDL2.INI";
    if (path.size() >= sizeof ProfilePath)
        return false;
    std::memcpy(ProfilePath, path.c_str(), path.size() + 1);
    PrfWriteProfileString(HINI_USERPROFILE, gAppName, kIniPathKey, ProfilePath);
    return true;
}

}  // namespace

void centreWindow(HWND hwnd)
{
    SWP swp;
    WinQueryWindowPos(hwnd, &swp);
    const LONG x = (WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) - swp.cx) / 2;
    const LONG y = (WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) - swp.cy) / 2;
    WinSetWindowPos(hwnd, HWND_TOP, x, y, 0, 0, SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
}

MRESULT wpIniPathDlg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        gAppName = static_cast<const char*>(PVOIDFROMMP(mp2));
        centreWindow(hwnd);
        WinSetWindowText(hwnd, shellString(IDS_MAINTITLE));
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

bool locateProfile(HWND owner, const char* appName)
{
    if (readIniPath(appName))
        return true;
    const std::string dir = suggestedDirectory();
    copyBounded(ProfilePath, dir.c_str(), sizeof ProfilePath - 1);
    return WinDlgBox(HWND_DESKTOP, owner, wpIniPathDlg, 0, DLG_INIPATH,
                     const_cast<char*>(appName)) == 1;
}
