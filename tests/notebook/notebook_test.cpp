// The settings notebook driven as the user drives it: opened by the main window's commands,
// pages filled from the records, controls changed, closed by its Close or by releasing Esc.
#include "notebook.h"
#include "exclude.h"
#include "notebookpages.h"

#include "pm.h"
#include "pmtest.h"
#include "window.h"

#include "matchstore.h"
#include "sharedrecords.h"
#include "temptree.h"
#include "watchdog.h"
#include "vandrelversion.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::Watchdog;

// The commands the notebook sends the main window.
std::vector<USHORT> gCommands;

// Keeps the identifier of each WM_COMMAND in arrival order and answers zero to everything. The
// tests read gCommands to see which commands the notebook sent and how often.
MRESULT fakeMainWindow(HWND, ULONG msg, MPARAM mp1, MPARAM)
{
    if (msg == WM_COMMAND)
        gCommands.push_back(USHORT1FROMMP(mp1));
    return 0;
}

// Each test gets reset records, an empty command list and a window of its own to act as the
// notebook's owner. The helpers name pages from 1 and speak to the controls by window messages, so
// the tests see what the page itself would answer.
class NotebookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetSharedRecords();
        // With the list marked sorted, closing page 2 unchanged sends no refill. Tests that want
        // the refill for an unsorted list set this back to 0 themselves.
        ListSorted = 1;
        gCommands.clear();
        // The static locals are initialised by the first test only; later tests in the same
        // process go on using that anchor block and queue.
        static HAB hab = WinInitialize(0);
        static HMQ queue = WinCreateMsgQueue(hab, 0);
        (void)queue;
        WinRegisterClass(hab, "NotebookTestMain", fakeMainWindow, 0, 4);
        main = WinCreateWindow(HWND_OBJECT, "NotebookTestMain", "", 0, 0, 0, 0, 0, 0, HWND_BOTTOM,
                               1, nullptr, nullptr);
        ASSERT_NE(main, 0u);
        pm::test::clearMessageBoxes();
    }
    void TearDown() override
    {
        // The notebook goes first, while the window it sends its commands to still exists, and the
        // pump lets pending events run before that window is destroyed.
        closeNotebook();
        pm::test::pumpEvents();
        WinDestroyWindow(main);
        // A message box nobody expected fails the test. A test that provokes one on purpose has to
        // clear the list before it ends.
        EXPECT_TRUE(pm::test::messageBoxes().empty());
        // An idle check installed by one test would otherwise still answer for the next one.
        setNotebookRequestIdle(nullptr);
        RequestRun.Running = false;
    }

    // Also serves to call up a notebook that is already open; the frame returned is then the same
    // one, turned to the given page.
    HWND open(int page)
    {
        frame = openNotebook(main, page);
        EXPECT_NE(frame, 0u);
        pm::test::pumpEvents();
        return frame;
    }
    // Closes the notebook as its Close does.
    void close()
    {
        // Sends the system command to the frame instead of calling closeNotebook(), because the
        // two differ: during a request this close holds the changes back, while closeNotebook()
        // writes them.
        WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_MENU, FALSE));
        pm::test::pumpEvents();
        EXPECT_EQ(NotebookHwnd, 0u);
    }
    ULONG pageId(int n)
    {
        // Page identifiers are not fixed numbers, so the pages are walked from the front. For page
        // 3 the loop asks for the first page, then twice for the one after the identifier just
        // received.
        ULONG id = 0;
        for (int i = 0; i < n; ++i)
            id = ULONGFROMMP(WinSendMsg(NotebookHwnd, BKM_QUERYPAGEID, MPFROMLONG(id),
                                        MPFROM2SHORT(i == 0 ? BKA_FIRST : BKA_NEXT, 0)));
        return id;
    }
    // Gives 0 for a page that has not been shown yet, since a page gets its window only when it is
    // turned to. The tests use this to tell loaded pages from untouched ones.
    HWND page(int n)
    {
        return HWNDFROMMP(
            WinSendMsg(NotebookHwnd, BKM_QUERYPAGEWINDOWHWND, MPFROMLONG(pageId(n)), 0));
    }
    std::string statusOfTop()
    {
        ULONG top = ULONGFROMMP(WinSendMsg(NotebookHwnd, BKM_QUERYPAGEID, 0, MPFROM2SHORT(BKA_TOP, 0)));
        char text[40] = "";
        BOOKTEXT bt{text, sizeof text};
        WinSendMsg(NotebookHwnd, BKM_QUERYSTATUSLINETEXT, MPFROMLONG(top), MPFROMP(&bt));
        return text;
    }
    HWND item(int n, USHORT id) { return WinWindowFromID(page(n), id); }
    bool checkedBox(int n, USHORT id) { return WinSendMsg(item(n, id), BM_QUERYCHECK, 0, 0) != 0; }
    // A click as the user gives it: the box or radio button changes and tells its page.
    void click(int n, USHORT id)
    {
        WinSendMsg(item(n, id), BM_CLICK, 0, 0);
        pm::test::pumpEvents();
    }
    void setSpin(int n, USHORT id, LONG value)
    {
        // No events are pumped here. The page reacts to the new value while the message is being
        // handled, so a test can read changed day limits right after setting a month.
        WinSendMsg(item(n, id), SPBM_SETCURRENTVALUE, MPFROMLONG(value), 0);
    }
    LONG spinUpper(int n, USHORT id)
    {
        LONG upper = 0, lower = 0;
        WinSendMsg(item(n, id), SPBM_QUERYLIMITS, MPFROMP(&upper), MPFROMP(&lower));
        return upper;
    }
    QWidget* widget(HWND hwnd) { return pm::detail::widgetOf(hwnd); }
    // Counts command 123, the one the tests take as the order to refill the list; other commands
    // are ignored.
    int refills()
    {
        int n = 0;
        for (USHORT c : gCommands)
            n += c == 123;
        return n;
    }

    testsupport::TempTree tree;
    Watchdog watchdog;
    HWND main = 0;
    // Set by open() and left as it is by close(), so after a close it names a window that is gone
    // until the next open().
    HWND frame = 0;
};

