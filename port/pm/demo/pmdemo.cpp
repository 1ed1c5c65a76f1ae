// A small program on the Presentation Manager substitute alone: a dialog from a template with a
// combo box, check boxes and an owner-drawn list that a worker thread fills through messages.
#include "pm.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// ---- resources --------------------------------------------------------------------------------

constexpr ULONG kMainDlg = 100;
constexpr ULONG kMenuBar = 1021;
constexpr ULONG kPopup = 1022;
constexpr ULONG kAccel = 1;
constexpr ULONG kIcon = 1;

constexpr USHORT kText = 231;
constexpr USHORT kList = 234;
constexpr USHORT kIgnoreCase = 237;
constexpr USHORT kRecurse = 236;
constexpr USHORT kFill = 233;
constexpr USHORT kExit = 203;
constexpr USHORT kStatus = 239;
constexpr USHORT kSelectAll = 214;
constexpr USHORT kDeselectAll = 215;
constexpr USHORT kAbout = 375;

constexpr ULONG UM_FILL = WM_USER + 4;       // main window -> worker, mp1 = the main window
constexpr ULONG UM_READY = WM_USER + 5;      // worker -> main window
constexpr ULONG UM_PROGRESS = WM_USER + 6;   // worker -> main window, mp1 = lines so far
constexpr ULONG UM_DONE = WM_USER + 7;       // worker -> main window, mp1 = lines

// The code uses these numbers directly: 2 and 3 are formats for showStatus and take one unsigned
// long, 4 is lineText's and takes a line number and then a string. A changed text must keep its
// placeholders in that order.
const StringResource kStrings[] = {
    {1, "Port demo"},
    {2, "Filling the list... %lu lines"},
    {3, "%lu lines; double-click one to see it"},
    {4, "Line %lu of the demo list: %s"},
    {5, "This window is built from the window layer alone."},
};

// Positions are dialog units from the bottom left. Order matters: "~Text:" comes right before the
// combo box and becomes its label, and Tab follows the rows. The combo box rectangle includes its
// dropped list: 80 + 80 = 160, level with the label's top at 150 + 10.
const DlgItem kMainItems[] = {
    {WC_STATIC, "~Text:", SS_TEXT | DT_LEFT | DT_VCENTER | WS_VISIBLE, 8, 150, 30, 10, 0},
    {WC_COMBOBOX, "", CBS_DROPDOWN | WS_TABSTOP | WS_VISIBLE, 40, 80, 140, 80, kText},
    {WC_BUTTON, "~Fill", BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_GROUP | WS_VISIBLE, 190, 148,
     50, 14, kFill},
    {WC_BUTTON, "E~xit", BS_PUSHBUTTON | WS_VISIBLE, 246, 148, 50, 14, kExit},
    {WC_STATIC, "", SS_GROUPBOX | WS_VISIBLE, 4, 118, 292, 26, 0},
    {WC_BUTTON, "~Ignore case", BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 10, 124, 80, 10,
     kIgnoreCase},
    {WC_BUTTON, "Search s~ubdirectories", BS_AUTOCHECKBOX | WS_VISIBLE, 100, 124, 110, 10,
     kRecurse},
    {WC_LISTBOX, "",
     LS_OWNERDRAW | LS_MULTIPLESEL | LS_EXTENDEDSEL | LS_HORZSCROLL | WS_TABSTOP | WS_GROUP |
         WS_VISIBLE,
     4, 20, 292, 94, kList, "8.Courier"},
    {WC_STATIC, "", SS_TEXT | DT_LEFT | DT_VCENTER | WS_VISIBLE, 5, 5, 290, 11, kStatus, "8.Helv",
     CLR_NONE, 0xFFFFCC},
};
const DlgTemplate kDialogs[] = {
    {kMainDlg, "Port demo", FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON | FCF_TASKLIST, 0, 40, 40,
     300, 170, "9.Helv", kMainItems, std::size(kMainItems)},
};

