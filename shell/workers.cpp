// The request worker runs searches, sorts and the export; the loader worker will load files into
// browsers. Each is a thread with its own queue and one object window; the main window reaches
// it only by posted requests and hears back by UM_REQUESTDONE.
#include "workers.h"

#include "browser.h"
#include "export.h"
#include "indextree.h"
#include "mainsink.h"
#include "mainwindow.h"
#include "sharedrecords.h"
#include "shellstate.h"
#include "shelltexts.h"
#include "searchrun.h"
#include "sortandrefill.h"
#include "vdl2dlg.h"

#include "pm.h"

#include <chrono>
#include <thread>

namespace {

constexpr unsigned kWorkerStack = 16384;
// The deltas move each thread within the idle-time class, so the request worker ranks above the
// loader.
constexpr LONG kRequestDelta = 2;
constexpr LONG kLoaderDelta = -10;

void startWorker(RunState& run, LONG delta)
{
    // App and PriorityDelta must be set before _beginthread, because the new thread reads both
    // straight away.
    run.App = &App;
    run.PriorityDelta = delta;
    run.ThreadId = static_cast<std::uint32_t>(_beginthread(workerThread, nullptr, kWorkerStack, &run));
}

void tellToQuit(RunState& run, bool ready, bool& told)
{
    run.Running = false;
    if (told)
        return;
    if (run.ThreadId == static_cast<std::uint32_t>(-1)) {
        // It never started: its quit to the main window, which ends the window's loop, comes
        // from here, or the window could never close.
        told = true;
        WinPostMsg(hwndOf(run.App->MainHwnd), WM_QUIT, 0, 0);
        return;
    }
    if (!ready)
        return;
    told = true;
    WinPostMsg(hwndOf(run.ObjectHwnd), WM_QUIT, 0, 0);
}

// A worker whose ready notice the main window's loop never handled (a session's end can close
// the loop before it came) would wait for its quit for ever: it is told as soon as its object
// window exists, or found already ended.
void tellUnannounced(RunState& run, bool ready, bool& told)
{
    TID tid = run.ThreadId;
    if (ready || told || tid == 0 || tid == static_cast<TID>(-1))
        return;
    while (!run.ObjectHwnd.load()) {
        if (DosWaitThread(&tid, DCWW_NOWAIT) != ERROR_THREAD_NOT_TERMINATED)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    tellToQuit(run, true, told);
}

}  // namespace

void workerThread(void* arg)
{
    auto* run = static_cast<RunState*>(arg);
    DosSetPriority(PRTYS_THREAD, PRTYC_IDLETIME, run->PriorityDelta, 0);
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    // Keeps system shutdown from putting a WM_QUIT in this queue; the worker ends when tellToQuit
    // posts one.
    WinCancelShutdown(hmq, TRUE);
    WinRegisterClass(hab, "ObjectWindow", wpObjectWindow, 0, 4);
    HWND object = WinCreateWindow(HWND_OBJECT, "ObjectWindow", "", 0, 0, 0, 0, 0, HWND_OBJECT,
                                  HWND_BOTTOM, 0, run, nullptr);
    // Stored before the ready notice is posted, since the main thread posts to this handle as soon
    // as it has seen the notice.
    run->ObjectHwnd = handleOf(object);
    const HWND main = hwndOf(run->App->MainHwnd);
    WinPostMsg(main, UM_REQUESTDONE, MPFROMLONG(UM_WORKERREADY), MPFROMP(run));
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, 0, 0, 0))
        WinDispatchMsg(hab, &qmsg);
    WinPostMsg(main, WM_QUIT, 0, 0);
    run->Running = false;
    WinDestroyWindow(object);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
}

MRESULT wpObjectWindow(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_CREATE) {
        WinSetWindowPtr(hwnd, QWL_USER, PVOIDFROMMP(mp1));
        return 0;
    }
    auto* run = static_cast<RunState*>(WinQueryWindowPtr(hwnd, QWL_USER));
    if (!run)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    const HWND requester = HWNDFROMMP(mp1);
    const HWND main = hwndOf(run->App->MainHwnd);
    const HAB hab = static_cast<HAB>(reinterpret_cast<std::uintptr_t>(run->App->Hab));
    switch (msg) {
    case UM_SEARCH: {
        MainSink sink(main);
        runSearch(sink);
        WinPostMsg(requester, UM_REQUESTDONE, MPFROMLONG(UM_SEARCH), 0);
        // Files-only records reached no list line during the search: the list is filled by the
        // sort. The reply is queued before this command, and the window handles both in order.
        if (FilesOnly && Settings.SortOpts > 0)
            WinSendMsg(main, WM_COMMAND, MPFROMSHORT(IDM_RESORT), 0);
        return 0;
    }
    case UM_SORT: {
        MainSink sink(main);
        sortAndRefill(sink);
        break;
    }
    case UM_INDEXTREE: {
        MainSink sink(main);
        indexThisTree(sink, main);
        break;
    }
    case UM_COPYCLIP: copySelected(main, hab); break;
    case UM_SELECTALL: {
        const HWND list = WinWindowFromID(main, IDC_LIST);
        const LONG n = LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0));
        for (LONG i = 0; i < n && run->Running; ++i)
            WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(i), MPFROMSHORT(TRUE));
        break;
    }
    case UM_SAVESELECTED: saveLines(main, hab, 0); break;
    case UM_SAVEALL: saveLines(main, hab, 1); break;
    case UM_LOADFILE: return serveLoadRequest(run, mp1, mp2);   // the loader's only request
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    WinPostMsg(requester, UM_REQUESTDONE, MPFROMLONG(msg), 0);
    return 0;
}

