// Browser windows: opening one on a result line, its editor, the load reply, closing.
#include "browser.h"
#include "browserids.h"
#include "browserrecord.h"

#include "dos.h"
#include "matchstore.h"
#include "reporterror.h"
#include "sharedrecords.h"

#include "os2sound.h"
#include "pm.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

std::vector<BrowserRecord*>* OpenBrowsers = nullptr;

namespace {

// The procedures that subclassing replaced; all browsers are alike.
PFNWP gFrameProc = nullptr;
PFNWP gEditorProc = nullptr;

// Records of browsers closed while the loader worker still held them (guarded by the load lock).
std::vector<BrowserRecord*> gOrphans;

// The port keeps no last-error code for windows; creation failures report this.
constexpr unsigned kNoErrorCode = 0;

constexpr ULONG kFrameFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER |
                              FCF_MINBUTTON | FCF_MAXBUTTON | FCF_TASKLIST | FCF_ACCELTABLE;
constexpr ULONG kEditorStyle = WS_VISIBLE | MLS_READONLY | MLS_HSCROLL | MLS_VSCROLL;

HWND mainWindow()
{
    return static_cast<HWND>(reinterpret_cast<std::uintptr_t>(App.MainHwnd));
}
HWND resultList()
{
    return static_cast<HWND>(reinterpret_cast<std::uintptr_t>(App.ListHwnd));
}
HWND loaderWindow()
{
    return static_cast<HWND>(reinterpret_cast<std::uintptr_t>(LoaderRun.ObjectHwnd.load()));
}

BrowserRecord* recordOf(HWND frame)
{
    return static_cast<BrowserRecord*>(WinQueryWindowPtr(frame, QWL_USER));
}

// The frame's menu bar, also each of its items, so the bar shows that it takes nothing.
void enableMenuBar(HWND frame, bool on)
{
    const HWND menu = WinWindowFromID(frame, FID_MENU);
    WinEnableWindow(menu, on);
    for (USHORT id : {IDB_CLOSE, IDB_PREVIOUS, IDB_NEXT, IDB_PREVFILE, IDB_NEXTFILE, MENU_FINDOTHER})
        WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE),
                   MPFROM2SHORT(MIA_DISABLED, on ? 0 : MIA_DISABLED));
}

// A fresh editor as the frame's client, for text or for the bytes of a binary file; false when it
// could not be made (the browser is then gone).
bool createEditor(HWND frame, BrowserRecord* rec, bool binary, std::uint64_t capacity)
{
    if (HWND old = WinWindowFromID(frame, FID_CLIENT)) {
        // Emptied first: the window itself goes when the event loop next runs, and its text would
        // otherwise stay beside the new editor's for the whole load.
        WinSetWindowText(old, "");
        WinDestroyWindow(old);
    }
    rec->EditorHwnd = 0;
    const HWND editor = WinCreateWindow(frame, WC_MLE, "", kEditorStyle, 0, 0, 0, 0, frame,
                                        HWND_TOP, FID_CLIENT, nullptr, nullptr);
    if (!editor) {
        reportError(browserText(IDS_MLEFAILED), kNoErrorCode & 0xFFFF);
        WinDestroyWindow(frame);
        return false;
    }
    PFNWP old = WinSubclassWindow(editor, wpBrowserEditor);
    if (!gEditorProc)
        gEditorProc = old;
    const ULONG white = 0xFFFFFF, black = 0;
    WinSetPresParam(editor, PP_BACKGROUNDCOLOR, sizeof white, &white);
    WinSetPresParam(editor, PP_FOREGROUNDCOLOR, sizeof black, &black);
    static const char kFont[] = "8.Courier";
    WinSetPresParam(editor, PP_FONTNAMESIZE, sizeof kFont, kFont);
    WinSendMsg(frame, WM_UPDATEFRAME, 0, 0);
    if (binary) {
        WinSendMsg(editor, MLM_SETWRAP, MPFROMLONG(TRUE), 0);
        WinSendMsg(editor, MLM_SETBYTEVIEW, MPFROMLONG(TRUE), 0);
    }
    WinSendMsg(editor, MLM_SETTEXTLIMIT, MPFROMLONG(static_cast<LONG>(capacity)), 0);
    rec->EditorHwnd = editor;
    return true;
}

