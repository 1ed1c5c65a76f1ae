// The main window: the search form, the result list and the two status fields; it owns the
// menus and keys, starts the workers, shows what they report and runs the end of the program.
#include "mainwindow.h"

#include "browser.h"
#include "commandline.h"
#include "commands.h"
#include "dialogs.h"
#include "dos.h"
#include "enginetexts.h"
#include "export.h"
#include "mainlayout.h"
#include "mainsettingswindow.h"
#include "mainsink.h"
#include "matchstore.h"
#include "notebook.h"
#include "pathspec.h"
#include "profiledlg.h"
#include "profilesettings.h"
#include "resultlistdraw.h"
#include "sharedrecords.h"
#include "shellstate.h"
#include "shelltexts.h"
#include "vdl2dlg.h"
#include "workers.h"

#include "pm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

ShellState Shell;

// Only the fields go back to their defaults. Handles held in them are dropped, not released:
// saveApplication and destroy do that.
void resetShellState()
{
    Shell = ShellState{};
}

namespace {

HWND menuBar()
{
    return hwndOf(App.MenuHwnd);
}
HWND popupMenu()
{
    return hwndOf(App.PopupHwnd);
}

// The pop-up menu at (x, y) of the main window, with "Search Options" under the pointer.
void showPopupMenu(HWND hwnd, LONG x, LONG y)
{
    WinPopupMenu(hwnd, hwnd, popupMenu(), x, y, IDM_SEARCHOPTIONS,
                 PU_POSITIONONITEM | PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_MOUSEBUTTON2 |
                     PU_KEYBOARD);
}

// The mask names MIA_DISABLED alone, so the item's other attributes stay as they are. TRUE makes
// the menu look in its submenus as well, so callers can pass the bar for any item below it.
void setItemDisabled(HWND menu, USHORT id, bool disabled)
{
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE),
               MPFROM2SHORT(MIA_DISABLED, disabled ? MIA_DISABLED : 0));
}

void setCheck(HWND hwnd, USHORT id, bool on)
{
    WinSendDlgItemMsg(hwnd, id, BM_SETCHECK, MPFROMSHORT(on ? 1 : 0), 0);
}

bool isChecked(HWND hwnd, USHORT id)
{
    return WinSendDlgItemMsg(hwnd, id, BM_QUERYCHECK, 0, 0) != 0;
}

// Needs Shell.programIcon, so the icons must be loaded before this is called. The handle kept in
// Shell.switchEntry is what saveApplication later removes.
void addSwitchEntry(HWND hwnd)
{
    SWCNTRL entry;
    entry.hwnd = hwnd;
    entry.hwndIcon = Shell.programIcon;
    PID pid = 0;
    TID tid = 0;
    WinQueryWindowProcess(hwnd, &pid, &tid);
    entry.idProcess = pid;
    entry.uchVisibility = SWL_VISIBLE;
    entry.fbJump = SWL_JUMPABLE;
    entry.bProgType = PROG_PM;
    // One character less than the field, leaving room for the terminating zero.
    copyBounded(entry.szSwtitle, shellString(IDS_SWITCHTITLE), sizeof entry.szSwtitle - 1);
    Shell.switchEntry = WinAddSwitchEntry(&entry);
}

