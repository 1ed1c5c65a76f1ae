// The main window driven as a user drives it: searches, stop, sorting, the command line, menu
// states, the settings commands and the end of the program.
#include "shellfixture.h"

#include "mainsink.h"
#include "formatline.h"
#include "indexfile.h"
#include "mainwindow.h"
#include "matchstore.h"
#include "notebook.h"
#include "notebookpages.h"
#include "os2prf.h"
#include "profilesettings.h"
#include "resultlistdraw.h"
#include "sharedrecords.h"
#include "shellstate.h"
#include "utf8.h"
#include "vdl2dlg.h"
#include "workers.h"
#include "vandrelversion.h"

#include "window.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QGroupBox>
#include <QAbstractButton>
#include <QImage>
#include <QStyle>
#include <QStyleOptionButton>
#include <QMenuBar>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>

#include <atomic>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace {

bool menuItemDisabled(HWND menu, unsigned short id)
{
    return (USHORT1FROMMP(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE),
                                     MPFROMSHORT(MIA_DISABLED))) &
            MIA_DISABLED) != 0;
}

// `count` files dir/f00000.txt, ... of four matches each, one line each.
void writeFilesOfFourNeedles(testsupport::TempTree& tree, const std::string& dir, int count)
{
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/f%05d.txt", i);
        tree.file(dir + name, "needle\nneedle\nneedle\nneedle\n");
    }
}

using MainWindow = ShellTest;

TEST_F(MainWindow, SearchFillsTheListAndWritesTheStatistics)
{
    makeFiles(3);
    tree.file("src/other.txt", "nothing to see\n");
    open();
    setText(IDC_TEXT, "needle");
    setText(IDC_FILES, spec("src\\*.txt"));
    command(IDM_SEARCH);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(text(IDC_STATUS), "4 files searched. 3 matches found in 3 files.");
    EXPECT_EQ(listCount(), 4);   // a directory line and three matches
    EXPECT_EQ(App.ListCount, 4);
    EXPECT_EQ(title(), "Vandrel for OS/2 (beta " VANDREL_VERSION ")");
    EXPECT_EQ(text(IDC_SEARCHCAPTION), "Search");
    EXPECT_EQ(LONGFROMMR(WinSendDlgItemMsg(dlg, IDC_TEXT, LM_SEARCHSTRING, MPFROM2SHORT(0, LIT_FIRST),
                                           MPFROMP("needle"))),
              0);
}

TEST_F(MainWindow, ASearchThatFillsTheListEndsWithMessage704)
{
    writeFilesOfFourNeedles(tree, "big", 8200);
    open();
    setText(IDC_TEXT, "needle");
    setText(IDC_FILES, spec("big\\*.txt"));
    command(IDM_SEARCH);
    ASSERT_TRUE(waitIdle(60000));
    EXPECT_EQ(listCount(), 32767);
    EXPECT_EQ(App.ListCount, 32767);
    EXPECT_EQ(text(IDC_STATUS).rfind("Search terminated: out of output space. ", 0), 0u)
        << text(IDC_STATUS);
    // Line 32766 is the directory line plus 8191 files of four matches plus one: the second
    // match (offset 7) of file 8191.
    EXPECT_EQ(MatchTable[IndexTable[32766]].value, 7);
    EXPECT_EQ(MatchTable[IndexTable[32766]].name, "f08191");
}

TEST_F(MainWindow, FieldsWithColoursOfTheirOwnReadUnderADarkPalette)
{
    pm::test::useDarkPalette();
    open();
    EXPECT_EQ(pm::test::poorContrast(dlg, 4.5), std::vector<std::string>{});
    close();
    pm::test::restoreLightPalette();
}

// The status and directory fields' colour stays inside their frames, whose etched lines take
// two pixels on each side, at the default size and in a larger window.
TEST_F(MainWindow, TheColouredFieldsStayInsideTheirFrames)
{
    open();
    QWidget* status = pm::detail::widgetOf(WinWindowFromID(dlg, IDC_STATUS));
    QWidget* frame = pm::detail::widgetOf(WinWindowFromID(dlg, IDC_STATUSFRAME));
    QWidget* directory = pm::detail::widgetOf(WinWindowFromID(dlg, IDC_CURDIR));
    ASSERT_TRUE(status && frame && directory);
    for (int grow : {0, 200}) {
        SCOPED_TRACE(grow);
        QWidget* window = status->window();
        window->resize(window->width() + grow, window->height() + grow);
        pm::test::pumpEvents();
        EXPECT_TRUE(frame->geometry().adjusted(2, 2, -2, -2).contains(status->geometry()));
        // The directory's frame is the group box that holds the field's centre.
        const QWidget* around = nullptr;
        for (QWidget* w : directory->parentWidget()->findChildren<QGroupBox*>())
            if (w->geometry().contains(directory->geometry().center()))
                around = w;
        ASSERT_NE(around, nullptr);
        EXPECT_TRUE(around->geometry().adjusted(2, 2, -2, -2).contains(directory->geometry()));
    }
    close();
}

// The longest status, a stopped search with its counts, is whole at the default size; a window
// made narrower cuts it and offers it whole as the tooltip.
TEST_F(MainWindow, TheLongestStatusIsWholeAtTheDefaultSize)
{
    open();
    const std::string status =
        "Search terminated: out of output space. 123456 files searched. 32767 matches found in 9999 files.";
    WinSetDlgItemText(dlg, IDC_STATUS, status.c_str());
    QWidget* field = pm::detail::widgetOf(WinWindowFromID(dlg, IDC_STATUS));
    ASSERT_NE(field, nullptr);
    pm::test::pumpEvents();
    EXPECT_EQ(field->toolTip().toStdString(), "");
    field->resize(field->width() / 3, field->height());
    pm::test::pumpEvents();
    EXPECT_EQ(field->toolTip().toStdString(), status);
    close();
}