bool startWorkers()
{
    startWorker(RequestRun, kRequestDelta);
    startWorker(LoaderRun, kLoaderDelta);
    const auto failed = static_cast<std::uint32_t>(-1);
    return RequestRun.ThreadId != failed && LoaderRun.ThreadId != failed;
}

// Both flags are needed. After Stop, Running is already false while the worker is still winding
// down, and requestOutstanding stays true until its reply is handled.
bool requestIdle()
{
    return !RequestRun.Running && !Shell.requestOutstanding;
}

void postRequest(HWND hwnd, ULONG code)
{
    if (RequestRun.Running) {
        RequestRun.Running = false;   // Stop: the work ends at its next test; its reply follows
        return;
    }
    if (Shell.requestOutstanding)
        return;
    if (!Shell.requestReady) {
        // There is one slot, so a later request made before the worker is ready replaces the
        // earlier one.
        RequestRun.PendingRequest = code;
        return;
    }
    if (code != UM_SAVESELECTED && code != UM_SAVEALL)
        WinSendMsg(hwnd, UM_DISABLEMENUS, 0, 0);
    // A search or sort rebuilds the records the browsers stand on: they close first.
    if (code == UM_SEARCH || code == UM_SORT)
        closeAllBrowsers();
    // Set before posting, because the worker may start at once and its loops would take a false
    // Running for Stop.
    RequestRun.Running = true;
    Shell.requestOutstanding = true;
    setRefusedCommands(hwnd, true);
    if (!WinPostMsg(hwndOf(RequestRun.ObjectHwnd), code, MPFROMHWND(hwnd), 0)) {
        // The worker is gone (the program is ending): nothing will answer.
        RequestRun.Running = false;
        Shell.requestOutstanding = false;
        setRefusedCommands(hwnd, false);
        WinSendMsg(hwnd, UM_ENABLEMENUS, 0, 0);
    }
}

void handleReply(HWND hwnd, ULONG code, MPARAM mp2)
{
    if (code == UM_WORKERREADY) {
        auto* run = static_cast<RunState*>(PVOIDFROMMP(mp2));
        if (run == &LoaderRun) {
            Shell.loaderReady = true;
            if (Shell.closing)
                tellToQuit(LoaderRun, true, Shell.loaderQuitSent);
            return;
        }
        if (run == &RequestRun) {
            // Must precede the postRequest call below, which would otherwise just store the
            // pending code again.
            Shell.requestReady = true;
            if (Shell.closing) {
                tellToQuit(RequestRun, true, Shell.requestQuitSent);
                return;
            }
            if (RequestRun.PendingRequest != 0) {
                const ULONG pending = RequestRun.PendingRequest;
                RequestRun.PendingRequest = 0;
                postRequest(hwnd, pending);
                // Falling through would clear the Running flag that postRequest has just set and
                // so stop the request as it starts.
                return;
            }
        }
    }
    if (code == UM_SEARCH)
        WinSetWindowText(hwnd, shellString(IDS_MAINTITLE));
    // The ready notice answers no request, so it leaves the outstanding flag and the record count
    // alone.
    if (code != UM_WORKERREADY) {
        Shell.requestOutstanding = false;
        Shell.recordsAtReply = App.RecordCount;
        setRefusedCommands(hwnd, false);
    }
    WinSendMsg(hwnd, UM_ENABLEMENUS, 0, 0);
    RequestRun.Running = false;
}

void tellWorkersToQuit()
{
    // Set first, so that a ready notice handled later makes handleReply send the quit that is
    // skipped here.
    Shell.closing = true;
    tellToQuit(RequestRun, Shell.requestReady, Shell.requestQuitSent);
    tellToQuit(LoaderRun, Shell.loaderReady, Shell.loaderQuitSent);
}

void waitForWorkers()
{
    tellUnannounced(RequestRun, Shell.requestReady, Shell.requestQuitSent);
    tellUnannounced(LoaderRun, Shell.loaderReady, Shell.loaderQuitSent);
    for (RunState* run : {&RequestRun, &LoaderRun}) {
        TID tid = run->ThreadId;
        if (tid != 0 && tid != static_cast<TID>(-1))
            DosWaitThread(&tid, DCWW_WAIT);
        run->ThreadId = 0;
    }
}