TEST_F(NotebookTest, ListOptionsOpensCentredAtPageTwoWithFocusOnSize)
{
    open(2);
    EXPECT_EQ(statusOfTop(), "Page 2 of 3");
    char title[32] = "";
    WinQueryWindowText(frame, sizeof title, title);
    EXPECT_STREQ(title, "Settings");
    ASSERT_NE(page(2), 0u);
    // The focus may settle only after the events that open() has pumped, so this pumps on until it
    // is there.
    EXPECT_TRUE(pm::test::pumpUntil([&] { return WinQueryFocus(HWND_DESKTOP) == item(2, IDP_SHOWSIZE); }));
    // Only the page shown has a window.
    EXPECT_EQ(page(1), 0u);
    EXPECT_EQ(page(3), 0u);
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(frame, &swp));
    // Integer halves, as in the code tested: a screen 1024 wide and a frame 401 wide give 311.
    EXPECT_EQ(swp.x, (WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) - swp.cx) / 2);
    EXPECT_EQ(swp.y, (WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) - swp.cy) / 2);
    // The frame fits the largest page: the search options, 191 x 142 dialog units.
    POINTL largest{191, 142};
    // Converts the point in place from dialog units to pixels, so that it can be compared with the
    // frame's size.
    WinMapDlgPoints(NotebookHwnd, &largest, 1, TRUE);
    EXPECT_GE(swp.cx, largest.x);
    EXPECT_GE(swp.cy, largest.y);
    char tab[32] = "";
    BOOKTEXT bt{tab, sizeof tab};
    // The tab's text can be asked for although page 3 has no window yet. It comes back with the
    // tilde as mnemonic mark, while the Qt tab bar shows an ampersand in its place.
    WinSendMsg(NotebookHwnd, BKM_QUERYTABTEXT, MPFROMLONG(pageId(3)), MPFROMP(&bt));
    EXPECT_STREQ(tab, "~User Settings");
}

TEST_F(NotebookTest, AnotherCommandRestoresTheOpenNotebookAndTurnsToItsPage)
{
    open(1);
    HWND first = frame;
    // Minimizing first makes the second open prove two things: that it restores the frame, and
    // that it makes no second one.
    WinSetWindowPos(frame, 0, 0, 0, 0, 0, SWP_MINIMIZE);
    pm::test::pumpEvents();
    EXPECT_EQ(open(3), first);
    SWP swp;
    WinQueryWindowPos(frame, &swp);
    EXPECT_FALSE(swp.fl & SWP_MINIMIZE);
    EXPECT_EQ(statusOfTop(), "Page 3 of 3");
    EXPECT_NE(page(3), 0u);
    // A page once loaded keeps its window when another is turned to, so its controls still hold
    // what was entered.
    EXPECT_NE(page(1), 0u);
}