// Keys of the desktop: the pop-up menu opens from the keyboard (Shift+F10 and the Menu key give
// its command), Ctrl+L goes to the Text field, and Alt with the labels' letters to their fields.
TEST_F(MainWindow, KeysOpenThePopUpMenuAndReachTheFields)
{
    open();
    QWidget* list = pm::detail::widgetOf(WinWindowFromID(dlg, IDC_LIST));
    ASSERT_NE(list, nullptr);
    const struct {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
        USHORT focus;   // 0: the pop-up menu opens
    } cases[] = {
        {"the pop-up menu's command", 0, Qt::NoModifier, 0},
        {"Ctrl+L", Qt::Key_L, Qt::ControlModifier, IDC_TEXT},
        {"Alt+S", Qt::Key_S, Qt::AltModifier, IDC_FILES},
        {"Alt+X", Qt::Key_X, Qt::AltModifier, IDC_TEXT},
    };
    for (const auto& c : cases) {
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(dlg, IDC_LIST));
        pm::test::pumpEvents();
        if (c.key == 0)
            WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(IDM_POPUPMENU), 0);
        else
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : list, c.key, c.modifiers);
        if (c.focus == 0) {
            EXPECT_TRUE(pm::test::pumpUntil([] { return QApplication::activePopupWidget() != nullptr; }, 2000)) << c.what;
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        } else {
            const HWND field = WinWindowFromID(dlg, c.focus);
            EXPECT_TRUE(pm::test::pumpUntil([&] {
                const HWND f = WinQueryFocus(HWND_DESKTOP);
                return f == field || WinQueryWindow(f, QW_PARENT) == field;
            }, 2000)) << c.what;
        }
        pm::test::pumpEvents();
    }
    close();
}

// The arrow keys walk the search group's check boxes in their order and wrap; none is toggled.
TEST_F(MainWindow, ArrowKeysMoveAmongTheCheckBoxes)
{
    open();
    const struct {
        USHORT from;
        int key;
        USHORT to;
    } cases[] = {
        {IDC_ENTIREDRIVE, Qt::Key_Right, IDC_SUBDIRS},
        {IDC_FIRSTONLY, Qt::Key_Down, IDC_REGEX},
        {IDC_REGEX, Qt::Key_Up, IDC_FIRSTONLY},
        {IDC_WHOLEWORDS, Qt::Key_Down, IDC_ENTIREDRIVE},
        {IDC_ENTIREDRIVE, Qt::Key_Left, IDC_WHOLEWORDS},
    };
    for (const auto& c : cases) {
        const HWND from = WinWindowFromID(dlg, c.from);
        const bool checked = WinSendMsg(from, BM_QUERYCHECK, 0, 0) != 0;
        WinSetFocus(HWND_DESKTOP, from);
        pm::test::pumpEvents();
        QTest::keyClick(pm::detail::widgetOf(from), static_cast<Qt::Key>(c.key));
        pm::test::pumpEvents();
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(dlg, c.to)) << c.from << " key " << c.key;
        EXPECT_EQ(WinSendMsg(from, BM_QUERYCHECK, 0, 0) != 0, checked) << c.from;
    }
    close();
}

TEST_F(MainWindow, EmptyFilespecStartsNothing)
{
    open();
    setText(IDC_FILES, "");
    EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(dlg, IDC_SEARCH)));
    command(IDM_SEARCH);
    EXPECT_FALSE(RequestRun.Running);
    EXPECT_TRUE(requestIdle());
    setText(IDC_FILES, "x");
    EXPECT_TRUE(WinIsWindowEnabled(WinWindowFromID(dlg, IDC_SEARCH)));
}

TEST_F(MainWindow, ASecondSearchCommandStopsTheSearch)
{
    makeFiles(2000);
    open();
    setText(IDC_TEXT, "needle");
    setText(IDC_FILES, spec("src\\*.txt"));
    pm::test::watch(dlg, UM_SEARCHSTATE);
    command(IDM_SEARCH);
    ASSERT_TRUE(pm::test::pumpUntilHandled(dlg, UM_SEARCHSTATE));
    EXPECT_EQ(text(IDC_SEARCHCAPTION), "Stop");
    command(IDM_SEARCH);   // the worker waits for this thread, so it is still in the walk
    EXPECT_FALSE(RequestRun.Running);
    // Pressed again while the stopped search winds down: nothing starts, so the old reply
    // cannot stop a new search as it arrives.
    command(IDM_SEARCH);
    EXPECT_FALSE(RequestRun.Running);
    ASSERT_TRUE(waitIdle());
    EXPECT_LT(App.RecordCount, 4000);
    EXPECT_EQ(text(IDC_SEARCHCAPTION), "Search");
    EXPECT_EQ(text(IDC_STATUS).rfind("Search stopped. ", 0), 0u) << text(IDC_STATUS);
    EXPECT_NE(text(IDC_STATUS).find("files searched."), std::string::npos);
    // The stopped search's reply has come: the next one runs to the end.
    command(IDM_SEARCH);
    ASSERT_TRUE(waitIdle(60000));
    EXPECT_EQ(App.MatchCount, 2000u);
}

TEST_F(MainWindow, AFilespecWhoseDirectoryDoesNotExistIsNamedInTheStatus)
{
    makeFiles(2);
    open();
    setText(IDC_TEXT, "needle");
    setText(IDC_FILES, spec("scr\\*.txt"));
    command(IDM_SEARCH);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(text(IDC_STATUS), "Directory not found: " + spec("scr") + ". 0 files searched. No matches found.");
}

// Keeps every processor busy, so that the worker and the window are scheduled unevenly.
class Load {
public:
    Load()
    {
        unsigned n = std::max(2u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i)
            threads_.emplace_back([this] {
                volatile unsigned long x = 0;
                while (!stop_)
                    x = x + 1;
            });
    }
    ~Load()
    {
        stop_ = true;
        for (auto& t : threads_)
            t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

TEST_F(MainWindow, FilesOnlySearchWithASortKeyIsSortedAtOnceUnderLoad)
{
    for (int i = 0; i < 40; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "src/s%02d.dat", i);
        tree.file(name, std::string(static_cast<std::size_t>((i * 37) % 41 + 1), 'x'));
    }
    open();
    Settings.SortOpts = 5;   // by size, the larger file first
    setText(IDC_TEXT, "");
    setText(IDC_FILES, spec("src\\*.dat"));
    Load load;
    for (int round = 0; round < 15; ++round) {
        command(IDM_SEARCH);
        ASSERT_TRUE(waitIdle());
        // The sort is asked for after the search's reply: wait until it has run, too.
        ASSERT_TRUE(pm::test::pumpUntil([&] { return listCount() == 40 && requestIdle(); }))
            << "round " << round;
        ASSERT_EQ(ListSorted, 1) << "round " << round;
        for (int k = 1; k < 40; ++k)
            ASSERT_GE(MatchTable[IndexTable[k - 1]].size, MatchTable[IndexTable[k]].size);
        EXPECT_EQ(text(IDC_STATUS), "40 files found. ");
    }
}

TEST_F(MainWindow, FilesOnlySearchWithoutSortKeyKeepsTheWalkOrder)
{
    tree.file("src/b.dat", "12345");
    tree.file("src/a.dat", "1");
    open();
    setText(IDC_TEXT, "");
    setText(IDC_FILES, spec("src\\*.dat"));
    command(IDM_SEARCH);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(listCount(), 2);
    EXPECT_EQ(ListSorted, 0);
    EXPECT_EQ(MatchTable[IndexTable[0]].name, "a");
}

// Counts the search replies the main window gets.
std::atomic<int> gSearchReplies{0};
MRESULT countingMainDlg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == UM_REQUESTDONE && ULONGFROMMP(mp1) == UM_SEARCH)
        ++gSearchReplies;
    return wpMainDlg(hwnd, msg, mp1, mp2);
}