void initialise(HWND hwnd, const MainCreateData* args)
{
    recordMainLayout(hwnd);
    // 1. The shared handles.
    App.Hab = handleOf(WinQueryAnchorBlock(hwnd));
    App.MainHwnd = handleOf(hwnd);
    App.ParentHwnd = handleOf(WinQueryWindow(hwnd, QW_PARENT));
    App.TitleBarHwnd = handleOf(WinWindowFromID(hwnd, FID_TITLEBAR));
    // 2. Menus.
    App.MenuHwnd = handleOf(WinLoadMenu(hwnd, 0, MENU_BAR));
    WinSendMsg(hwnd, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), 0);
    const HWND popup = WinLoadMenu(hwnd, 0, MENU_POPUP);
    WinSetWindowUShort(popup, QWS_ID, MENU_POPUP);
    App.PopupHwnd = handleOf(popup);
    // 3. The window can be sized and maximised (its frame has a sizing border): its system menu
    // keeps restore, size and maximise.
    // 4. Icons.
    Shell.programIcon = WinLoadPointer(HWND_DESKTOP, 0, ICON_PROGRAM);
    WinSendMsg(hwnd, WM_SETICON, MPFROMLONG(Shell.programIcon), 0);
    Shell.searchIcon = WinLoadPointer(HWND_DESKTOP, 0, ICON_SEARCH);
    Shell.stopIcon = WinLoadPointer(HWND_DESKTOP, 0, ICON_STOP);
    // 5. Keys.
    const HAB hab = WinQueryAnchorBlock(hwnd);
    const HACCEL accel = WinLoadAccelTable(hab, 0, ACCEL_MAIN);
    App.AccelTable = handleOf(accel);
    WinSetAccelTable(hab, accel, hwnd);
    // 6. The window list.
    addSwitchEntry(hwnd);
    // 7. The result list reports its colour changes.
    const HWND list = WinWindowFromID(hwnd, IDC_LIST);
    App.ListHwnd = handleOf(list);
    Shell.listProc = WinSubclassWindow(list, wpResultList);
    // 8. The store.
    createStore();
    // 9. Settings and placement.
    MainSettingsWindow window(hwnd);
    if (!loadSettings(&window, kAppName)) {
        centreWindow(hwnd);
        ULONG back = Settings.BackgroundColor, fore = Settings.ForegroundColor;
        WinSetPresParam(list, PP_BACKGROUNDCOLOR, sizeof back, &back);
        WinSetPresParam(list, PP_FOREGROUNDCOLOR, sizeof fore, &fore);
    }
    // 10. The current drive and directory.
    int drive = dos::kDriveC;
    dos::queryCurrentDisk(&drive, nullptr);
    DriveList[0] = static_cast<char>('A' + drive - 1);
    DriveList[1] = '\0';
    copyBounded(StartDir, dos::currentDirText(0).c_str(), sizeof StartDir - 1);
    // 11. The command line.
    if (args && args->argc != 0) {
        const int met = parseCommandLine(args->argc, args->argv);
        if (met & CMD_USAGE)
            runUsageDialog();
        if (met & (CMD_TEXTTOOLONG | CMD_SPECTOOLONG))
            showTableMessage(HWND_DESKTOP, (met & CMD_TEXTTOOLONG) ? MSG_TEXTTOOLONG : MSG_SPECTOOLONG,
                             MB_OK | MB_ERROR, false);   // refused whole: no search starts
        else if ((met & CMD_TEXT) && !(met & CMD_BADSWITCH))
            RequestRun.PendingRequest = UM_SEARCH;
    }
    // 12-14. The form.
    if (Settings.LastSearch[0])
        WinSendDlgItemMsg(hwnd, IDC_TEXT, LM_INSERTITEM, MPFROMSHORT(LIT_END),
                          MPFROMP(Settings.LastSearch));
    if (Settings.LastPath[0])
        WinSendDlgItemMsg(hwnd, IDC_FILES, LM_INSERTITEM, MPFROMSHORT(LIT_END),
                          MPFROMP(Settings.LastPath));
    WinSendDlgItemMsg(hwnd, IDC_TEXT, EM_SETTEXTLIMIT, MPFROMSHORT(80), 0);
    WinSendDlgItemMsg(hwnd, IDC_FILES, EM_SETTEXTLIMIT, MPFROMSHORT(sizeof Settings.LastPath - 1), 0);
    WinSetDlgItemText(hwnd, IDC_TEXT, Settings.LastSearch);
    WinSetDlgItemText(hwnd, IDC_FILES, Settings.LastPath);
    WinEnableWindow(WinWindowFromID(hwnd, IDC_SEARCH), Settings.LastPath[0] != '\0');
    setCheck(hwnd, IDC_IGNORECASE, Settings.IgnoreCase != 0);
    setCheck(hwnd, IDC_SUBDIRS, Settings.Recurse != 0);
    setCheck(hwnd, IDC_ENTIREDRIVE, EntireDrive != 0);
    setCheck(hwnd, IDC_FIRSTONLY, FirstOnly != 0);
    setCheck(hwnd, IDC_REGEX, Settings.RegularExpression != 0);
    setCheck(hwnd, IDC_WHOLEWORDS, Settings.WholeWords != 0);
    // 15-17.
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, IDC_TEXT));
    WinSetDlgItemText(hwnd, IDC_CURDIR, StartDir);
    WinSetWindowText(hwnd, shellString(IDS_MAINTITLE));
    // 18.
    setNotebookRequestIdle(requestIdle);
    if (!startWorkers()) {
        // Without its workers the window would take a search and never run it: it says so and
        // ends.
        WinMessageBox(HWND_DESKTOP, hwnd, shellString(IDS_NOWORKERS), shellString(IDS_MAINTITLE), 0,
                      MB_OK | MB_ERROR | MB_MOVEABLE);
        WinPostMsg(hwnd, WM_CLOSE, 0, 0);
    }
}