TEST_F(NotebookTest, ClickingATabLoadsItsPage)
{
    open(1);
    auto* book = dynamic_cast<QTabWidget*>(widget(NotebookHwnd));
    ASSERT_NE(book, nullptr);
    QTabBar* tabs = book->tabBar();
    EXPECT_EQ(book->tabPosition(), QTabWidget::East);
    EXPECT_EQ(tabs->tabText(1), "List Options");
    EXPECT_EQ(tabs->tabData(1).toString(), "&List Options");   // drawn with its letter underlined
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    EXPECT_TRUE(pm::test::pumpUntil([&] { return page(3) != 0; }));
    EXPECT_EQ(statusOfTop(), "Page 3 of 3");
    EXPECT_TRUE(pm::test::pumpUntil([&] { return WinQueryFocus(HWND_DESKTOP) == item(3, IDP_EDITOR); }));
    EXPECT_EQ(page(2), 0u);
}

TEST_F(NotebookTest, APageThatCannotBeTurnedToIsReportedAndTheNotebookStays)
{
    open(2);
    pm::test::answerMessageBox(MBID_OK);
    EXPECT_EQ(openNotebook(main, 4), frame);
    ASSERT_EQ(pm::test::messageBoxes().size(), 1u);
    EXPECT_EQ(pm::test::messageBoxes()[0].text, "Error in Notebook TurnToPage");
    EXPECT_EQ(pm::test::messageBoxes()[0].title, "Vandrel for OS/2 (beta " VANDREL_VERSION ")");
    pm::test::clearMessageBoxes();
    EXPECT_EQ(statusOfTop(), "Page 2 of 3");
}

TEST_F(NotebookTest, MonthLimitsTheDayOfItsLine)
{
    struct Case {
        LONG month, days;
    };
    open(1);
    // The days run 28, 30, 31, 31, so the limit must rise again after February and not only fall.
    // February has 28 days here whatever the year.
    for (Case c : {Case{2, 28}, Case{4, 30}, Case{1, 31}, Case{12, 31}}) {
        setSpin(1, IDP_AFTERMONTH, c.month);
        EXPECT_EQ(spinUpper(1, IDP_AFTERDAY), c.days) << "month " << c.month;
    }
    // A day beyond the new month's end is cut to it; the other line keeps its limits.
    setSpin(1, IDP_BEFOREDAY, 31);
    setSpin(1, IDP_BEFOREMONTH, 2);
    LONG day = 0;
    WinSendMsg(item(1, IDP_BEFOREDAY), SPBM_QUERYVALUE, MPFROMP(&day), MPFROM2SHORT(0, SPBQ_UPDATEIFVALID));
    EXPECT_EQ(day, 28);
    // The other line was last set to month 12, so its limit of 31 shows that the February just set
    // did not reach it.
    EXPECT_EQ(spinUpper(1, IDP_AFTERDAY), 31);
    EXPECT_EQ(spinUpper(1, IDP_AFTERYEAR), 2079);
}

TEST_F(NotebookTest, DateAfterIsPackedWhenTheNotebookCloses)
{
    open(1);
    EXPECT_FALSE(WinIsWindowEnabled(item(1, IDP_AFTERDAY)));
    click(1, IDP_DATEAFTER);
    EXPECT_TRUE(WinIsWindowEnabled(item(1, IDP_AFTERDAY)));
    // The month comes before the day because it sets the day's limits; a day set first could be
    // cut by the month that follows.
    setSpin(1, IDP_AFTERMONTH, 3);
    setSpin(1, IDP_AFTERDAY, 15);
    setSpin(1, IDP_AFTERYEAR, 1995);
    EXPECT_EQ(App.CriteriaFlags, 0);   // nothing reaches the records before the close
    close();
    // The packed DOS date: years since 1980 times 512, plus month times 32, plus day. For 15 March
    // 1995 that is 15 * 512 + 3 * 32 + 15 = 7680 + 96 + 15 = 7791.
    EXPECT_EQ(App.DateAfter, 7791);
    EXPECT_EQ(App.CriteriaFlags, CRIT_DATEAFTER);
    EXPECT_EQ(App.DateBefore, 0);

    // Opened again, the page shows the date it gave.
    open(1);
    LONG day = 0;
    WinSendMsg(item(1, IDP_AFTERDAY), SPBM_QUERYVALUE, MPFROMP(&day), 0);
    EXPECT_EQ(day, 15);
    EXPECT_TRUE(checkedBox(1, IDP_DATEAFTER));
}

