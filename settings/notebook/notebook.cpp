// The settings notebook's frame: opening, building and sizing the notebook, turning pages,
// loading a page when it is first selected, closing, and handing the pages' values to the
// records (at once, or after the request that runs when the notebook closes).
#include "notebook.h"

#include "notebookpages.h"

#include "pm.h"

#include "exclude.h"
#include "matchstore.h"
#include "reporterror.h"
#include "sharedrecords.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

HWND NotebookHwnd = 0;

namespace {

constexpr USHORT kResortCommand = 123;

// The frame's own procedure, as WinSubclassWindow returned it; wpNotebookFrame passes on to it
// what it does not finish itself.
PFNWP gFrameProc = nullptr;
HWND gMainWindow = 0;
bool (*gRequestIdle)() = nullptr;

// The values the pages work on. Each page has its own fields here: loadPageValues fills them when
// the page's dialog is created, applyPage overwrites them from the controls, and pageApplied
// copies them into gHandover.
NotebookValues gEdited;

// What a close gave back and that has not reached the records yet.
struct Handover {
    NotebookValues values;
    // Indexed by the page number, 1 to 3. Only the fields of pages marked here count; the others
    // gave nothing back since the last commit and must not be written over the records.
    bool applied[4] = {};
    bool listOptionsChanged = false;
    bool pending = false;
};
Handover gHandover;

bool requestIdle()
{
    return gRequestIdle ? gRequestIdle() : !RequestRun.Running;
}

HWND mainWindow()
{
    return gMainWindow ? gMainWindow : static_cast<HWND>(reinterpret_cast<std::uintptr_t>(App.MainHwnd));
}

// Writes the applied pages' fields into Settings and App, then (unless the program is ending)
// asks for the refill when the list options changed, or when the results are unsorted while a
// sort key is set.
void commitHandover(bool refill = true)
{
    // The hand-over is taken and cleared before anything is written or sent. WinSendMsg runs the
    // main window's procedure before it returns, and a call from there into notebookRequestDone or
    // openNotebook must find nothing pending, or the same values would be committed twice.
    Handover h = gHandover;
    gHandover = Handover{};
    const NotebookValues& v = h.values;
    if (h.applied[1]) {
        Settings.IncFlags = v.IncFlags;
        App.DateAfter = v.DateAfter;
        App.DateBefore = v.DateBefore;
        App.MinSize = v.MinSize;
        App.MaxSize = v.MaxSize;
        App.CriteriaFlags = v.CriteriaFlags;
        setExcludes(v.Exclude);
        FileEncoding = v.Encoding;
    }
    // The user settings go in before the list options, because the branch for page 2 sends the
    // command, and the refill it leads to should already find the new Sound.
    if (h.applied[3]) {
        std::memcpy(Settings.Editor, v.Editor, sizeof Settings.Editor);
        Settings.Editor[sizeof Settings.Editor - 1] = 0;
        Settings.SaveSettings = v.SaveSettings;
        Settings.Sound = v.Sound;
        Settings.UseIndexes = v.UseIndexes;
    }
    if (h.applied[2]) {
        Settings.ListFlags = v.ListFlags;
        Settings.OnePerLine = v.OnePerLine;
        Settings.SortOpts = v.SortOpts;
        Settings.FileFirst = v.FileFirst;
        Settings.PathStyle = v.PathStyle;
        Settings.SortOrder = v.SortOrder;
        // A refill can be due although nothing on the page changed: with SortOpts 2 and ListSorted
        // 0 the condition holds, since the records are not marked as sorted. With SortOpts 0 only
        // a changed list option sends the command.
        if (refill && (h.listOptionsChanged || (ListSorted == 0 && Settings.SortOpts > 0)))
            if (HWND main = mainWindow())
                WinSendMsg(main, WM_COMMAND, MPFROMSHORT(kResortCommand),
                           MPFROM2SHORT(CMDSRC_OTHER, FALSE));
    }
}

// The first page, or the page whose record has number n (n > 1); 0 when there is none.
ULONG findPage(int n)
{
    // The pages are walked from the first one on, each query passing the previous id as the anchor
    // for BKA_NEXT. For n == 1 the first page is returned without a look at its record, so
    // PageInfo has to begin with page 1.
    ULONG page = 0;
    for (int i = 0; i < 3; ++i) {
        page = ULONGFROMMP(WinSendMsg(NotebookHwnd, BKM_QUERYPAGEID, MPFROMLONG(page),
                                      MPFROM2SHORT(i == 0 ? BKA_FIRST : BKA_NEXT, 0)));
        if (!page || n == 1)
            return page;
        auto* rec = static_cast<PageRecord*>(
            PVOIDFROMMR(WinSendMsg(NotebookHwnd, BKM_QUERYPAGEDATA, MPFROMLONG(page), 0)));
        if (!rec)
            return 0;
        if (rec->number == static_cast<ULONG>(n))
            return page;
    }
    return 0;
}

void turnToPage(int n)
{
    ULONG page = findPage(n);
    if (!page || !WinSendMsg(NotebookHwnd, BKM_TURNTOPAGE, MPFROMLONG(page), 0))
        reportError("%s", notebookText(TXT_TURNFAILED));
}

// The first selection of a page loads its dialog into it; every selection focuses its first
// control.
void loadPage(HWND frame, const PAGESELECTNOTIFY* n)
{
    if (!n)
        return;
    auto* rec = static_cast<PageRecord*>(
        PVOIDFROMMR(WinSendMsg(NotebookHwnd, BKM_QUERYPAGEDATA, MPFROMLONG(n->ulPageIdNew), 0)));
    if (!rec)
        return;
    HWND page = HWNDFROMMP(
        WinSendMsg(NotebookHwnd, BKM_QUERYPAGEWINDOWHWND, MPFROMLONG(n->ulPageIdNew), 0));
    // No window yet: this is the first selection. WinLoadDlg runs WM_INITDLG, and with it
    // initPage, before it returns, so the page's values are loaded at this point and not when the
    // notebook opens.
    if (!page) {
        page = WinLoadDlg(frame, NotebookHwnd, rec->procedure, 0, rec->dialog, nullptr);
        if (!page)
            return;
        if (!WinSendMsg(NotebookHwnd, BKM_SETPAGEWINDOWHWND, MPFROMLONG(n->ulPageIdNew),
                        MPFROMHWND(page))) {
            // The notebook did not take the dialog: without this it would stay behind as a child
            // of the frame that no page refers to. The page still has no window, so its next
            // selection tries again.
            WinDestroyWindow(page);
            return;
        }
        WinSetWindowPtr(page, QWL_USER, rec);
    }
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(page, rec->firstControl));
}