TEST_F(MainWindow, ACommandLineSearchStartsExactlyOnce)
{
    makeFiles(2);
    gSearchReplies = 0;
    static std::vector<std::string> args = {"vdl2", spec("src\\*.txt"), "needle"};
    static std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    static MainCreateData data;
    data.argc = static_cast<int>(args.size());
    data.argv = argv.data();
    dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, countingMainDlg, 0, DLG_MAIN, &data);
    ASSERT_NE(dlg, 0u);
    ASSERT_TRUE(pm::test::pumpUntil([] { return gSearchReplies.load() == 1 && requestIdle(); }));
    pm::test::pumpUntil([] { return false; }, 200);   // nothing else arrives
    EXPECT_EQ(gSearchReplies.load(), 1);
    EXPECT_EQ(App.MatchCount, 2u);
    EXPECT_EQ(text(IDC_TEXT), "needle");
    EXPECT_EQ(RequestRun.PendingRequest, 0u);
}

// A host path on the command line is the filespec, as vdlc takes it, and its search starts.
TEST_F(MainWindow, AHostPathOnTheCommandLineIsTheFilespec)
{
    makeFiles(2);
    open({"vdl2", tree.path("src") + "/*.txt", "needle"});
    ASSERT_TRUE(pm::test::pumpUntil([] { return requestIdle() && App.MatchCount == 2u; }));
    EXPECT_EQ(text(IDC_FILES), spec("src\\*.txt"));
}

// A search text over 79 characters, typed or given on the command line, is refused with a message
// box and starts no search; a long filespec is taken whole.
TEST_F(MainWindow, OverLongSearchTextIsRefusedWithAMessage)
{
    makeFiles(1);
    const std::string longest(79, 'A');
    tree.file("src/a.txt", longest + "C\n");
    pm::test::answerMessageBox(MBID_OK);
    open({"vdl2", spec("src\\*.txt"), longest + "B"});
    pm::test::pumpUntil([] { return false; }, 200);
    EXPECT_TRUE(requestIdle());
    EXPECT_EQ(App.FileCount, 0u) << "no search ran";
    EXPECT_EQ(text(IDC_STATUS), "");
    auto boxes = pm::test::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Search text too long (at most 79 characters).");
    EXPECT_EQ(boxes[0].style, MB_OK | MB_ERROR);

    pm::test::clearMessageBoxes();
    pm::test::answerMessageBox(MBID_OK);
    setText(IDC_TEXT, longest + "B");
    setText(IDC_FILES, spec("src\\*.txt"));
    command(IDM_SEARCH);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(App.FileCount, 0u);
    EXPECT_EQ(text(IDC_STATUS), "");
    EXPECT_EQ(pm::test::messageBoxes().size(), 1u);

    // A filespec longer than the old 127 characters reaches the search whole.
    const std::string deep = spec("src") + "\\" + std::string(200, 'x');
    tree.file("src/" + std::string(200, 'x') + "/b.txt", "needle\n");
    setText(IDC_TEXT, "needle");
    setText(IDC_FILES, deep);
    command(IDM_SEARCH);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(text(IDC_FILES), deep);
    EXPECT_EQ(std::string(Settings.LastPath), deep);
    EXPECT_EQ(text(IDC_STATUS), "1 files searched. 1 matches found in 1 files.");
}

TEST_F(MainWindow, SwitchesAloneStartNoSearch)
{
    open({"vdl2", "/S-", "/E"});
    pm::test::pumpUntil([] { return false; }, 100);
    EXPECT_TRUE(requestIdle());
    EXPECT_EQ(App.SearchTime, 0u);
    EXPECT_FALSE(WinSendDlgItemMsg(dlg, IDC_SUBDIRS, BM_QUERYCHECK, 0, 0));
    EXPECT_TRUE(WinSendDlgItemMsg(dlg, IDC_ENTIREDRIVE, BM_QUERYCHECK, 0, 0));
}

TEST_F(MainWindow, PatternSwitchesSetTheirBoxes)
{
    open({"vdl2", "/R", "/W"});
    pm::test::pumpUntil([] { return false; }, 100);
    EXPECT_TRUE(WinSendDlgItemMsg(dlg, IDC_REGEX, BM_QUERYCHECK, 0, 0));
    EXPECT_TRUE(WinSendDlgItemMsg(dlg, IDC_WHOLEWORDS, BM_QUERYCHECK, 0, 0));
}

// The two boxes decide how the text is searched; a pattern RE2 refuses searches nothing and the
// status line says why.
TEST_F(MainWindow, ThePatternBoxesSearchByPatternAndWholeWords)
{
    tree.file("src/a.txt", "needle neeedle\nneedles\n");
    open();
    setText(IDC_FILES, spec("src\\*.txt"));
    WinSendDlgItemMsg(dlg, IDC_REGEX, BM_SETCHECK, MPFROMSHORT(1), 0);
    setText(IDC_TEXT, "ne+dle");
    command(IDM_SEARCH);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(text(IDC_STATUS), "1 files searched. 3 matches found in 1 files. By pattern.");
    WinSendDlgItemMsg(dlg, IDC_WHOLEWORDS, BM_SETCHECK, MPFROMSHORT(1), 0);
    command(IDM_SEARCH);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(App.MatchCount, 2u);
    setText(IDC_TEXT, "(?=x)");
    command(IDM_SEARCH);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(text(IDC_STATUS), "Invalid pattern: invalid perl operator: (?=");
    EXPECT_EQ(App.FileCount, 0u);
}