TEST_F(NotebookTest, SizeFieldsAreReadAsFarAsTheyHoldDigits)
{
    struct Case {
        const char* typed;
        std::uint32_t size;
    };
    // Reading stops at the first character that is no digit, so "1000k" gives 1000 and "abc" gives
    // 0. A minus is accepted and wraps in 32 bits: 2^32 - 5 is 0xFFFFFFFB.
    for (Case c : {Case{"1000k", 1000}, Case{"abc", 0}, Case{" -5", 0xFFFFFFFBu}}) {
        // The page is filled from these flags. Left set by the round before, the box would open
        // checked and the click below would switch the criterion off.
        App.CriteriaFlags = 0;
        open(1);
        click(1, IDP_SIZEGREATER);
        WinSetDlgItemText(page(1), IDP_MINSIZE, c.typed);
        close();
        EXPECT_EQ(App.MinSize, c.size) << c.typed;
        // The box alone decides the flag; a size that reads as 0 still counts as a criterion.
        EXPECT_EQ(App.CriteriaFlags, CRIT_MINSIZE);
    }
    // Eleven characters at most; digits beyond 32 bits wrap.
    EXPECT_EQ(readSizeNumber("+42"), 42u);
    // The two blanks count towards the eleven characters, which leaves nine digits: 123456789.
    EXPECT_EQ(readSizeNumber("  12345678901234"), 123456789u);
    // All eleven digits are read here: 12345678901 - 2 * 4294967296 = 3755744309.
    EXPECT_EQ(readSizeNumber("12345678901"), static_cast<std::uint32_t>(12345678901ull));
    // A sign counts only when a digit follows it directly.
    EXPECT_EQ(readSizeNumber("- 7"), 0u);
    EXPECT_EQ(readSizeNumber(""), 0u);
}

// The exclude list is one field, its patterns separated by ";"; the encoding is typed by its name,
// and a name the program does not know leaves it as it was. Undo puts back what the page opened with.
TEST_F(NotebookTest, ExcludeListAndEncodingFields)
{
    setExcludes(".git");
    FileEncoding = TextEncoding::Auto;
    open(1);
    char text[64] = "";
    WinQueryDlgItemText(page(1), IDP_EXCLUDE, sizeof text, text);
    EXPECT_STREQ(text, ".git");
    WinQueryDlgItemText(page(1), IDP_ENCODING, sizeof text, text);
    EXPECT_STREQ(text, "auto");
    WinSetDlgItemText(page(1), IDP_EXCLUDE, ".git; node_modules;build\\out");
    WinSetDlgItemText(page(1), IDP_ENCODING, "CP850");
    close();
    EXPECT_EQ(ExcludePatterns, (std::vector<std::string>{".git", "node_modules", "build\\out"}));
    EXPECT_EQ(FileEncoding, TextEncoding::Cp850);

    open(1);
    WinSetDlgItemText(page(1), IDP_EXCLUDE, "*.o");
    WinSetDlgItemText(page(1), IDP_ENCODING, "ebcdic");
    close();
    EXPECT_EQ(ExcludePatterns, (std::vector<std::string>{"*.o"}));
    EXPECT_EQ(FileEncoding, TextEncoding::Cp850);

    open(1);
    WinSetDlgItemText(page(1), IDP_EXCLUDE, "x");
    WinSetDlgItemText(page(1), IDP_ENCODING, "none");
    click(1, IDP_UNDO);
    close();
    EXPECT_EQ(ExcludePatterns, (std::vector<std::string>{"*.o"}));
    EXPECT_EQ(FileEncoding, TextEncoding::Cp850);
}

TEST_F(NotebookTest, UncheckingACriterionDisablesItAndClearsIt)
{
    App.CriteriaFlags = CRIT_MAXSIZE | CRIT_MINSIZE;
    App.MaxSize = 500;
    App.MinSize = 0xFFFFFFFFu;
    open(1);
    char text[16] = "";
    WinQueryDlgItemText(page(1), IDP_MAXSIZE, sizeof text, text);
    EXPECT_STREQ(text, "500");
    WinQueryDlgItemText(page(1), IDP_MINSIZE, sizeof text, text);
    // The field shows the size as a signed number. Reading "-1" gives 0xFFFFFFFF again, so the
    // untouched criterion comes through the close below unchanged.
    EXPECT_STREQ(text, "-1");
    EXPECT_TRUE(WinIsWindowEnabled(item(1, IDP_MAXSIZE)));
    click(1, IDP_SIZELESS);
    EXPECT_FALSE(WinIsWindowEnabled(item(1, IDP_MAXSIZE)));
    close();
    EXPECT_EQ(App.MaxSize, 0u);
    EXPECT_EQ(App.CriteriaFlags, CRIT_MINSIZE);
    EXPECT_EQ(App.MinSize, 0xFFFFFFFFu);
}