// The menu bar's Esc item: "ESC=Stop" while a search on runs, else "ESC=Close".
void setEscapeItem(HWND frame, bool stops)
{
    const HWND menu = WinWindowFromID(frame, FID_MENU);
    WinSendMsg(menu, MM_SETITEMTEXT, MPFROMSHORT(IDB_CLOSE), MPFROMP(browserText(stops ? IDS_ESCSTOP : IDS_ESCCLOSE)));
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(IDB_CLOSE, TRUE), MPFROM2SHORT(MIA_DISABLED, 0));
}

// Posts the load (or the search on) that the record's load fields describe to the loader worker.
void postLoad(HWND frame, BrowserRecord* rec)
{
    if (!rec->loadSeek)
        WinSetWindowText(frame, browserText(IDS_LOADING));
    enableMenuBar(frame, false);
    rec->cancelled = false;
    rec->awaitingReply = true;
    {
        std::lock_guard<std::mutex> guard(browserLoadLock());
        rec->workerHolds = true;
    }
    const HWND loader = loaderWindow();
    if (!loader || !WinPostMsg(loader, UM_LOADFILE, MPFROMHWND(frame), MPFROMP(rec))) {
        // No loader to take it (not started yet, or the program is ending): the load fails.
        {
            std::lock_guard<std::mutex> guard(browserLoadLock());
            rec->workerHolds = false;
        }
        WinPostMsg(frame, UM_REQUESTDONE, MPFROMLONG(UM_LOADFILE), MPFROMLONG(dos::kNotReady));
    }
}

// Command 124: a fresh editor for CurrentRecord's file, and the load of the part that holds its
// match posted to the loader.
void createEditorAndLoad(HWND frame, BrowserRecord* rec)
{
    const MatchRecord& r = MatchTable[static_cast<std::size_t>(rec->CurrentRecord)];
    const bool binary = r.binary == 1;
    const std::uint64_t capacity = binary ? BrowserCapacity.binary : BrowserCapacity.text;
    if (!createEditor(frame, rec, binary, capacity))
        return;
    rec->loadPath = r.path ? r.path : "";
    rec->loadLimit = r.size;
    rec->loadAt = r.value > 0 ? static_cast<std::uint64_t>(r.value) : 0;
    rec->loadLength = r.length;
    rec->loadLine = r.line;
    rec->loadCapacity = capacity;
    rec->loadBinary = binary;
    rec->loadHit = false;
    rec->loadEncoding = FileEncoding;
    postLoad(frame, rec);
}

void loadReply(HWND frame, BrowserRecord* rec, int rc)
{
    rec->awaitingReply = false;
    enableMenuBar(frame, true);
    if (rec->loadSeek) {
        rec->loadSeek = false;
        setEscapeItem(frame, false);
        seekDone(frame, rec, rc);
        return;
    }
    if (rc == 0) {
        rec->LoadedFile = MatchTable[static_cast<std::size_t>(rec->CurrentRecord)].path;
        if (rec->loadHit)
            showHit(frame, rec);
        else
            showRecordMatch(frame, rec);
        return;
    }
    browserBeep();
    rec->LoadedFile = nullptr;
    WinSetWindowText(frame, browserText(rc == dos::kNoMemory ? MSG_LOADMEMORY : MSG_LOADFAILED));
}