TEST_F(MainWindow, MenuStatesWhenIdleBusyAndWithoutSelection)
{
    makeFiles(2000);
    // A large file at the end keeps the search busy well after its first lines, however loaded
    // the machine is, while the busy states are looked at.
    tree.file("src/zzzz.txt");
    tree.setSize("src/zzzz.txt", std::uint64_t(1) << 29);
    open();
    const HWND bar = hwndOf(App.MenuHwnd);
    const HWND popup = hwndOf(App.PopupHwnd);
    auto initMenu = [&](unsigned short id, HWND menu) {
        WinSendMsg(dlg, WM_INITMENU, MPFROMSHORT(id), MPFROMHWND(menu));
    };
    // Idle, empty store, nothing selected.
    initMenu(MENU_LIST, bar);
    for (unsigned short id : {IDM_VIEW, IDM_EDIT, IDM_EXECUTE, IDM_COPY, IDM_SAVESELECTED,
                              IDM_SEARCHSELECTED, IDM_SAVEALL})
        EXPECT_TRUE(menuItemDisabled(bar, id)) << id;
    EXPECT_FALSE(menuItemDisabled(bar, IDM_INFO));

    setText(IDC_TEXT, "needle");
    setText(IDC_FILES, spec("src\\*.txt"));
    command(IDM_SEARCH);
    ASSERT_TRUE(waitIdle(60000));
    select(1);
    initMenu(MENU_POPUP, popup);
    for (unsigned short id : {IDM_VIEW, IDM_EDIT, IDM_EXECUTE, IDM_COPY, IDM_SAVESELECTED,
                              IDM_SEARCHSELECTED, IDM_SAVEALL})
        EXPECT_FALSE(menuItemDisabled(popup, id)) << id;
    EXPECT_FALSE(menuItemDisabled(popup, IDM_SEARCHOPTIONS));

    // Busy: the search holds the settings menus and the list's bulk commands.
    pm::test::watch(dlg, UM_SEARCHSTATE);
    command(IDM_SEARCH);
    ASSERT_TRUE(pm::test::pumpUntilHandled(dlg, UM_SEARCHSTATE));
    EXPECT_TRUE(menuItemDisabled(bar, MENU_SETTINGS));
    EXPECT_TRUE(menuItemDisabled(popup, IDM_SEARCHOPTIONS));
    ASSERT_TRUE(pm::test::pumpUntil([&] { return listCount() > 0; }));
    select(0);
    initMenu(MENU_LIST, bar);
    for (unsigned short id : {IDM_INFO, IDM_SAVEALL, IDM_COPY, IDM_SAVESELECTED, IDM_SEARCHSELECTED})
        EXPECT_TRUE(menuItemDisabled(bar, id)) << id;
    for (unsigned short id : {IDM_VIEW, IDM_EDIT, IDM_EXECUTE})
        EXPECT_FALSE(menuItemDisabled(bar, id)) << id;
    command(IDM_SEARCH);
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(menuItemDisabled(bar, MENU_SETTINGS));
    EXPECT_FALSE(menuItemDisabled(popup, IDM_USERSETTINGS));
}

// They were refused with only a beep while their buttons and items looked usable.
TEST_F(MainWindow, DrivesDirectoryAndInfoAreShownRefusedAndOpenNothingDuringASearch)
{
    makeFiles(2000);
    open();
    const HWND bar = hwndOf(App.MenuHwnd);
    auto shownRefused = [&](bool refused) {
        for (unsigned short id : {IDM_DRIVES, IDM_DIRECTORY}) {
            EXPECT_EQ(WinIsWindowEnabled(WinWindowFromID(dlg, id)) == FALSE, refused) << id;
            EXPECT_EQ(menuItemDisabled(bar, id), refused) << id;
        }
        WinSendMsg(dlg, WM_INITMENU, MPFROMSHORT(MENU_LIST), MPFROMHWND(bar));
        EXPECT_EQ(menuItemDisabled(bar, IDM_INFO), refused);
    };
    shownRefused(false);
    setText(IDC_TEXT, "needle");
    setText(IDC_FILES, spec("src\\*.txt"));
    pm::test::watch(dlg, UM_SEARCHSTATE);
    command(IDM_SEARCH);
    ASSERT_TRUE(pm::test::pumpUntilHandled(dlg, UM_SEARCHSTATE));
    shownRefused(true);
    pm::test::clearAlarms();
    setText(IDC_CURDIR, "untouched");
    for (unsigned short id : {IDM_DRIVES, IDM_DIRECTORY, IDM_INFO})
        command(id);   // a modal dialog would not return here
    EXPECT_EQ(pm::test::alarms().size(), 3u);
    EXPECT_EQ(text(IDC_CURDIR), "untouched");
    command(IDM_SEARCH);   // Stop: refused until the stopped search's reply is in
    shownRefused(!requestIdle());
    ASSERT_TRUE(waitIdle());
    shownRefused(false);
}

TEST_F(MainWindow, MinimisingHidesTheStatusFieldAndRestoringShowsIt)
{
    open();
    WinShowWindow(dlg, TRUE);
    SWP swp;
    swp.hwnd = dlg;
    swp.fl = SWP_MINIMIZE;
    WinSendMsg(dlg, WM_MINMAXFRAME, MPFROMP(&swp), 0);
    EXPECT_FALSE(WinIsWindowVisible(WinWindowFromID(dlg, IDC_STATUS)));
    EXPECT_FALSE(WinIsWindowVisible(WinWindowFromID(dlg, IDC_STATUSFRAME)));
    swp.fl = SWP_RESTORE;
    WinSendMsg(dlg, WM_MINMAXFRAME, MPFROMP(&swp), 0);
    EXPECT_TRUE(WinIsWindowVisible(WinWindowFromID(dlg, IDC_STATUS)));
    EXPECT_TRUE(WinIsWindowVisible(WinWindowFromID(dlg, IDC_STATUSFRAME)));
}

TEST_F(MainWindow, SelectAllThenDeselectAll)
{
    makeFiles(5);
    open();
    command(IDM_SELECTALL);   // an empty list: nothing
    EXPECT_EQ(firstSelectedLine(), LIT_NONE);
    setText(IDC_TEXT, "needle");
    setText(IDC_FILES, spec("src\\*.txt"));
    command(IDM_SEARCH);
    ASSERT_TRUE(waitIdle());
    command(IDM_SELECTALL);
    int selected = 0;
    for (SHORT at = LIT_FIRST;;) {
        at = SHORT1FROMMR(WinSendDlgItemMsg(dlg, IDC_LIST, LM_QUERYSELECTION, MPFROMSHORT(at), 0));
        if (at == LIT_NONE)
            break;
        ++selected;
    }
    EXPECT_EQ(selected, listCount());
    command(IDM_DESELECTALL);
    EXPECT_EQ(firstSelectedLine(), LIT_NONE);
}