// The frame's destruction: every shown page gives its values back, in page order.
void applyAndClosePages()
{
    ULONG page = 0;
    for (int i = 0; i < 3; ++i) {
        page = ULONGFROMMP(WinSendMsg(NotebookHwnd, BKM_QUERYPAGEID, MPFROMLONG(page),
                                      MPFROM2SHORT(i == 0 ? BKA_FIRST : BKA_NEXT, 0)));
        if (!page)
            break;
        delete static_cast<PageRecord*>(
            PVOIDFROMMR(WinSendMsg(NotebookHwnd, BKM_QUERYPAGEDATA, MPFROMLONG(page), 0)));
        WinSendMsg(NotebookHwnd, BKM_SETPAGEDATA, MPFROMLONG(page), 0);
        HWND window =
            HWNDFROMMP(WinSendMsg(NotebookHwnd, BKM_QUERYPAGEWINDOWHWND, MPFROMLONG(page), 0));
        if (window) {
            // applyPage reads the values from the page's controls, so the window has to live until
            // UM_PAGEAPPLY has returned. A page without a window has no controls to read and gives
            // nothing back.
            WinSendMsg(window, UM_PAGEAPPLY, 0, 0);
            WinDestroyWindow(window);
        }
    }
    // Cleared before the commit, whose command reaches the main window at once: seen from there,
    // the notebook must already count as closed.
    NotebookHwnd = 0;
    // A request that runs reads these records: they wait for its end.
    if (gHandover.pending && requestIdle())
        commitHandover();
}