// The message is only a signal: count and path are both read from the slot, so what appears may be
// newer than the notice that brought it here. Taking them also lets the sink post again.
void showProgress(HWND hwnd)
{
    std::uint32_t count = 0;
    std::string path;
    takeProgress(&count, &path);
    char format[80];
    WinLoadString(0, 0, IDS_PROGRESS, sizeof format, format);
    // The path has its full length here and the count, at most 10 digits for 32 bits, uses the
    // spare 24. The text of IDS_PROGRESS must take an unsigned long first and a string second.
    std::string text(std::strlen(format) + 24 + path.size(), '\0');
    const int n = std::snprintf(text.data(), text.size(), format,
                                static_cast<unsigned long>(count), path.c_str());
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    WinSetDlgItemText(hwnd, IDC_STATUS, text.c_str());
}

void showSearchState(HWND hwnd, bool working)
{
    char caption[16];
    WinLoadString(0, 0, working ? IDS_STOPCAPTION : IDS_SEARCHCAPTION, sizeof caption, caption);
    WinSetDlgItemText(hwnd, IDC_SEARCHCAPTION, caption);
    // This replaces the button window, so a handle to it taken earlier is no longer valid
    // afterwards.
    setSearchButton(hwnd, working ? Shell.stopIcon : Shell.searchIcon);
}

void saveApplication(HWND hwnd)
{
    tellWorkersToQuit();
    // The request worker may still be winding a search down (the first quit to arrive ends the
    // window's loop, maybe the loader's): it writes LastSearch and the store until it ends. Wait
    // for both here, so that what is stored and freed below is no longer theirs; the wait keeps
    // answering what they send meanwhile.
    waitForWorkers();
    // What the notebook holds back for a request is written before the settings are stored.
    closeNotebook();
    if (openBrowserCount()) {
        WinSetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_ACTIVATE);
        closeAllBrowsers();
    }
    Settings.Recurse = isChecked(hwnd, IDC_SUBDIRS) ? 1 : 0;
    Settings.IgnoreCase = isChecked(hwnd, IDC_IGNORECASE) ? 1 : 0;
    Settings.RegularExpression = isChecked(hwnd, IDC_REGEX) ? 1 : 0;
    Settings.WholeWords = isChecked(hwnd, IDC_WHOLEWORDS) ? 1 : 0;
    storeSettingsOrSay(hwnd, Settings.SaveSettings != 0);
    if (Shell.switchEntry)
        WinRemoveSwitchEntry(Shell.switchEntry);
    Shell.switchEntry = 0;
}

void destroy()
{
    waitForWorkers();   // already ended after the save-application step; first, in any case
    freeStore();
    // Each handle is zeroed after it is destroyed, and icons that never loaded are passed over.
    for (HPOINTER* icon : {&Shell.programIcon, &Shell.searchIcon, &Shell.stopIcon}) {
        if (*icon)
            WinDestroyPointer(*icon);
        *icon = 0;
    }
}

}  // namespace

void storeSettingsOrSay(HWND hwnd, bool all)
{
    MainSettingsWindow window(hwnd);
    if (storeSettings(&window, kAppName, all))
        return;
    const std::string text = storeFaultMessage(IDS_STOREFAILED, ProfilePath);
    // While the session ends nobody is there to answer a box, and it would keep the program from
    // ending: the message goes to the log the session keeps of its programs' errors.
    if (WinQuerySessionEnding()) {
        std::fprintf(stderr, "vdl2: %s\n", text.c_str());
        return;
    }
    WinAlarm(HWND_DESKTOP, WA_ERROR);
    WinMessageBox(HWND_DESKTOP, hwnd, text.c_str(), shellString(IDS_MAINTITLE), 0, MB_OK | MB_ERROR | MB_MOVEABLE);
}

// Answers LIT_NONE when no line is selected, which updateMenuStates tests for. Otherwise it is the
// index of the first selected line, counted from 0.
int firstSelectedLine()
{
    return SHORT1FROMMR(WinSendMsg(hwndOf(App.ListHwnd), LM_QUERYSELECTION,
                                   MPFROMSHORT(LIT_FIRST), 0));
}