TEST_F(MainWindow, SearchFromSelectedSearchesThatFileAndKeepsTheField)
{
    makeFiles(3);
    open();
    setText(IDC_TEXT, "needle");
    setText(IDC_FILES, spec("src\\*.txt"));
    command(IDM_SEARCH);
    ASSERT_TRUE(waitIdle());
    select(2);   // the second file's match
    command(IDM_SEARCHSELECTED);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(App.MatchCount, 1u);
    EXPECT_EQ(text(IDC_FILES), spec("src\\*.txt"));
    EXPECT_NE(std::string(Settings.LastPath).find("f00001.txt"), std::string::npos)
        << Settings.LastPath;
}

TEST_F(MainWindow, ProgressNoticesNeverPileUp)
{
    open();
    MainSink sink(dlg);
    std::thread worker([&] {
        for (std::uint32_t i = 1; i <= 100000; ++i)
            sink.postProgress(i, "C:\\SOME\\PATH\\");
    });
    worker.join();   // the worker never waited for the window
    ASSERT_TRUE(pm::test::pumpUntilHandled(dlg, UM_PROGRESS));
    EXPECT_EQ(text(IDC_STATUS), "Found 100000, Searching C:\\SOME\\PATH\\");
    setText(IDC_STATUS, "");
    pm::test::pumpUntil([] { return false; }, 100);
    EXPECT_EQ(text(IDC_STATUS), "");   // no older notice was left in the queue
}

// The list measures every line it takes; a search must not wait for that. Here the window takes
// nothing while the worker appends 3,001 lines (three batches), and takes them all once it does.
TEST_F(MainWindow, TheWorkerAppendsLinesWhileTheWindowIsBusy)
{
    writeFilesOfFourNeedles(tree, "lines", 750);
    open();
    setText(IDC_TEXT, "needle");
    setText(IDC_FILES, spec("lines\\*.txt"));
    command(IDM_SEARCH);
    ASSERT_TRUE(waitIdle(60000));
    ASSERT_EQ(listCount(), 3001);   // the store now holds the records of 3,001 lines
    WinSendMsg(WinWindowFromID(dlg, IDC_LIST), LM_DELETEALL, 0, 0);

    std::atomic<bool> first{false}, go{false}, appended{false}, ended{false};
    std::thread worker([&] {
        MainSink sink(dlg);
        sink.insertListItem();   // asks the list for its count: the window still takes messages
        first = true;
        while (!go)
            std::this_thread::yield();
        for (int i = 1; i < 3001; ++i)
            sink.insertListItem();
        appended = true;
        sink.flush();
        ended = true;
    });
    ASSERT_TRUE(pm::test::pumpUntil([&] { return first.load(); }));
    go = true;
    for (int i = 0; i < 500 && !appended; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));   // the window takes nothing
    EXPECT_TRUE(appended);
    EXPECT_TRUE(pm::test::pumpUntil([&] { return ended.load(); }, 20000));
    worker.join();
    EXPECT_EQ(listCount(), 3001);
}

// The result list as drawn: the image of the list widget.
QImage drawnList()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        for (auto* list : top->findChildren<QAbstractScrollArea*>())
            if (list->isVisible())
                return list->viewport()->grab().toImage();
    return {};
}

// Pixels of a colour in the rows of list line `line` (lines are `height` pixels high).
int pixelsOf(const QImage& image, int line, int height, QRgb colour)
{
    int n = 0;
    for (int y = line * height; y < (line + 1) * height && y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                ++n;
    return n;
}

TEST_F(MainWindow, DirectoryLinesAreRedExceptOnARedBackgroundAndWhenSelected)
{
    makeFiles(2);
    open();
    WinShowWindow(dlg, TRUE);
    setText(IDC_TEXT, "needle");
    setText(IDC_FILES, spec("src\\*.txt"));
    command(IDM_SEARCH);
    ASSERT_TRUE(waitIdle());
    const HWND list = WinWindowFromID(dlg, IDC_LIST);
    const int height = SHORT1FROMMR(WinSendMsg(dlg, WM_MEASUREITEM, MPFROMSHORT(IDC_LIST), 0));
    ASSERT_GT(height, 0);
    QImage image = drawnList();
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(pixelsOf(image, 0, height, 0xFF0000), 0);    // the directory line
    EXPECT_EQ(pixelsOf(image, 1, height, 0xFF0000), 0);    // a match line
    EXPECT_GT(pixelsOf(image, 1, height, 0xFFFFFF), 0);    // on the white background
    select(0);
    image = drawnList();
    EXPECT_EQ(pixelsOf(image, 0, height, 0xFF0000), 0);    // highlight colours instead
    select(0, false);
    ULONG red = 0xFF0000;
    WinSetPresParam(list, PP_BACKGROUNDCOLOR, sizeof red, &red);
    ASSERT_EQ(Settings.BackgroundColor, 0xFF0000u);
    image = drawnList();
    EXPECT_GT(pixelsOf(image, 0, height, 0x000000), 0);    // the normal text colour on red
}

// The list cut names to twelve characters: twenty CHANGELOG_V*.md files all read CHANGELOG_V*.
TEST_F(MainWindow, TheListShowsWholeNamesInOneColumnAndScrollsToTheirEnd)
{
    const std::string longName = "a_name_much_longer_than_twelve_characters_to_see_it_whole.markdown";
    for (const std::string& name : {std::string("a.c"), std::string("CHANGELOG_V1.2.md"),
                                    std::string("\xc3\xa4\xc3\xb6\xc3\xbc.txt"), longName})
        tree.file("names/" + name, "the needle\n");
    open();
    WinShowWindow(dlg, TRUE);
    setText(IDC_TEXT, "needle");
    setText(IDC_FILES, spec("names\\*.*"));
    command(IDM_SEARCH);
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(listCount(), 5);
    const std::string names[] = {"a.c", "a_name_much", "CHANGELOG_V1.2.md", "\xc3\xa4\xc3\xb6\xc3\xbc.txt"};
    std::size_t widest = 0;
    for (int k = 1; k < 5; ++k) {
        std::string line;
        formatLine(IndexTable[k], line, NameForm::Bytes);
        SCOPED_TRACE(line);
        EXPECT_NE(line.find(names[k - 1]), std::string::npos);
        // The column behind the name begins at the same character on every line.
        const std::size_t at = line.find(" Line: ");
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(utf8::displayWidth(std::string_view(line).substr(0, at)), 19 + longName.size());
        widest = std::max(widest, utf8::displayWidth(line));
    }
    std::string line;
    formatLine(IndexTable[2], line, NameForm::Bytes);
    EXPECT_NE(line.find(longName + " Line: "), std::string::npos);

    // The horizontal scroll range reaches the end of the widest line.
    QAbstractScrollArea* area = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        for (auto* list : top->findChildren<QAbstractScrollArea*>())
            if (list->isVisible())
                area = list;
    ASSERT_NE(area, nullptr);
    pm::test::pumpUntil([] { return false; }, 60);   // the scroll bars follow within a frame
    const int charWidth = area->fontMetrics().horizontalAdvance(QLatin1Char('M'));
    EXPECT_GE(area->horizontalScrollBar()->maximum() + area->viewport()->width(),
              static_cast<int>(widest) * charWidth);
}

std::vector<int> selectedLines(HWND list)
{
    std::vector<int> out;
    for (SHORT at = LIT_FIRST;;) {
        at = SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(at), 0));
        if (at == LIT_NONE)
            return out;
        out.push_back(at);
    }
}