// The subclass procedure of the frame. Closing by the system menu and by Esc both end in
// WinDestroyWindow, so the pages are collected in one place, under WM_DESTROY.
MRESULT wpNotebookFrame(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_CONTROL:
        if (USHORT1FROMMP(mp1) == FID_CLIENT && USHORT2FROMMP(mp1) == BKN_PAGESELECTED) {
            loadPage(hwnd, static_cast<const PAGESELECTNOTIFY*>(PVOIDFROMMP(mp2)));
            return 0;
        }
        break;
    case WM_SYSCOMMAND:
        if (USHORT1FROMMP(mp1) == SC_CLOSE) {
            WinDestroyWindow(hwnd);
            return 0;
        }
        break;
    // Esc closes the notebook when it is released, not when it is pressed, and only without Shift,
    // Ctrl or Alt. TRUE tells the caller that the key is used up; FALSE lets it go on to the
    // focused control.
    case WM_TRANSLATEACCEL: {
        const auto* q = static_cast<const QMSG*>(PVOIDFROMMP(mp1));
        if (q && q->msg == WM_CHAR) {
            USHORT fs = USHORT1FROMMP(q->mp1);
            if ((fs & KC_KEYUP) && (fs & KC_VIRTUALKEY) && USHORT2FROMMP(q->mp2) == VK_ESC &&
                !(fs & (KC_SHIFT | KC_CTRL | KC_ALT | KC_CHAR))) {
                WinDestroyWindow(hwnd);
                return TRUE;
            }
        }
        return FALSE;
    }
    case WM_DESTROY:
        // This has to come before the frame's own procedure runs: the notebook and its pages must
        // still exist to be asked for their values.
        applyAndClosePages();
        break;
    default: break;
    }
    return gFrameProc ? gFrameProc(hwnd, msg, mp1, mp2) : 0;
}

void destroyControl()
{
    WinDestroyWindow(NotebookHwnd);
    NotebookHwnd = 0;
}

// The frame for a page of the largest template, centred on the screen, shown and activated.
bool sizeNotebook(HWND frame, LONG cx, LONG cy)
{
    POINTL size{cx, cy};
    if (!WinMapDlgPoints(NotebookHwnd, &size, 1, TRUE))
        return false;
    RECTL r{0, 0, size.x, size.y};
    // FALSE asks which notebook rectangle surrounds a page of this size, tabs and status line
    // included. The result's corner may have moved away from 0,0, so width and height are taken as
    // differences.
    if (!WinSendMsg(NotebookHwnd, BKM_CALCPAGERECT, MPFROMP(&r), MPFROMLONG(FALSE)))
        return false;
    // The port's frames give their client the whole window: the frame is the client's size.
    LONG w = r.xRight - r.xLeft, h = r.yTop - r.yBottom;
    LONG x = (WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) - w) / 2;
    LONG y = (WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) - h) / 2;
    return WinSetWindowPos(frame, HWND_TOP, x, y, w, h,
                           SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER) != 0;
}

bool insertPages(HPS hps, LONG* tabWidth, LONG* cx, LONG* cy)
{
    for (const PageInfoEntry& info : PageInfo) {
        ULONG page = ULONGFROMMP(WinSendMsg(
            NotebookHwnd, BKM_INSERTPAGE, 0,
            MPFROM2SHORT(BKA_MAJOR | BKA_STATUSTEXTON | BKA_AUTOPAGESIZE, BKA_LAST)));
        if (!page)
            return false;
        // The page owns its record from the moment BKM_SETPAGEDATA succeeds. Until then it is
        // deleted here; after that freePageRecords or applyAndClosePages frees it, so the later
        // failures just return.
        auto* rec = new PageRecord{sizeof(PageRecord), info.procedure, info.dialog, info.number,
                                   info.firstControl};
        if (!WinSendMsg(NotebookHwnd, BKM_SETPAGEDATA, MPFROMLONG(page), MPFROMP(rec))) {
            delete rec;
            return false;
        }
        if (!WinSendMsg(NotebookHwnd, BKM_SETSTATUSLINETEXT, MPFROMLONG(page),
                        MPFROMP(info.statusText)) ||
            !WinSendMsg(NotebookHwnd, BKM_SETTABTEXT, MPFROMLONG(page), MPFROMP(info.tabText)))
            return false;
        // The widest tab text and the largest template are gathered over all pages, since one
        // notebook size and one tab size serve them all. A template whose size cannot be read is
        // left out of the maximum.
        POINTL box[TXTBOX_COUNT];
        if (!GpiQueryTextBox(hps, static_cast<LONG>(std::strlen(info.tabText)), info.tabText,
                             TXTBOX_COUNT, box))
            return false;
        *tabWidth = std::max(*tabWidth, box[TXTBOX_TOPRIGHT].x - box[TXTBOX_TOPLEFT].x);
        LONG tcx = 0, tcy = 0;
        if (pageTemplateSize(info.dialog, &tcx, &tcy)) {
            *cx = std::max(*cx, tcx);
            *cy = std::max(*cy, tcy);
        }
    }
    return true;
}