void forget(BrowserRecord* rec)
{
    if (OpenBrowsers) {
        auto& list = *OpenBrowsers;
        list.erase(std::remove(list.begin(), list.end(), rec), list.end());
        if (list.empty()) {
            delete OpenBrowsers;
            OpenBrowsers = nullptr;
        }
    }
    std::lock_guard<std::mutex> guard(browserLoadLock());
    if (rec->workerHolds) {
        // The loader still reads the record: it frees it when it is done.
        rec->closed = true;
        rec->cancelled = true;
        gOrphans.push_back(rec);
    } else {
        delete rec;
    }
}

}  // namespace

void postSeek(HWND frame, BrowserRecord* rec, std::uint64_t from, std::uint64_t to, std::uint64_t line)
{
    rec->loadSeek = true;
    rec->seekText = FindOtherText;
    rec->seekRegex = FindOtherRegex;
    rec->seekWords = FindOtherWords;
    rec->loadAt = from;
    rec->seekEnd = to;
    rec->loadLine = line;
    rec->seekFound = false;
    postLoad(frame, rec);
    setEscapeItem(frame, true);
    setSeekTitle(frame, rec, 0);
}

void loadHitPart(HWND frame, BrowserRecord* rec)
{
    if (!createEditor(frame, rec, rec->loadBinary, rec->loadCapacity))
        return;
    rec->loadAt = rec->seekHit;
    rec->loadLength = rec->seekLength;
    rec->loadLine = rec->seekLine;
    rec->loadHit = true;
    postLoad(frame, rec);
}

bool releaseLoadRecord(BrowserRecord* rec)
{
    std::lock_guard<std::mutex> guard(browserLoadLock());
    rec->workerHolds = false;
    if (!rec->closed)
        return true;
    gOrphans.erase(std::remove(gOrphans.begin(), gOrphans.end(), rec), gOrphans.end());
    delete rec;
    return false;
}

void browserBeep()
{
    if (Settings.Sound)
        DosBeep(200, 100);
}

HWND createBrowser(HWND)
{
    registerBrowserResources();
    const HWND list = resultList();
    const SHORT line = SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0));
    if (line == LIT_NONE || line < 0 || line >= App.ListCount)
        return 0;
    int current = IndexTable[static_cast<std::size_t>(line)];
    if (MatchTable[static_cast<std::size_t>(current)].value == kDirectoryRecord) {
        if (current + 1 >= App.RecordCount)
            return 0;
        ++current;
    }

    ULONG flags = kFrameFlags;
    const HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, nullptr, "", 0, 0, ID_BROWSER,
                                          nullptr);
    if (!frame) {
        reportError(browserText(IDS_FRAMEFAILED), kNoErrorCode & 0xFFFF);
        return 0;
    }
    if (!OpenBrowsers)
        OpenBrowsers = new std::vector<BrowserRecord*>;
    PFNWP old = WinSubclassWindow(frame, wpBrowserFrame);
    if (!old) {
        reportError(browserText(IDS_SUBCLASSFAILED), kNoErrorCode & 0xFFFF);
        WinDestroyWindow(frame);
        if (OpenBrowsers->empty()) {
            delete OpenBrowsers;
            OpenBrowsers = nullptr;
        }
        return 0;
    }
    if (!gFrameProc)
        gFrameProc = old;

    const LONG cx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    const LONG cy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    const LONG width = cx * 3 / 4, height = cy * 3 / 4;
    WinSetWindowPos(frame, HWND_TOP, (cx - width) / 2, cy - height, width, height,
                    SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER);

    auto* rec = new BrowserRecord;
    OpenBrowsers->push_back(rec);
    WinSetWindowPtr(frame, QWL_USER, rec);
    rec->CurrentRecord = static_cast<std::int16_t>(current);
    rec->FrameHwnd = frame;
    rec->LoadedFile = nullptr;
    WinSendMsg(frame, WM_COMMAND, MPFROMSHORT(IDB_LOAD), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
    return WinIsWindow(0, frame) ? frame : 0;
}