void pressKey(HWND hwnd, USHORT vk, USHORT shifts = 0)
{
    WinSendMsg(hwnd, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY | shifts, 1, 0), MPFROM2SHORT(0, vk));
}

// The arrow keys moved a cursor without selecting, so Enter then had no line to open.
TEST_F(MainWindow, ArrowKeysSelectTheLineShiftExtendsCtrlMovesSpaceToggles)
{
    makeFiles(4);
    open();
    setText(IDC_TEXT, "needle");
    setText(IDC_FILES, spec("src\\*.txt"));
    command(IDM_SEARCH);
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(listCount(), 5);
    const HWND list = WinWindowFromID(dlg, IDC_LIST);
    WinSetFocus(HWND_DESKTOP, list);
    select(0);
    pressKey(list, VK_DOWN);
    EXPECT_EQ(selectedLines(list), (std::vector<int>{1}));
    pressKey(list, VK_DOWN, KC_SHIFT);
    pressKey(list, VK_DOWN, KC_SHIFT);
    EXPECT_EQ(selectedLines(list), (std::vector<int>{1, 2, 3}));
    pressKey(list, VK_UP, KC_SHIFT);
    EXPECT_EQ(selectedLines(list), (std::vector<int>{1, 2}));
    pressKey(list, VK_DOWN, KC_CTRL);
    pressKey(list, VK_DOWN, KC_CTRL);
    EXPECT_EQ(selectedLines(list), (std::vector<int>{1, 2})) << "Ctrl moves the cursor alone";
    pressKey(list, VK_SPACE);
    EXPECT_EQ(selectedLines(list), (std::vector<int>{1, 2, 4}));
    pressKey(list, VK_SPACE);
    EXPECT_EQ(selectedLines(list), (std::vector<int>{1, 2}));
    pressKey(list, VK_HOME);
    EXPECT_EQ(selectedLines(list), (std::vector<int>{0}));
    pressKey(list, VK_END);
    EXPECT_EQ(selectedLines(list), (std::vector<int>{4}));
    EXPECT_EQ(firstSelectedLine(), 4) << "Enter and View now have their line";
}

// The Search button, re-created with each search, went to the end of the tab order.
TEST_F(MainWindow, SearchButtonIsTheTabStopAfterTheFilesField)
{
    makeFiles(1);
    open();
    WinShowWindow(dlg, TRUE);
    auto tabFrom = [&](USHORT id) {
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(dlg, id));
        QWidget* from = QApplication::focusWidget();
        if (!from)
            return HWND(0);
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(from, &tab);
        return WinQueryFocus(HWND_DESKTOP);
    };
    setText(IDC_TEXT, "needle");
    setText(IDC_FILES, spec("src\\*.txt"));
    EXPECT_EQ(tabFrom(IDC_FILES), WinWindowFromID(dlg, IDC_SEARCH));
    command(IDM_SEARCH);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(tabFrom(IDC_FILES), WinWindowFromID(dlg, IDC_SEARCH));
    // The other buttons of the row follow it.
    EXPECT_EQ(tabFrom(IDC_SEARCH), WinWindowFromID(dlg, IDM_DRIVES));
    EXPECT_EQ(tabFrom(IDM_DRIVES), WinWindowFromID(dlg, IDM_DIRECTORY));
    EXPECT_EQ(tabFrom(IDM_DIRECTORY), WinWindowFromID(dlg, IDM_EXIT));
}

TEST_F(MainWindow, ListColoursReachTheSettings)
{
    open();
    const HWND list = WinWindowFromID(dlg, IDC_LIST);
    ULONG colour = 0x102030;
    WinSetPresParam(list, PP_BACKGROUNDCOLOR, sizeof colour, &colour);
    EXPECT_EQ(Settings.BackgroundColor, 0x102030u);
    EXPECT_EQ(Settings.BackgroundColorSet, 1);
    WinRemovePresParam(list, PP_BACKGROUNDCOLOR);
    EXPECT_EQ(Settings.BackgroundColorSet, 0);
}

TEST_F(MainWindow, SaveSettingsWritesEveryKey)
{
    open();
    setText(IDC_TEXT, "typed text");
    setText(IDC_FILES, "C:\\X\\*.C");
    Settings.ListFlags = 15;
    command(IDM_SAVESETTINGS);
    HINI ini = PrfOpenProfile(0, ProfilePath);
    ASSERT_NE(ini, 0u);
    char buffer[160];
    PrfQueryProfileString(ini, "Vandrel", "LastSearch", "", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "typed text");
    PrfQueryProfileString(ini, "Vandrel", "LastPath", "", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "C:\\X\\*.C");
    EXPECT_EQ(PrfQueryProfileInt(ini, "Vandrel", "ListFlags", 0), 15);
    EXPECT_EQ(PrfQueryProfileInt(ini, "Vandrel", "Recurse", -1), 1);
    std::uint32_t size = 0;
    EXPECT_TRUE(PrfQueryProfileSize(ini, "Vandrel", "BackgroundColor", &size));   // set at start
    EXPECT_EQ(size, 4u);
    PrfCloseProfile(ini);
    EXPECT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, "Vandrel", "WindowPosition", &size));
}