TEST_F(NotebookTest, IncludeBoxesGiveTheirBits)
{
    // The boxes of the four clicks all start checked. Together they clear 0x27, and the remaining
    // 0x10 belongs to none of them and must survive the close.
    Settings.IncFlags = 0x37;
    open(1);
    for (USHORT id : {IDP_READONLY, IDP_NORMAL, IDP_HIDDEN, IDP_SYSTEM})
        click(1, id);
    close();
    EXPECT_EQ(Settings.IncFlags, 0x10);
}

TEST_F(NotebookTest, EditorIsKeptAsTypedWithoutARefill)
{
    open(3);
    EXPECT_TRUE(pm::test::pumpUntil([&] { return WinQueryFocus(HWND_DESKTOP) == item(3, IDP_EDITOR); }));
    WinSetDlgItemText(page(3), IDP_EDITOR, "featherpad --standalone");
    click(3, IDP_SOUND);
    click(3, IDP_USEINDEXES);
    close();
    EXPECT_STREQ(Settings.Editor, "featherpad --standalone");
    EXPECT_EQ(Settings.Sound, 0);
    EXPECT_EQ(Settings.UseIndexes, 0);
    EXPECT_EQ(Settings.SaveSettings, 1);
    EXPECT_EQ(refills(), 0);
}

TEST_F(NotebookTest, ListOptionsRefillWhenTheyChangeOrTheListIsUnsorted)
{
    struct Case {
        const char* name;
        std::int16_t sortOpts;
        std::int32_t listSorted;
        USHORT clicked;   // 0: nothing changed
        int refills;
    };
    // A refill is due when an option changed, or when a sort key is set while the list is
    // unsorted, even if nothing was clicked. With no key set, an unsorted list alone is no reason.
    const Case cases[] = {
        {"unchanged", 0, 0, 0, 0},
        {"sort key set, list unsorted", 3, 0, 0, 1},
        {"sort key set, list sorted", 3, 1, 0, 0},
        {"unsorted to size", 0, 1, IDP_SORTSIZE, 1},
        {"column switched off", 0, 1, IDP_SHOWDATE, 1},
        {"descending", 0, 1, IDP_DESCENDING, 1},
    };
    for (const Case& c : cases) {
        // Set before open(), since the page takes its controls from the records when it loads.
        // Only these two values are reset for each row; other settings carry over to the next.
        Settings.SortOpts = c.sortOpts;
        ListSorted = c.listSorted;
        gCommands.clear();
        open(2);
        if (c.clicked)
            click(2, c.clicked);
        close();
        EXPECT_EQ(refills(), c.refills) << c.name;
    }
    // The results of the rows added up: the last row began with no sort key and set the descending
    // order, and the row before it took the date column out, 11 - 2 = 9.
    EXPECT_EQ(Settings.SortOpts, 0);
    EXPECT_EQ(Settings.SortOrder, 1);
    EXPECT_EQ(Settings.ListFlags, 11 & ~2);
}

// No choice made stays so while DOS is shown (vdlc then keeps its own default); a choice refills.
TEST_F(NotebookTest, PathsChoiceIsKeptOnlyWhenMade)
{
    ListSorted = 1;
    open(2);
    EXPECT_TRUE(checkedBox(2, IDP_DOSPATHS));
    EXPECT_FALSE(checkedBox(2, IDP_LINUXPATHS));
    close();
    EXPECT_EQ(Settings.PathStyle, -1);
    EXPECT_EQ(refills(), 0);

    open(2);
    click(2, IDP_LINUXPATHS);
    close();
    EXPECT_EQ(Settings.PathStyle, 1);
    EXPECT_EQ(refills(), 1);

    gCommands.clear();
    open(2);
    EXPECT_TRUE(checkedBox(2, IDP_LINUXPATHS));
    click(2, IDP_DOSPATHS);
    close();
    EXPECT_EQ(Settings.PathStyle, 0);
    EXPECT_EQ(refills(), 1);
}