void closeAllBrowsers()
{
    while (OpenBrowsers && !OpenBrowsers->empty())
        WinDestroyWindow(OpenBrowsers->back()->FrameHwnd);
    // With the loader worker gone nothing will let go of the records it held.
    if (!WinIsWindow(0, loaderWindow())) {
        std::lock_guard<std::mutex> guard(browserLoadLock());
        for (BrowserRecord* rec : gOrphans)
            delete rec;
        gOrphans.clear();
    }
}

int openBrowserCount()
{
    return OpenBrowsers ? static_cast<int>(OpenBrowsers->size()) : 0;
}

MRESULT wpBrowserFrame(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    BrowserRecord* rec = recordOf(hwnd);
    switch (msg) {
    case WM_COMMAND: {
        if (!rec)
            return 0;
        const USHORT command = USHORT1FROMMP(mp1);
        switch (command) {
        case IDB_LOAD: createEditorAndLoad(hwnd, rec); break;
        case IDB_CLOSE:
            // Esc stops a search on; the browser stays as it was before it.
            if (rec->awaitingReply && rec->loadSeek)
                rec->cancelled = true;
            else
                WinDestroyWindow(hwnd);
            break;
        case IDB_TITLE: setBrowserTitle(hwnd, USHORT1FROMMP(mp2) != 0, rec->CurrentRecord); break;
        default:
            // Keys that arrive while a load runs wait for nothing: they are dropped.
            if (!rec->awaitingReply)
                navigate(hwnd, rec, command);
            break;
        }
        return 0;
    }
    case UM_REQUESTDONE:
        if (ULONGFROMMP(mp1) != UM_LOADFILE || !rec)
            return 0;
        loadReply(hwnd, rec, LONGFROMMP(mp2));
        return TRUE;
    case UM_PROGRESS:
        if (rec && rec->awaitingReply && rec->loadSeek && !rec->cancelled)
            setSeekTitle(hwnd, rec, static_cast<unsigned>(ULONGFROMMP(mp1)));
        return 0;
    case WM_CONTROL:
        if (USHORT1FROMMP(mp1) == FID_CLIENT) {
            const USHORT code = USHORT2FROMMP(mp1);
            if (code == MLN_OVERFLOW || code == MLN_TEXTOVERFLOW || code == MLN_MEMERROR)
                return FALSE;
        }
        break;
    case WM_SYSCOMMAND:
        if (USHORT1FROMMP(mp1) == SC_CLOSE) {
            WinDestroyWindow(hwnd);
            return 0;
        }
        break;
    case WM_CLOSE:
        // Never the frame's default, which would end the program's loop.
        WinDestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        if (rec) {
            WinSetWindowPtr(hwnd, QWL_USER, nullptr);
            forget(rec);
            PID pid = 0;
            if (WinQueryWindowProcess(hwnd, &pid, nullptr))
                if (HSWITCH entry = WinQuerySwitchHandle(hwnd, pid))
                    WinRemoveSwitchEntry(entry);
            if (HWND main = mainWindow()) {
                WinSetWindowPos(main, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_ACTIVATE);
            }
        }
        break;
    default: break;
    }
    return gFrameProc ? gFrameProc(hwnd, msg, mp1, mp2) : 0;
}

MRESULT wpBrowserEditor(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_CHAR) {
        const USHORT fs = USHORT1FROMMP(mp1);
        if ((fs & KC_VIRTUALKEY) && !(fs & (KC_KEYUP | KC_CTRL | KC_SHIFT | KC_ALT))) {
            switch (USHORT2FROMMP(mp2)) {
            case VK_PAGEUP:
            case VK_PAGEDOWN:
            case VK_UP:
            case VK_DOWN: return WinSendMsg(WinWindowFromID(hwnd, MLE_VSCROLLID), msg, mp1, mp2);
            case VK_LEFT:
            case VK_RIGHT: return WinSendMsg(WinWindowFromID(hwnd, MLE_HSCROLLID), msg, mp1, mp2);
            default: break;
            }
        }
    }
    return gEditorProc ? gEditorProc(hwnd, msg, mp1, mp2) : 0;
}