TEST_F(MainWindow, DefaultSettingsResetAndForgetThePlacement)
{
    open();
    Settings.ListFlags = 1;
    Settings.IncFlags = 0x10;
    WinSendDlgItemMsg(dlg, IDC_ENTIREDRIVE, BM_SETCHECK, MPFROMSHORT(1), 0);
    WinSendDlgItemMsg(dlg, IDC_IGNORECASE, BM_SETCHECK, MPFROMSHORT(0), 0);
    EntireDrive = 1;
    command(IDM_SAVESETTINGS);
    command(IDM_DEFAULTSETTINGS);
    EXPECT_EQ(Settings.ListFlags, 11);
    EXPECT_EQ(Settings.IncFlags, 0x37);
    EXPECT_EQ(EntireDrive, 0);
    EXPECT_FALSE(WinSendDlgItemMsg(dlg, IDC_ENTIREDRIVE, BM_QUERYCHECK, 0, 0));
    EXPECT_TRUE(WinSendDlgItemMsg(dlg, IDC_IGNORECASE, BM_QUERYCHECK, 0, 0));
    HINI ini = PrfOpenProfile(0, ProfilePath);
    EXPECT_EQ(PrfQueryProfileInt(ini, "Vandrel", "ListFlags", 0), 11);
    EXPECT_EQ(PrfQueryProfileInt(ini, "Vandrel", "IncFlags", 0), 55);
    PrfCloseProfile(ini);
    std::uint32_t size = 0;
    EXPECT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, "Vandrel", "WindowPosition", &size));
}

// The list's font and colours come from the desktop's dialogs on page 3, are stored in the keys
// the profile has, and Default Settings gives the desktop's back.
TEST_F(MainWindow, UserSettingsChooseTheListsFontAndColoursAndDefaultsResetThem)
{
    open();
    const HWND notebook = openNotebook(dlg, 3);
    ASSERT_NE(notebook, 0u);
    ULONG id = 0;
    for (int i = 0; i < 3; ++i)
        id = ULONGFROMMP(WinSendMsg(NotebookHwnd, BKM_QUERYPAGEID, MPFROMLONG(id), MPFROM2SHORT(i == 0 ? BKA_FIRST : BKA_NEXT, 0)));
    const HWND page = HWNDFROMMP(WinSendMsg(NotebookHwnd, BKM_QUERYPAGEWINDOWHWND, MPFROMLONG(id), 0));
    const HWND list = WinWindowFromID(dlg, IDC_LIST);

    pm::test::answerFontDialog("11.Cursive Mono");
    WinSendMsg(WinWindowFromID(page, IDP_LISTFONT), BM_CLICK, 0, 0);
    pm::test::answerColourDialog(0x102030);
    pm::test::answerColourDialog(0xF0E0D0);
    WinSendMsg(WinWindowFromID(page, IDP_LISTCOLOURS), BM_CLICK, 0, 0);
    pm::test::pumpEvents();
    char font[64] = "";
    WinQueryPresParam(list, PP_FONTNAMESIZE, 0, nullptr, sizeof font, font, QPF_NOINHERIT);
    EXPECT_STREQ(font, "11.Cursive Mono");
    EXPECT_EQ(Settings.BackgroundColor, 0x102030u);
    EXPECT_EQ(Settings.ForegroundColor, 0xF0E0D0u);
    command(IDM_SAVESETTINGS);
    std::uint32_t size = 0;
    HINI ini = PrfOpenProfile(0, ProfilePath);
    EXPECT_TRUE(PrfQueryProfileSize(ini, "Vandrel", "BackgroundColor", &size));
    PrfCloseProfile(ini);

    WinSendMsg(notebook, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    ASSERT_TRUE(pm::test::pumpUntil([] { return NotebookHwnd == 0; }));
    command(IDM_DEFAULTSETTINGS);
    EXPECT_EQ(WinQueryPresParam(list, PP_FONTNAMESIZE, 0, nullptr, sizeof font, font, QPF_NOINHERIT), 0u);
    EXPECT_EQ(Settings.BackgroundColorSet, 0);
    EXPECT_EQ(Settings.ForegroundColorSet, 0);
    ini = PrfOpenProfile(0, ProfilePath);
    EXPECT_FALSE(PrfQueryProfileSize(ini, "Vandrel", "BackgroundColor", &size));
    EXPECT_FALSE(PrfQueryProfileSize(ini, "Vandrel", "ForegroundColor", &size));
    PrfCloseProfile(ini);
}

TEST_F(MainWindow, ClosingDuringASearchEndsBothWorkersAndTheProgram)
{
    makeFiles(2000);
    open();
    setText(IDC_TEXT, "needle");
    setText(IDC_FILES, spec("src\\*.txt"));
    pm::test::watch(dlg, UM_SEARCHSTATE);
    command(IDM_SEARCH);
    ASSERT_TRUE(pm::test::pumpUntilHandled(dlg, UM_SEARCHSTATE));
    const HWND request = hwndOf(RequestRun.ObjectHwnd);
    const HWND loader = hwndOf(LoaderRun.ObjectHwnd);
    command(IDM_EXIT);
    EXPECT_EQ(title(), "Closing...");
    WinProcessDlg(dlg);     // ends when a worker's quit reaches the window
    WinDestroyWindow(dlg);  // waits for both threads
    dlg = 0;
    EXPECT_EQ(RequestRun.ThreadId, 0u);
    EXPECT_EQ(LoaderRun.ThreadId, 0u);
    EXPECT_FALSE(WinIsWindow(0, request));
    EXPECT_FALSE(WinIsWindow(0, loader));
    EXPECT_FALSE(RequestRun.Running);
    EXPECT_LT(App.MatchCount, 2000u);
    // The settings were stored once the search had ended: the text as typed, not upper-cased.
    HINI ini = PrfOpenProfile(0, ProfilePath);
    char stored[80];
    PrfQueryProfileString(ini, "Vandrel", "LastSearch", "", stored, sizeof stored);
    PrfCloseProfile(ini);
    EXPECT_STREQ(stored, "needle");
}

}  // namespace

namespace {

// A read-only profile is left as it is, and Save Settings says so once.
TEST_F(MainWindow, AReadOnlyProfileIsNotRewrittenAndSaveSettingsSaysSoOnce)
{
    const std::string host = tree.file("VDL2.INI", "[Vandrel]\nSound=1\n");
    open();
    chmod(host.c_str(), 0444);
    pm::test::clearMessageBoxes();
    pm::test::answerMessageBox(MBID_OK);
    command(IDM_SAVESETTINGS);
    const auto boxes = pm::test::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The settings could not be written to the profile " + tree.dosPath("VDL2.INI")
                                 + ": it is read-only. It was left as it was.");
    std::ifstream in(host, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "[Vandrel]\nSound=1\n");
    chmod(host.c_str(), 0644);
}

}  // namespace