// Changes the icon by making the button anew, with the image passed in its creation data. Place,
// enabled state and focus are carried over, and the id stays IDC_SEARCH, so code that looks the
// button up by id keeps working.
void setSearchButton(HWND hwnd, HPOINTER icon)
{
    const HWND old = WinWindowFromID(hwnd, IDC_SEARCH);
    SWP swp;
    if (!old || !WinQueryWindowPos(old, &swp))
        return;
    // Both states must be read before the old window is destroyed. It goes before the new one is
    // made, so two children never share the id.
    const bool enabled = WinIsWindowEnabled(old) != FALSE;
    const bool focused = WinQueryFocus(HWND_DESKTOP) == old;
    WinDestroyWindow(old);
    BTNCDATA data;
    data.hImage = icon;
    // Behind the filespec field, where the template has it: the button stays the tab stop
    // after that field.
    const HWND button = WinCreateWindow(
        hwnd, WC_BUTTON, "", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON | BS_DEFAULT | BS_ICON,
        swp.x, swp.y, swp.cx, swp.cy, hwnd, WinWindowFromID(hwnd, IDC_FILES), IDC_SEARCH, &data,
        nullptr);
    WinEnableWindow(button, enabled);
    if (focused)
        WinSetFocus(HWND_DESKTOP, button);
}

// Driven by UM_ENABLEMENUS and UM_DISABLEMENUS. The popup is given only the three option commands,
// while saving and resetting the settings are switched in the menu bar alone.
void setSettingsMenus(bool enabled)
{
    setItemDisabled(menuBar(), MENU_SETTINGS, !enabled);
    for (USHORT id : {IDM_SEARCHOPTIONS, IDM_LISTOPTIONS, IDM_USERSETTINGS, IDM_SAVESETTINGS,
                      IDM_DEFAULTSETTINGS})
        setItemDisabled(menuBar(), id, !enabled);
    for (USHORT id : {IDM_SEARCHOPTIONS, IDM_LISTOPTIONS, IDM_USERSETTINGS})
        setItemDisabled(popupMenu(), id, !enabled);
}

void setRefusedCommands(HWND hwnd, bool refused)
{
    // These ids serve twice, for a control in the window and for a menu item, so both are switched
    // together.
    for (USHORT id : {IDM_DRIVES, IDM_DIRECTORY}) {
        WinEnableWindow(WinWindowFromID(hwnd, id), !refused);
        setItemDisabled(menuBar(), id, refused);
    }
    setItemDisabled(menuBar(), IDM_INFO, refused);
}

// Called as a menu opens, so the states are worked out fresh each time. Ids other than the two
// handled here are left alone.
void updateMenuStates(ULONG menuId)
{
    HWND menu;
    if (menuId == MENU_LIST)
        menu = menuBar();
    else if (menuId == MENU_POPUP)
        menu = popupMenu();
    else
        return;
    const bool none = firstSelectedLine() == LIT_NONE;
    // Running and requestIdle() are asked separately because a request that is winding down is not
    // idle yet.
    const bool busy = RequestRun.Running;
    // The store's counter is the worker's while a request runs or winds down.
    const int records = requestIdle() ? App.RecordCount : Shell.recordsAtReply;
    if (menuId == MENU_LIST)
        setItemDisabled(menu, IDM_INFO, !requestIdle());   // refused until the reply is in
    // Saving everything needs records but no selection. Copying and saving the selection need a
    // selected line and no running request.
    setItemDisabled(menu, IDM_SAVEALL, records == 0 || busy);
    setItemDisabled(menu, IDM_COPY, busy || none);
    setItemDisabled(menu, IDM_SAVESELECTED, busy || none);
    for (USHORT id : {IDM_VIEW, IDM_EDIT, IDM_EXECUTE})
        setItemDisabled(menu, id, none);
    setItemDisabled(menu, IDM_SEARCHSELECTED, busy || none);
}