TEST_F(NotebookTest, SortKeyChangeReachesTheRecordsBeforeTheRefill)
{
    open(2);
    EXPECT_TRUE(checkedBox(2, IDP_UNSORTED));
    click(2, IDP_SORTSIZE);
    // The sort keys are radio buttons, so choosing one releases the other without a click of its
    // own.
    EXPECT_FALSE(checkedBox(2, IDP_UNSORTED));
    close();
    EXPECT_EQ(Settings.SortOpts, 5);
    ASSERT_EQ(gCommands.size(), 1u);
    EXPECT_EQ(gCommands[0], 123);
}

TEST_F(NotebookTest, APageNeverShownAppliesNothing)
{
    Settings.IncFlags = 0x12;
    App.CriteriaFlags = CRIT_DATEBEFORE;
    App.DateBefore = 7791;
    // A sort key with an unsorted list is the state that makes page 2 ask for a refill when closed
    // unchanged. That none comes below shows the rule is tied to the page having been shown.
    Settings.SortOpts = 2;
    ListSorted = 0;
    open(3);
    close();
    EXPECT_EQ(Settings.IncFlags, 0x12);
    EXPECT_EQ(App.CriteriaFlags, CRIT_DATEBEFORE);
    EXPECT_EQ(App.DateBefore, 7791);
    // Page 2 was not shown either: its refill rule does not apply.
    EXPECT_EQ(refills(), 0);
}

TEST_F(NotebookTest, UndoRestoresWhatThePageFirstShowed)
{
    open(2);
    click(2, IDP_SHOWDATE);
    click(2, IDP_ONEPERLINE);
    // The sort buttons have consecutive identifiers, so this picks the second one after the
    // unsorted button.
    click(2, IDP_UNSORTED + 2);
    click(2, IDP_FILEFIRST);
    EXPECT_FALSE(checkedBox(2, IDP_SHOWDATE));
    click(2, IDP_UNDO);
    EXPECT_TRUE(pm::test::pumpUntil([&] { return checkedBox(2, IDP_SHOWDATE); }));
    EXPECT_FALSE(checkedBox(2, IDP_ONEPERLINE));
    EXPECT_TRUE(checkedBox(2, IDP_UNSORTED));
    EXPECT_FALSE(checkedBox(2, IDP_UNSORTED + 2));
    EXPECT_TRUE(checkedBox(2, IDP_PATHFIRST));
    EXPECT_FALSE(checkedBox(2, IDP_FILEFIRST));
    close();
    // Changes are judged by comparing values, not by whether something was clicked. After the undo
    // the page equals what it first showed, so closing it asks for nothing.
    EXPECT_EQ(refills(), 0);
    EXPECT_EQ(Settings.ListFlags, 11);
    EXPECT_EQ(Settings.OnePerLine, 0);

    // On page 3 the editor comes back as well.
    open(3);
    WinSetDlgItemText(page(3), IDP_EDITOR, "vi");
    click(3, IDP_UNDO);
    char text[80] = "";
    EXPECT_TRUE(pm::test::pumpUntil([&] {
        WinQueryDlgItemText(page(3), IDP_EDITOR, sizeof text, text);
        return std::strcmp(text, "E.EXE") == 0;
    }));
}

// Each group box's title fits its box, and the text of each check box and radio button fits it
// and clears the frame of its group, with the desktop's font at its sizes at 72, 96 and 144 dpi.
TEST_F(NotebookTest, GroupTitlesAndButtonsStayInsideTheirFramesAtEachDpi)
{
    const QFont desktop = QApplication::font();
    for (const int dpi : {72, 96, 144}) {
        QFont font = desktop;
        font.setPointSizeF(desktop.pointSizeF() * dpi / 96);
        QApplication::setFont(font);
        for (int n = 1; n <= 3; ++n) {
            SCOPED_TRACE(std::to_string(dpi) + " dpi, page " + std::to_string(n));
            open(n);
            QWidget* shown = widget(page(n));
            ASSERT_NE(shown, nullptr);
            const QList<QGroupBox*> boxes = shown->findChildren<QGroupBox*>();
            for (QGroupBox* box : boxes) {
                // The title is drawn from six pixels in, the etched line takes the last two.
                const int title = 6 + box->fontMetrics().horizontalAdvance(box->title()) + 2;
                EXPECT_LE(title, box->width() - 2) << box->title().toStdString();
            }
            for (QAbstractButton* button : shown->findChildren<QAbstractButton*>()) {
                if (!qobject_cast<QRadioButton*>(button) && !qobject_cast<QCheckBox*>(button))
                    continue;
                const std::string text = button->text().toStdString();
                // The text as drawn after the indicator, its letter's mark taken out.
                QStyleOptionButton option;
                option.initFrom(button);
                option.text = button->text();
                const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
                const QRect contents = button->style()->subElementRect(
                    radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, button);
                const int drawn = button->fontMetrics().horizontalAdvance(QString(button->text()).remove('&'));
                // The style's indicator grows with the screen's dpi, as the font does.
                const int textEnd = button->x() + contents.left() * dpi / 96 + drawn;
                EXPECT_LE(textEnd, button->geometry().right() + 1) << text;
                // In a group the text clears the etched line by two pixels.
                for (QGroupBox* box : boxes) {
                    if (box->geometry().contains(button->geometry().center())) {
                        EXPECT_LE(textEnd, box->geometry().right() - 4) << text;
                    }
                }
            }
            close();
        }
    }
    QApplication::setFont(desktop);
}