// The part after the tab is only shown; the key itself works through kKeys, so the two must be
// changed together.
const MenuItem kFileMenu[] = {{kFill, "~Fill\tCtrl+S"}, {0, nullptr, MIS_SEPARATOR}, {kExit, "E~xit\tF3"}};
const MenuItem kSelectMenu[] = {{kSelectAll, "~Select all"}, {kDeselectAll, "~Deselect all"}};
const MenuItem kListMenu[] = {{6, "S~elect", MIS_SUBMENU, 0, kSelectMenu, std::size(kSelectMenu)}};
const MenuItem kHelpMenu[] = {{kAbout, "~Product information..."}};
const MenuItem kBar[] = {
    {1, "~File", MIS_SUBMENU, 0, kFileMenu, std::size(kFileMenu)},
    {2, "~List", MIS_SUBMENU, 0, kListMenu, std::size(kListMenu)},
    {4, "~Help", MIS_SUBMENU, 0, kHelpMenu, std::size(kHelpMenu)},
};
const MenuItem kPopupItems[] = {{kFill, "~Fill"}, {6, "S~elect", MIS_SUBMENU, 0, kSelectMenu, std::size(kSelectMenu)}};
const MenuTemplate kMenus[] = {{kMenuBar, kBar, std::size(kBar)}, {kPopup, kPopupItems, std::size(kPopupItems)}};

const AccelEntry kKeys[] = {{AF_CHAR | AF_CONTROL, 's', kFill}, {AF_VIRTUALKEY, VK_F3, kExit}};
const AccelTemplate kAccels[] = {{kAccel, kKeys, std::size(kKeys)}};

const char* const kIconXpm[] = {
    "16 16 3 1", "  c None", ". c #1F4E9A", "o c #F2C12E",
    "                ", "     ......     ", "   ..oooooo..   ", "  .oooooooooo.  ",
    "  .ooo....ooo.  ", " .ooo.    .ooo. ", " .oo.      .oo. ", " .oo.      .oo. ",
    " .oo.      .oo. ", " .ooo.    .ooo. ", "  .ooo....ooo.. ", "  .oooooooooo...",
    "   ..oooooo.. ..", "     ......   ..", "               .", "                "};
const IconResource kIcons[] = {{kIcon, kIconXpm}};

// ---- the worker -----------------------------------------------------------------------------------

struct Worker {
    HWND main = 0;
    // Written by the worker before it posts UM_READY, which tells the main window that the handle
    // can be used.
    HWND object = 0;
    TID tid = 0;
};
Worker gWorker;

// Runs on the worker thread, so a long fill does not hold up the dialog's own message loop. The
// main window posts UM_FILL here and hears back through UM_PROGRESS and UM_DONE.
MRESULT wpObjectWindow(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == UM_FILL) {
        HWND main = HWNDFROMMP(mp1);
        HWND list = WinWindowFromID(main, kList);
        WinSendMsg(list, LM_DELETEALL, 0, 0);
        ULONG n = 0;
        for (; n < 3000; ++n) {
            // The items are empty strings because WM_DRAWITEM makes each text from its index.
            // LIT_MEMERROR ends the fill early, and n is then the number of lines that went in.
            if (WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("")) == LIT_MEMERROR)
                break;
            if (n % 250 == 0)
                WinPostMsg(main, UM_PROGRESS, MPFROMLONG(n), 0);
        }
        WinPostMsg(main, UM_DONE, MPFROMLONG(n), 0);
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void workerThread(void* arg)
{
    auto* w = static_cast<Worker*>(arg);
    DosSetPriority(PRTYS_THREAD, PRTYC_IDLETIME, 2, 0);
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    WinCancelShutdown(hmq, TRUE);
    WinRegisterClass(hab, "ObjectWindow", wpObjectWindow, 0, 4);
    w->object = WinCreateWindow(HWND_OBJECT, "ObjectWindow", "", 0, 0, 0, 0, 0, HWND_OBJECT,
                                HWND_BOTTOM, 0, nullptr, nullptr);
    WinPostMsg(w->main, UM_READY, 0, 0);
    QMSG q;
    while (WinGetMsg(hab, &q, 0, 0, 0))
        WinDispatchMsg(hab, &q);
    // Second half of closing: WM_QUIT goes on to the main window to end the dialog's loop, and
    // WM_DESTROY there waits for the clean-up below.
    WinPostMsg(w->main, WM_QUIT, 0, 0);
    WinDestroyWindow(w->object);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
}

// ---- the main window ----------------------------------------------------------------------------

HWND gPopup = 0;
HPOINTER gIcon = 0;