MRESULT wpMainDlg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        initialise(hwnd, static_cast<const MainCreateData*>(PVOIDFROMMP(mp2)));
        return TRUE;
    case UM_REQUESTDONE:
        handleReply(hwnd, ULONGFROMMP(mp1), mp2);
        notebookRequestDone();
        return 0;
    case UM_ENABLEMENUS:
        setSettingsMenus(true);
        return 0;
    case UM_DISABLEMENUS:
        setSettingsMenus(false);
        return 0;
    case UM_SEARCHSTATE:
        showSearchState(hwnd, LONGFROMMP(mp1) == 1);
        return 0;
    case UM_PROGRESS:
        showProgress(hwnd);
        return 0;
    case UM_APPENDITEMS: {
        const HWND list = hwndOf(App.ListHwnd);
        LONG taken = 0;
        for (LONG n = LONGFROMMP(mp1); taken < n; ++taken)
            if (SHORT1FROMMR(WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(""))) ==
                LIT_MEMERROR)
                break;
        // A longer name or a larger file widens the columns of the lines already shown.
        const std::int32_t width = NameWidth.load(), digits = SizeWidth.load();
        if (width != Shell.drawnNameWidth || digits != Shell.drawnSizeWidth) {
            Shell.drawnNameWidth = width;
            Shell.drawnSizeWidth = digits;
            WinInvalidateRect(list, nullptr, FALSE);
        }
        return taken;
    }
    case UM_QUERYSELECTIONS:
        if (auto* lines = static_cast<std::vector<int>*>(PVOIDFROMMP(mp1)))
            collectSelection(hwndOf(App.ListHwnd), lines);
        return 0;
    case WM_COMMAND:
        if (USHORT1FROMMP(mp1) == IDM_POPUPMENU) {
            // From the keyboard: beside the window that has the focus, inside the list by default.
            SWP at{};
            HWND focus = WinQueryFocus(HWND_DESKTOP);
            if (!focus || WinQueryWindow(focus, QW_PARENT) != hwnd || !WinQueryWindowPos(focus, &at))
                WinQueryWindowPos(hwndOf(App.ListHwnd), &at);
            showPopupMenu(hwnd, at.x + std::min<LONG>(at.cx / 2, 40), at.y + at.cy / 2);
            return 0;
        }
        if (USHORT1FROMMP(mp1) == IDM_GOTOTEXT) {
            WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, IDC_TEXT));
            return 0;
        }
        dispatchCommand(hwnd, USHORT1FROMMP(mp1));
        return 0;
    case WM_SIZE:
        layoutMainWindow(hwnd);
        break;
    case WM_QUERYTRACKINFO:
        if (mainTrackInfo(hwnd, static_cast<TRACKINFO*>(PVOIDFROMMP(mp2))))
            return TRUE;
        break;
    case WM_CONTROL: {
        const USHORT id = USHORT1FROMMP(mp1);
        const USHORT code = USHORT2FROMMP(mp1);
        if (id == IDC_FILES && code == CBN_EFCHANGE)
            WinEnableWindow(WinWindowFromID(hwnd, IDC_SEARCH),
                            WinQueryWindowTextLength(WinWindowFromID(hwnd, IDC_FILES)) > 0);
        else if (id == IDC_LIST && code == LN_ENTER)
            WinSendMsg(hwnd, WM_COMMAND, MPFROMSHORT(IDM_VIEW), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        return 0;
    }
    case WM_DRAWITEM:
        if (USHORT1FROMMP(mp1) != IDC_LIST)
            break;
        drawListItem(static_cast<OWNERITEM*>(PVOIDFROMMP(mp2)));
        return TRUE;
    case WM_MEASUREITEM:
        if (USHORT1FROMMP(mp1) != IDC_LIST)
            break;
        return measureListItem(hwndOf(App.ListHwnd), SHORT1FROMMP(mp2));
    case WM_BUTTON2UP: {
        SWP swp;
        if (WinQueryWindowPos(hwnd, &swp) && (swp.fl & SWP_MINIMIZE))
            break;
        showPopupMenu(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
        return TRUE;
    }
    case WM_INITMENU:
        updateMenuStates(USHORT1FROMMP(mp1));
        break;
    case WM_MINMAXFRAME: {
        const auto* swp = static_cast<const SWP*>(PVOIDFROMMP(mp1));
        if (swp && (swp->fl & (SWP_MINIMIZE | SWP_RESTORE))) {
            const BOOL show = (swp->fl & SWP_MINIMIZE) ? FALSE : TRUE;
            WinShowWindow(WinWindowFromID(hwnd, IDC_STATUS), show);
            WinShowWindow(WinWindowFromID(hwnd, IDC_STATUSFRAME), show);
        }
        break;
    }
    case WM_SYSCOMMAND:
        if (USHORT1FROMMP(mp1) == SC_CLOSE)
            WinSetWindowText(hwnd, shellString(IDS_CLOSING));
        break;
    case WM_CLOSE:
        tellWorkersToQuit();
        return 0;
    case WM_SAVEAPPLICATION:
        saveApplication(hwnd);
        break;
    case WM_DESTROY:
        destroy();
        break;
    default:
        break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