// Ctrl+PgDn/Ctrl+Tab and Ctrl+PgUp/Ctrl+Shift+Tab turn the pages from a page's control, wrapping.
TEST_F(NotebookTest, CtrlKeysTurnThePages)
{
    open(2);
    ASSERT_TRUE(pm::test::pumpUntil([&] { return QApplication::focusWidget() == widget(item(2, IDP_SHOWSIZE)); }));
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* status;
    } steps[] = {
        {Qt::Key_PageDown, Qt::ControlModifier, "Page 3 of 3"},
        {Qt::Key_PageDown, Qt::ControlModifier, "Page 1 of 3"},
        {Qt::Key_PageUp, Qt::ControlModifier, "Page 3 of 3"},
        {Qt::Key_Tab, Qt::ControlModifier, "Page 1 of 3"},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, "Page 3 of 3"},
    };
    for (const auto& s : steps) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << s.status;
        QTest::keyClick(focus, s.key, s.modifiers);
        pm::test::pumpEvents();
        EXPECT_EQ(statusOfTop(), s.status);
    }
    close();
}

// Alt and a letter: a control of the page shown that has the letter wins over a tab with it
// (each page uses the three tab letters itself); with the focus on the tabs their letters win.
TEST_F(NotebookTest, APagesOwnMnemonicsWinOverTheTabLetters)
{
    open(1);
    const bool system = checkedBox(1, IDP_SYSTEM);
    open(3);
    const bool saving = checkedBox(3, IDP_SAVESETTINGS);
    auto altKey = [&](Qt::Key key) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key, Qt::AltModifier);
        pm::test::pumpEvents();
    };
    // S: the page's Save settings, not the Search Options tab.
    altKey(Qt::Key_S);
    EXPECT_TRUE(pm::test::pumpUntil([&] { return checkedBox(3, IDP_SAVESETTINGS) != saving; }));
    EXPECT_EQ(statusOfTop(), "Page 3 of 3");
    // U: the page's Undo, not the User Settings tab.
    WinSetDlgItemText(page(3), IDP_EDITOR, "vi");
    altKey(Qt::Key_U);
    char text[80] = "";
    EXPECT_TRUE(pm::test::pumpUntil([&] {
        WinQueryDlgItemText(page(3), IDP_EDITOR, sizeof text, text);
        return std::strcmp(text, "E.EXE") == 0;
    }));
    EXPECT_EQ(statusOfTop(), "Page 3 of 3");

    // From the tabs: S turns to Search Options, whose System files box stays as it was.
    auto* tabs = static_cast<QTabWidget*>(widget(NotebookHwnd))->tabBar();
    tabs->setFocus();
    pm::test::pumpEvents();
    ASSERT_EQ(QApplication::focusWidget(), tabs);
    altKey(Qt::Key_S);
    EXPECT_EQ(statusOfTop(), "Page 1 of 3");
    pm::test::pumpEvents();
    EXPECT_EQ(checkedBox(1, IDP_SYSTEM), system);
    close();
}

