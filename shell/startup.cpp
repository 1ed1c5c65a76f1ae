#include "startup.h"

#include "mainwindow.h"
#include "nationalsettings.h"
#include "profiledlg.h"
#include "profilesettings.h"
#include "readahead.h"
#include "sharedrecords.h"
#include "shellstate.h"
#include "vdl2dlg.h"

#include "pm.h"

#include <thread>

int vdl2Main(int argc, char** argv)
{
    // Before the first thread: the window layer's painting may start a thread per core.
    fitThreadsToAddressSpace(static_cast<int>(std::thread::hardware_concurrency()));
    readNationalSettings();
    const HAB hab = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(hab, 0);
    registerResources();
    // The shared records are static: "creating" them puts them into their start state.
    const std::int16_t order = DateOrder;
    char separator[2] = {DateSeparator[0], DateSeparator[1]};
    resetSharedRecords();
    DateOrder = order;
    DateSeparator[0] = separator[0];
    DateSeparator[1] = separator[1];
    resetShellState();
    if (locateProfile(HWND_DESKTOP, kAppName)) {
        MainCreateData args{argc, argv};
        WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, wpMainDlg, 0, DLG_MAIN, &args);
    }
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