// Frees the records of the pages inserted so far (a failed build destroys the control).
void freePageRecords()
{
    // Walks the pages as applyAndClosePages does, but takes no values from them: a failed build
    // has nothing to hand over. It must run before destroyControl, which takes the pages and their
    // ids with it.
    ULONG page = 0;
    for (int i = 0; i < 3; ++i) {
        page = ULONGFROMMP(WinSendMsg(NotebookHwnd, BKM_QUERYPAGEID, MPFROMLONG(page),
                                      MPFROM2SHORT(i == 0 ? BKA_FIRST : BKA_NEXT, 0)));
        if (!page)
            return;
        delete static_cast<PageRecord*>(
            PVOIDFROMMR(WinSendMsg(NotebookHwnd, BKM_QUERYPAGEDATA, MPFROMLONG(page), 0)));
        WinSendMsg(NotebookHwnd, BKM_SETPAGEDATA, MPFROMLONG(page), 0);
    }
}

bool buildNotebook(HWND frame)
{
    NotebookHwnd = WinCreateWindow(frame, WC_NOTEBOOK, "",
                                   WS_VISIBLE | BKS_BACKPAGESBR | BKS_MAJORTABRIGHT |
                                       BKS_ROUNDEDTABS | BKS_SPIRALBIND | BKS_STATUSTEXTCENTER,
                                   0, 0, 0, 0, frame, HWND_TOP, FID_CLIENT, nullptr, nullptr);
    if (!NotebookHwnd) {
        reportError("%s", notebookText(TXT_NOCONTROL));
        return false;
    }
    HPS hps = WinGetPS(NotebookHwnd);
    FONTMETRICS fm;
    if (!hps || !GpiQueryFontMetrics(hps, sizeof fm, &fm)) {
        if (hps)
            WinReleasePS(hps);
        destroyControl();
        return false;
    }
    WinSendMsg(NotebookHwnd, BKM_SETNOTEBOOKCOLORS, MPFROMLONG(SYSCLR_FIELDBACKGROUND),
               MPFROMLONG(BKA_BACKGROUNDPAGECOLORINDEX));
    WinSendMsg(NotebookHwnd, BKM_SETNOTEBOOKCOLORS, MPFROMLONG(SYSCLR_FIELDBACKGROUND),
               MPFROMLONG(BKA_BACKGROUNDMAJORCOLORINDEX));
    static const char kFont[] = "8.Helv";
    WinSetPresParam(NotebookHwnd, PP_FONTNAMESIZE, sizeof kFont, kFont);

    LONG tabWidth = 0, cx = 0, cy = 0;
    bool ok = insertPages(hps, &tabWidth, &cx, &cy);
    if (ok) {
        // The tab size is set before sizeNotebook, because BKM_CALCPAGERECT counts the tabs in. A
        // widest text of 60 gives tabs 74 wide.
        WinSendMsg(NotebookHwnd, BKM_SETDIMENSIONS,
                   MPFROM2SHORT(tabWidth + 14, fm.lMaxBaselineExt + 10), MPFROMSHORT(BKA_MAJORTAB));
        WinSendMsg(NotebookHwnd, BKM_SETDIMENSIONS, MPFROM2SHORT(0, 0), MPFROMSHORT(BKA_MINORTAB));
        ok = sizeNotebook(frame, cx, cy);
    }
    WinReleasePS(hps);
    if (!ok) {
        freePageRecords();
        destroyControl();
    }
    return ok;
}

}  // namespace

NotebookValues& editedValues()
{
    return gEdited;
}

void loadPageValues(int page)
{
    // Values kept back from an earlier close are newer than the records.
    bool kept = gHandover.pending && gHandover.applied[page];
    // Example: the list page is closed with OnePerLine changed while a search runs, then opened
    // again. applied[2] is still set, so the page shows the new value from gHandover, not the old
    // one in Settings. A page without kept values reads the records even while another page's
    // values wait.
    const NotebookValues& k = gHandover.values;
    NotebookValues& v = gEdited;
    switch (page) {
    case 1:
        v.IncFlags = kept ? k.IncFlags : Settings.IncFlags;
        v.CriteriaFlags = kept ? k.CriteriaFlags : App.CriteriaFlags;
        v.DateAfter = kept ? k.DateAfter : App.DateAfter;
        v.DateBefore = kept ? k.DateBefore : App.DateBefore;
        v.MinSize = kept ? k.MinSize : App.MinSize;
        v.MaxSize = kept ? k.MaxSize : App.MaxSize;
        v.Exclude = kept ? k.Exclude : joinExcludes(ExcludePatterns);
        v.Encoding = kept ? k.Encoding : FileEncoding;
        break;
    case 2:
        v.ListFlags = kept ? k.ListFlags : Settings.ListFlags;
        v.SortOpts = kept ? k.SortOpts : Settings.SortOpts;
        v.SortOrder = kept ? k.SortOrder : Settings.SortOrder;
        v.FileFirst = kept ? k.FileFirst : Settings.FileFirst;
        v.PathStyle = kept ? k.PathStyle : Settings.PathStyle;
        v.OnePerLine = kept ? k.OnePerLine : Settings.OnePerLine;
        break;
    default:
        v.Sound = kept ? k.Sound : Settings.Sound;
        v.UseIndexes = kept ? k.UseIndexes : Settings.UseIndexes;
        v.SaveSettings = kept ? k.SaveSettings : Settings.SaveSettings;
        std::memcpy(v.Editor, kept ? k.Editor : Settings.Editor, sizeof v.Editor);
        v.Editor[sizeof v.Editor - 1] = 0;
        break;
    }
}