void showStatus(HWND hwnd, ULONG id, ULONG n)
{
    char format[128], text[160];
    WinLoadString(0, 0, id, sizeof format, format);
    std::snprintf(text, sizeof text, format, static_cast<unsigned long>(n));
    WinSetDlgItemText(hwnd, kStatus, text);
}

void lineText(HWND hwnd, LONG i, char* out, std::size_t size)
{
    char format[64], search[81];
    WinLoadString(0, 0, 4, sizeof format, format);
    WinQueryDlgItemText(hwnd, kText, sizeof search, search);
    std::snprintf(out, size, format, static_cast<unsigned long>(i + 1), search);
}

MRESULT wpMainDlg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG: {
        HWND menu = WinLoadMenu(hwnd, 0, kMenuBar);
        (void)menu;
        WinSendMsg(hwnd, WM_UPDATEFRAME, 0, 0);
        gPopup = WinLoadMenu(hwnd, 0, kPopup);
        WinSetWindowUShort(gPopup, QWS_ID, kPopup);
        gIcon = WinLoadPointer(HWND_DESKTOP, 0, kIcon);
        WinSendMsg(hwnd, WM_SETICON, MPFROMLONG(gIcon), 0);
        HAB hab = WinQueryAnchorBlock(hwnd);
        WinSetAccelTable(hab, WinLoadAccelTable(hab, 0, kAccel), hwnd);
        SWCNTRL sw;
        sw.hwnd = hwnd;
        sw.hwndIcon = gIcon;
        std::strcpy(sw.szSwtitle, "Port demo");
        WinAddSwitchEntry(&sw);
        for (PCSZ t : {"hello world", "main", "TODO"})
            WinSendDlgItemMsg(hwnd, kText, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING), MPFROMP(t));
        WinSendDlgItemMsg(hwnd, kText, EM_SETTEXTLIMIT, MPFROMSHORT(80), 0);
        WinSetDlgItemText(hwnd, kText, "hello world");
        WinSendDlgItemMsg(hwnd, kIgnoreCase, BM_SETCHECK, MPFROMSHORT(1), 0);
        // Must be set before the thread starts, because the worker posts UM_READY to it.
        gWorker.main = hwnd;
        gWorker.tid = static_cast<TID>(_beginthread(workerThread, nullptr, 16384, &gWorker));
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, kText));
        // TRUE tells WinLoadDlg that the focus has been set, so it does not move it to the first
        // tab stop.
        return TRUE;
    }
    // The first fill starts here and not in WM_INITDLG, when the worker may not have made its
    // window yet.
    case UM_READY:
        WinPostMsg(gWorker.object, UM_FILL, MPFROMHWND(hwnd), 0);
        return 0;
    case UM_PROGRESS:
        showStatus(hwnd, 2, ULONGFROMMP(mp1));
        return 0;
    case UM_DONE: {
        showStatus(hwnd, 3, ULONGFROMMP(mp1));
        HWND list = WinWindowFromID(hwnd, kList);
        for (SHORT i : {1, 2, 3, 7})
            WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(i), MPFROMSHORT(TRUE));
        return 0;
    }
    case WM_CONTROL:
        if (SHORT1FROMMP(mp1) == kText && SHORT2FROMMP(mp1) == CBN_EFCHANGE)
            WinEnableWindow(WinWindowFromID(hwnd, kFill),
                            WinQueryWindowTextLength(WinWindowFromID(hwnd, kText)) > 0);
        if (SHORT1FROMMP(mp1) == kList && SHORT2FROMMP(mp1) == LN_ENTER) {
            SHORT i = SHORT1FROMMR(WinSendDlgItemMsg(hwnd, kList, LM_QUERYSELECTION,
                                                     MPFROMSHORT(LIT_FIRST), 0));
            if (i != LIT_NONE) {
                char text[160];
                lineText(hwnd, i, text, sizeof text);
                WinMessageBox(HWND_DESKTOP, hwnd, text, "Port demo", 1, MB_OK | MB_INFORMATION);
            }
        }
        return 0;
    // The answer holds the height in its low half and the width in its high half. An average
    // character of 8 pixels gives a width of 8 * 60 + 30 = 510.
    case WM_MEASUREITEM: {
        HPS hps = WinGetPS(WinWindowFromID(hwnd, kList));
        FONTMETRICS fm;
        GpiQueryFontMetrics(hps, sizeof fm, &fm);
        WinReleasePS(hps);
        return MRFROM2SHORT(fm.lMaxBaselineExt, fm.lAveCharWidth * 60 + 30);
    }
    case WM_DRAWITEM: {
        auto* oi = static_cast<OWNERITEM*>(PVOIDFROMMP(mp2));
        // Switches the presentation space to RGB values, so that 0xFF0000 below is red and not a
        // colour index.
        GpiCreateLogColorTable(oi->hps, LCOL_RESET, LCOLF_RGB, 0, 0, nullptr);
        if (oi->fsState) {
            // Clearing the state here, and fsStateOld below, tells the list that the highlight is
            // already drawn; otherwise it would add its own on top.
            oi->fsState = 0;
            GpiSetColor(oi->hps, SYSCLR_HILITEFOREGROUND);
            GpiSetBackColor(oi->hps, SYSCLR_HILITEBACKGROUND);
        } else {
            GpiSetColor(oi->hps, oi->idItem % 10 == 0 ? 0xFF0000 : SYSCLR_WINDOWTEXT);
            GpiSetBackColor(oi->hps, SYSCLR_ENTRYFIELD);
        }
        char text[160];
        lineText(hwnd, oi->idItem, text, sizeof text);
        WinDrawText(oi->hps, -1, text, &oi->rclItem, 0, 0, DT_ERASERECT | DT_VCENTER | DT_TEXTATTRS);
        oi->fsStateOld = 0;
        return TRUE;
    }
    // A right click that controlDefProc passes on from a control arrives here already mapped to
    // the dialog's coordinates, which WinPopupMenu is told to use. PU_POSITIONONITEM puts the Fill
    // item under the pointer.
    case WM_BUTTON2UP:
        WinPopupMenu(hwnd, hwnd, gPopup, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), kFill,
                     PU_POSITIONONITEM | PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 |
                         PU_MOUSEBUTTON2 | PU_KEYBOARD);
        return TRUE;
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        // Posted, not sent: the worker sends messages to the list on this thread, so waiting for
        // it here could leave each waiting for the other.
        case kFill: WinPostMsg(gWorker.object, UM_FILL, MPFROMHWND(hwnd), 0); break;
        case kExit: WinPostMsg(hwnd, WM_CLOSE, 0, 0); break;
        case kSelectAll: WinSendDlgItemMsg(hwnd, kList, LM_SELECTITEM, MPFROMSHORT(LIT_NONE), MPFROMSHORT(TRUE)); break;
        case kDeselectAll: WinSendDlgItemMsg(hwnd, kList, LM_SELECTITEM, MPFROMSHORT(LIT_NONE), MPFROMSHORT(FALSE)); break;
        case kAbout: {
            char text[128];
            WinLoadString(0, 0, 5, sizeof text, text);
            WinMessageBox(HWND_DESKTOP, hwnd, text, "Port demo", 2, MB_OK | MB_INFORMATION);
            break;
        }
        default: break;
        }
        return 0;
    // Nothing is closed yet. The worker gets WM_QUIT first, leaves its loop and posts WM_QUIT
    // back, so the dialog goes only after the worker has finished filling. WinDefDlgProc is not
    // called, since it would turn the close into a DID_CANCEL command.
    case WM_CLOSE:
        WinPostMsg(gWorker.object, WM_QUIT, 0, 0);
        return 0;
    case WM_DESTROY:
        // The worker still destroys its own window and queue after its last message, so the main
        // thread waits here and the program does not end in the middle of that.
        DosWaitThread(&gWorker.tid, DCWW_WAIT);
        WinDestroyPointer(gIcon);
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    default: return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace

// The tables have to be registered before WinDlgBox, because the dialog, menus, accelerators and
// icon are looked up by number while it loads. The message queue is made before the first window
// and destroyed after the last. WinDlgBox returns only when the dialog has ended.
int main()
{
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    WinRegisterStringTable(kStrings, std::size(kStrings));
    WinRegisterDialogs(kDialogs, std::size(kDialogs));
    WinRegisterMenus(kMenus, std::size(kMenus));
    WinRegisterAccelTables(kAccels, std::size(kAccels));
    WinRegisterIcons(kIcons, std::size(kIcons));
    WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, wpMainDlg, 0, kMainDlg, nullptr);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