namespace {

// Removing the font parameters fell back to another font than the layout was measured with: the
// menu bar collapsed into its extension button and the check boxes were cut.
TEST_F(MainWindow, DefaultSettingsKeepTheFontTheLayoutWasMadeFor)
{
    open();
    WinShowWindow(dlg, TRUE);
    pm::test::pumpEvents();
    QWidget* frame = pm::detail::widgetOf(dlg);
    ASSERT_NE(frame, nullptr);
    QMenuBar* bar = frame->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    const QFont before = frame->font();
    auto everythingFits = [&] {
        for (QAction* a : bar->actions())
            EXPECT_TRUE(bar->rect().contains(bar->actionGeometry(a))) << a->text().toStdString();
        EXPECT_GE(bar->height(), bar->sizeHint().height());
        for (USHORT id : {IDC_ENTIREDRIVE, IDC_SUBDIRS, IDC_IGNORECASE, IDC_FIRSTONLY}) {
            QWidget* box = pm::detail::widgetOf(WinWindowFromID(dlg, id));
            ASSERT_NE(box, nullptr);
            QStyleOptionButton option;
            option.initFrom(box);
            const int indicator = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, box) +
                                  box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, box);
            QString text = static_cast<QAbstractButton*>(box)->text();
            text.remove(QLatin1Char('&'));
            EXPECT_LE(box->fontMetrics().horizontalAdvance(text) + indicator, box->width()) << id;
        }
    };
    everythingFits();
    command(IDM_DEFAULTSETTINGS);
    pm::test::pumpEvents();
    EXPECT_EQ(frame->font(), before);
    everythingFits();
}

}  // namespace

namespace {

SWP placeOf(HWND dlg, USHORT id)
{
    SWP swp;
    WinQueryWindowPos(WinWindowFromID(dlg, id), &swp);
    return swp;
}

// The frame could be neither sized nor maximised: a stamp-sized window for Linux names.
TEST_F(MainWindow, TheListAndTheStatusFieldsTakeTheRoomOfAGrownWindowAndItsSizeIsKept)
{
    open();
    WinShowWindow(dlg, TRUE);
    pm::test::pumpEvents();
    SWP frame;
    ASSERT_TRUE(WinQueryWindowPos(dlg, &frame));
    RECTL client;
    WinQueryWindowRect(dlg, &client);
    const SWP list = placeOf(dlg, IDC_LIST), text = placeOf(dlg, IDC_TEXT),
              status = placeOf(dlg, IDC_STATUS), curdir = placeOf(dlg, IDC_CURDIR);

    // Never smaller than the default.
    WinSetWindowPos(dlg, 0, 0, 0, frame.cx / 2, frame.cy / 2, SWP_SIZE);
    pm::test::pumpEvents();
    SWP now;
    WinQueryWindowPos(dlg, &now);
    EXPECT_EQ(now.cx, frame.cx);
    EXPECT_EQ(now.cy, frame.cy);

    const LONG dx = 300, dy = 200;
    WinSetWindowPos(dlg, 0, 0, 0, frame.cx + dx, frame.cy + dy, SWP_SIZE);
    pm::test::pumpEvents();
    RECTL grown;
    WinQueryWindowRect(dlg, &grown);
    ASSERT_EQ(grown.xRight - client.xRight, dx);
    ASSERT_EQ(grown.yTop - client.yTop, dy);
    SWP l = placeOf(dlg, IDC_LIST);
    EXPECT_EQ(l.x, list.x);
    EXPECT_EQ(l.y, list.y);
    EXPECT_EQ(l.cx, list.cx + dx);
    EXPECT_EQ(l.cy, list.cy + dy);
    SWP t = placeOf(dlg, IDC_TEXT);
    EXPECT_EQ(t.x, text.x);
    EXPECT_EQ(t.y, text.y + dy) << "the form keeps its distance from the top";
    EXPECT_EQ(t.cx, text.cx);
    SWP s = placeOf(dlg, IDC_STATUS), c = placeOf(dlg, IDC_CURDIR);
    EXPECT_EQ(s.y, status.y);
    EXPECT_EQ(s.cx - status.cx + c.cx - curdir.cx, dx) << "the status fields share the width";
    EXPECT_GT(s.cx, status.cx);
    EXPECT_GT(c.cx, curdir.cx);
    EXPECT_EQ(c.x + c.cx, curdir.x + curdir.cx + dx);
    // The Search button is re-created with every search: it stays in the form's place.
    setText(IDC_FILES, spec("nothing\\\\*.txt"));
    command(IDM_SEARCH);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(placeOf(dlg, IDC_SEARCH).y, placeOf(dlg, IDC_SEARCHCAPTION).y +
                                              (placeOf(dlg, IDC_SEARCH).y - placeOf(dlg, IDC_SEARCHCAPTION).y));

    close();   // stores the placement
    resetSharedRecords();
    resetShellState();
    open();
    WinShowWindow(dlg, TRUE);
    pm::test::pumpEvents();
    WinQueryWindowPos(dlg, &now);
    EXPECT_EQ(now.cx, frame.cx + dx) << "the size is kept with the place";
    EXPECT_EQ(now.cy, frame.cy + dy);
    EXPECT_EQ(placeOf(dlg, IDC_LIST).cy, list.cy + dy);
}

}  // namespace

namespace {

TEST_F(MainWindow, IndexThisTreeIndexesTheFilespecsTreeAndSearchesAnswerAsBefore)
{
    makeFiles(3);
    const std::string cache = tree.dir("cache");
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    open();
    setText(IDC_FILES, spec("src\\*.txt"));
    command(IDM_INDEXTREE);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(text(IDC_STATUS), "Index of " + spec("src") + " built: 3 files, 0 always searched in full.");
    EXPECT_EQ(text(IDC_SEARCHCAPTION), "Search");
    struct stat st {};
    ASSERT_EQ(stat(tree.path("src").c_str(), &st), 0);
    EXPECT_EQ(access(vindex::indexFileFor(tree.path("src"), st.st_dev).c_str(), F_OK), 0);
    setText(IDC_TEXT, "needle");
    command(IDM_SEARCH);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(text(IDC_STATUS), "3 files searched. 3 matches found in 3 files.");
    unsetenv("XDG_CACHE_HOME");
}

}  // namespace