// Runs from applyPage, for a shown page, while the frame is being destroyed. Only the fields of
// this page are copied, so values another page left here at an earlier close stay as they are.
void pageApplied(int page, bool listOptionsChanged)
{
    Handover& h = gHandover;
    const NotebookValues& v = gEdited;
    NotebookValues& k = h.values;
    switch (page) {
    case 1:
        k.IncFlags = v.IncFlags;
        k.CriteriaFlags = v.CriteriaFlags;
        k.DateAfter = v.DateAfter;
        k.DateBefore = v.DateBefore;
        k.MinSize = v.MinSize;
        k.MaxSize = v.MaxSize;
        k.Exclude = v.Exclude;
        k.Encoding = v.Encoding;
        break;
    case 2:
        k.ListFlags = v.ListFlags;
        k.SortOpts = v.SortOpts;
        k.SortOrder = v.SortOrder;
        k.FileFirst = v.FileFirst;
        k.PathStyle = v.PathStyle;
        k.OnePerLine = v.OnePerLine;
        // Once set, the flag stays until the commit. The second of two closes compares with values
        // that already include the first one's change and would report no difference, though the
        // list still shows the old form.
        h.listOptionsChanged = h.listOptionsChanged || listOptionsChanged;
        break;
    default:
        k.Sound = v.Sound;
        k.UseIndexes = v.UseIndexes;
        k.SaveSettings = v.SaveSettings;
        std::memcpy(k.Editor, v.Editor, sizeof k.Editor);
        break;
    }
    h.applied[page] = true;
    h.pending = true;
}

HWND openNotebook(HWND main, int page)
{
    gMainWindow = main;
    registerPageTemplates();
    if (gHandover.pending && requestIdle())
        commitHandover();
    HWND frame = 0;
    if (NotebookHwnd) {
        frame = WinQueryWindow(NotebookHwnd, QW_PARENT);
        WinSetWindowPos(NotebookHwnd, 0, 0, 0, 0, 0, SWP_RESTORE | SWP_SHOW);
        WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0,
                        SWP_RESTORE | SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER);
    } else {
        ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_TASKLIST;
        frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "", 0, 0, 0, 0, 0, 0, HWND_TOP,
                                NOTEBOOK_FRAME_ID, &flags, nullptr);
        PFNWP old = frame ? WinSubclassWindow(frame, wpNotebookFrame) : nullptr;
        if (!old) {
            if (frame)
                WinDestroyWindow(frame);
            reportError("%s", notebookText(TXT_NOFRAME));
            return 0;
        }
        gFrameProc = old;
        if (!buildNotebook(frame)) {
            WinDestroyWindow(frame);
            return 0;
        }
        WinSetWindowText(frame, notebookText(TXT_TITLE));
    }
    if (NotebookHwnd)
        turnToPage(page);
    return frame;
}

void closeNotebook()
{
    // WinDestroyWindow returns after the frame's WM_DESTROY has collected the shown pages, so the
    // check for pending values below sees the state they left.
    if (NotebookHwnd)
        WinDestroyWindow(WinQueryWindow(NotebookHwnd, QW_PARENT));
    // No request runs any more: what waited for one is written now.
    if (gHandover.pending)
        commitHandover(false);
}

void setNotebookRequestIdle(bool (*idle)())
{
    gRequestIdle = idle;
}

void notebookRequestDone()
{
    if (gHandover.pending && requestIdle())
        commitHandover();
}