TEST_F(NotebookTest, EnterAndEscInsideAPageKeepItAndReleasingEscClosesTheNotebook)
{
    open(3);
    QWidget* field = widget(item(3, IDP_EDITOR));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(pm::test::pumpUntil([&] { return QApplication::focusWidget() == field; }));
    WinSetDlgItemText(page(3), IDP_EDITOR, "ne");
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyPress(field, Qt::Key_Escape);
    pm::test::pumpEvents();
    ASSERT_NE(NotebookHwnd, 0u);
    char text[80] = "";
    WinQueryDlgItemText(page(3), IDP_EDITOR, sizeof text, text);
    EXPECT_STREQ(text, "ne");
    // Esc with Shift held is no close either.
    QTest::keyRelease(field, Qt::Key_Escape, Qt::ShiftModifier);
    pm::test::pumpEvents();
    ASSERT_NE(NotebookHwnd, 0u);
    QTest::keyRelease(field, Qt::Key_Escape);
    EXPECT_TRUE(pm::test::pumpUntil([] { return NotebookHwnd == 0; }));
    EXPECT_STREQ(Settings.Editor, "ne");
}

TEST_F(NotebookTest, ClosingDuringARequestWaitsForItsEnd)
{
    bool idle = false;
    static bool* idleFlag = nullptr;
    idleFlag = &idle;
    setNotebookRequestIdle([] { return *idleFlag; });
    open(2);
    click(2, IDP_SORTSIZE);
    WinSendMsg(NotebookHwnd, BKM_TURNTOPAGE, MPFROMLONG(pageId(3)), 0);
    WinSetDlgItemText(page(3), IDP_EDITOR, "vi");
    close();
    // The request still reads the records: nothing changed, no refill that would act as Stop.
    EXPECT_EQ(Settings.SortOpts, 0);
    EXPECT_STREQ(Settings.Editor, "E.EXE");
    EXPECT_EQ(refills(), 0);
    notebookRequestDone();
    EXPECT_EQ(Settings.SortOpts, 0);

    // Opened again meanwhile, the pages show what was given back.
    open(3);
    char text[80] = "";
    WinQueryDlgItemText(page(3), IDP_EDITOR, sizeof text, text);
    EXPECT_STREQ(text, "vi");
    close();

    idle = true;
    notebookRequestDone();
    EXPECT_EQ(Settings.SortOpts, 5);
    EXPECT_STREQ(Settings.Editor, "vi");
    EXPECT_EQ(refills(), 1);
    notebookRequestDone();
    EXPECT_EQ(refills(), 1);
}

TEST_F(NotebookTest, TheEndOfTheProgramWritesWhatWaitedWithoutARefill)
{
    setNotebookRequestIdle([] { return false; });
    open(2);
    click(2, IDP_SORTSIZE);
    close();
    open(3);
    WinSetDlgItemText(page(3), IDP_EDITOR, "vi");
    closeNotebook();
    EXPECT_EQ(NotebookHwnd, 0u);
    EXPECT_EQ(Settings.SortOpts, 5);
    EXPECT_STREQ(Settings.Editor, "vi");
    EXPECT_EQ(refills(), 0);
}

TEST_F(NotebookTest, SpinButtonRefusesTypedTextThatIsNoNumberInItsLimits)
{
    open(1);
    click(1, IDP_DATEAFTER);
    HWND spin = item(1, IDP_AFTERYEAR);
    auto* box = widget(spin);
    ASSERT_NE(box, nullptr);
    WinSetFocus(HWND_DESKTOP, spin);
    setSpin(1, IDP_AFTERYEAR, 2000);
    LONG v = 0;
    ASSERT_TRUE(WinSendMsg(spin, SPBM_QUERYVALUE, MPFROMP(&v), 0));
    EXPECT_EQ(v, 2000);
    // Typing over the value: "19" is not yet a year of the range.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, "19");
    // The query refuses "19" and, asked not to update, leaves the text in the field. That is why
    // the two digits typed next complete it to 1995.
    EXPECT_FALSE(WinSendMsg(spin, SPBM_QUERYVALUE, MPFROMP(&v), MPFROM2SHORT(0, SPBQ_DONOTUPDATE)));
    QTest::keyClicks(box, "95");
    ASSERT_TRUE(WinSendMsg(spin, SPBM_QUERYVALUE, MPFROMP(&v), 0));
    EXPECT_EQ(v, 1995);
    // New limits move a value outside them to the nearest one.
    WinSendMsg(spin, SPBM_SETLIMITS, MPFROMLONG(1990), MPFROMLONG(1985));
    WinSendMsg(spin, SPBM_QUERYVALUE, MPFROMP(&v), 0);
    EXPECT_EQ(v, 1990);
}

}  // namespace
