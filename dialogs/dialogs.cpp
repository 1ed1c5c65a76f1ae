/*
 * Opens the auxiliary dialogs modally, one function per command. Each goes through run, which
 * registers the resources before WinDlgBox looks for the template. Where a running search would
 * share state, a busy caller gets the alarm from refused and -1 instead.
 */
#include "dialogs.h"

#include "dialogids.h"
#include "dialogtexts.h"
#include "dirdlg.h"
#include "drivedlg.h"
#include "infodlg.h"
#include "launch.h"

#include "searchsettings.h"

#include "pm.h"

namespace {

int run(HWND owner, PFNWP proc, ULONG id, void* data)
{
    registerDialogResources();
    ULONG result = WinDlgBox(HWND_DESKTOP, owner, proc, 0, id, data);
    // Maps the unsigned error code so that a failed open reads as -1, like a refusal.
    return result == DID_ERROR ? -1 : int(result);
}

int refused()
{
    WinAlarm(HWND_DESKTOP, WA_WARNING);
    return -1;
}

}  // namespace

int runDrivesDialog(HWND owner, bool busy)
{
    if (busy)
        return refused();
    int result = run(owner, wpDrivesDlg, DLG_DRIVES, nullptr);
    WinSetDlgItemText(owner, IDD_MAINCURDIR, StartDir);
    return result;
}

int runDirectoryDialog(HWND owner, bool busy)
{
    if (busy)
        return refused();
    int result = run(owner, wpDirDlg, DLG_DIRECTORY, nullptr);
    WinSetDlgItemText(owner, IDD_MAINCURDIR, StartDir);
    return result;
}

int runExecuteDialog(HWND owner, const char* path)
{
    // A null path becomes an empty command text.
    return run(owner, wpExecuteDlg, DLG_EXECUTE, const_cast<char*>(path ? path : ""));
}

int runSearchInfoDialog(HWND owner, bool busy)
{
    if (busy)
        return refused();
    return run(owner, wpSearchInfoDlg, DLG_SEARCHINFO, nullptr);
}

int runProductInfoDialog(HWND owner)
{
    // A local is enough: WinDlgBox returns only after the dialog has ended.
    USHORT mode = PRODUCTINFO_NORMAL;
    return run(owner, wpProductInfoDlg, DLG_PRODUCTINFO, &mode);
}

int runUsageDialog()
{
    USHORT mode = PRODUCTINFO_USAGE;
    return run(HWND_DESKTOP, wpProductInfoDlg, DLG_PRODUCTINFO, &mode);
}
