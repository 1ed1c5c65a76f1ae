// Browser windows on searched trees: opening, loading on a loader thread, failures, moving
// between matches and files, the title and the result list, "Find other", closing during a load.
#include "browser.h"
#include "browserids.h"
#include "browserrecord.h"
#include "stretch.h"

#include "matchstore.h"
#include "searchrun.h"
#include "searchsink.h"
#include "sharedrecords.h"

#include "os2sound.h"
#include "pm.h"
#include "pmtest.h"
#include "temptree.h"
#include "watchdog.h"
#include "window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        HAB hab = WinInitialize(0);
        WinCreateMsgQueue(hab, 0);
        os2::setBeepHandler(nullptr);
    }
};
const auto* gEnv = ::testing::AddGlobalTestEnvironment(new Environment);

using testsupport::Watchdog;

HWND hwndOf(void* p)
{
    return static_cast<HWND>(reinterpret_cast<std::uintptr_t>(p));
}

// The loader worker as the main window starts it, reduced to UM_LOADFILE. While gHold is set a
// request waits before it starts, so a test can close its browser first.
std::atomic<bool> gHold{false};

MRESULT wpTestLoader(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == UM_LOADFILE) {
        for (int i = 0; gHold && i < 10000; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return serveLoadRequest(&LoaderRun, mp1, mp2);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

std::atomic<bool> gLoaderReady{false};

void loaderThread(void*)
{
    HAB hab = WinInitialize(0);
    HMQ queue = WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "BrowserTestLoader", wpTestLoader, 0, 4);
    HWND object = WinCreateWindow(HWND_OBJECT, "BrowserTestLoader", "", 0, 0, 0, 0, 0, HWND_OBJECT,
                                  HWND_BOTTOM, 0, nullptr, nullptr);
    LoaderRun.ObjectHwnd = reinterpret_cast<void*>(static_cast<std::uintptr_t>(object));
    gLoaderReady = true;   // publishes ObjectHwnd to the thread that waits for it
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, 0, 0, 0))
        WinDispatchMsg(hab, &qmsg);
    WinDestroyWindow(object);
    WinDestroyMsgQueue(queue);
}

// The result list of the main window, filled as the search appends.
class ListSink : public SearchSink {
public:
    ListSink(HWND list, std::string text) : list_(list), text_(std::move(text)) {}
    bool isChecked(int id) override
    {
        return id == kSubdirsCheck || id == kIgnoreCaseCheck || (id == kRegexCheck && patterns);
    }
    bool patterns = false;   // the text is a regular expression
    std::string searchText(std::size_t limit) override { return text_.substr(0, limit); }
    void clearStatusLine() override {}
    void clearResultList() override { WinSendMsg(list_, LM_DELETEALL, 0, 0); }
    void setTitle(std::string_view) override {}
    int findHistoryItem(int, std::string_view) override { return LIT_NONE; }
    void appendHistoryItem(int, std::string_view) override {}
    int insertListItem() override
    {
        return SHORT1FROMMR(WinSendMsg(list_, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("")));
    }
    void postSearchState(int) override {}
    void postProgress(std::uint32_t, std::string) override {}
    void restoreIfMinimised() override {}
    void setStatusText(std::string_view) override {}
    void showWaitPointer(bool) override {}

private:
    HWND list_;
    std::string text_;
};

class Browser : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetSharedRecords();
        createStore();
        std::memset(FindOtherText, 0, sizeof FindOtherText);
        os2::test::clearBeeps();
        pm::test::clearMessageBoxes();
        tree.mapDrives({{'D', "d"}});
        ULONG flags = FCF_TITLEBAR;
        main = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "main", WS_VISIBLE, 0, 0, 400, 300, 0,
                               HWND_TOP, 103, &flags, nullptr);
        list = WinCreateWindow(main, WC_LISTBOX, "", WS_VISIBLE | LS_MULTIPLESEL | LS_EXTENDEDSEL, 0, 0,
                               400, 280, main, HWND_TOP, 234, nullptr, nullptr);
        App.MainHwnd = reinterpret_cast<void*>(static_cast<std::uintptr_t>(main));
        App.ListHwnd = reinterpret_cast<void*>(static_cast<std::uintptr_t>(list));
        gLoaderReady = false;
        loader = static_cast<TID>(_beginthread(loaderThread, nullptr, 16384, nullptr));
        ASSERT_TRUE(pm::test::pumpUntil([] { return gLoaderReady.load(); }));
    }
    void TearDown() override
    {
        gHold = false;
        closeAllBrowsers();
        WinPostMsg(hwndOf(LoaderRun.ObjectHwnd), WM_QUIT, 0, 0);
        DosWaitThread(&loader, DCWW_WAIT);
        LoaderRun.ObjectHwnd = nullptr;
        closeAllBrowsers();
        WinDestroyWindow(main);
        freeStore();
    }

    // A search of drive D: (with subdirectories) for text, run as the request worker runs it.
    void search(const std::string& text, const char* spec = "D:\\*.*", bool pattern = false)
    {
        std::snprintf(Settings.LastPath, sizeof Settings.LastPath, "%s", spec);
        std::snprintf(DriveList, sizeof DriveList, "D");
        std::snprintf(StartDir, sizeof StartDir, "D:\\");
        RequestRun.Running = true;
        std::atomic<bool> done{false};
        ListSink sink(list, text);
        sink.patterns = pattern;
        std::thread worker([&] {
            runSearch(sink);
            done = true;
        });
        ASSERT_TRUE(pm::test::pumpUntil([&] { return done.load(); }, 20000));
        worker.join();
        os2::test::clearBeeps();
    }

    // Opens a browser on list line `line` and waits for its load.
    HWND view(int line)
    {
        WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(LIT_NONE), MPFROMSHORT(FALSE));
        WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(line), MPFROMSHORT(TRUE));
        HWND frame = createBrowser(main);
        EXPECT_NE(frame, 0u);
        if (frame) {
            EXPECT_TRUE(waitLoaded(frame));
        }
        return frame;
    }
    static BrowserRecord* rec(HWND frame)
    {
        return static_cast<BrowserRecord*>(WinQueryWindowPtr(frame, QWL_USER));
    }
    static bool waitLoaded(HWND frame)
    {
        return pm::test::pumpUntil([frame] { return rec(frame) && !rec(frame)->awaitingReply; });
    }
    // A key of the browser, as its accelerator table posts it; waits for a load it starts.
    void key(HWND frame, unsigned short command)
    {
        WinSendMsg(frame, WM_COMMAND, MPFROMSHORT(command), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
        ASSERT_TRUE(waitLoaded(frame));
    }
    static std::string title(HWND hwnd)
    {
        char buffer[300];
        WinQueryWindowText(hwnd, sizeof buffer, buffer);
        return buffer;
    }
    static QPlainTextEdit* editor(HWND frame)
    {
        return dynamic_cast<QPlainTextEdit*>(pm::detail::widgetOf(rec(frame)->EditorHwnd));
    }
    static std::string selected(HWND frame)
    {
        return editor(frame)->textCursor().selectedText().toStdString();
    }
    static LONG selStart(HWND frame)
    {
        return static_cast<LONG>(
            WinSendMsg(rec(frame)->EditorHwnd, MLM_QUERYSEL, MPFROMLONG(MLFQS_MINSEL), 0));
    }
    std::vector<int> selectedLines()
    {
        std::vector<int> out;
        for (SHORT i = SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0));
             i != LIT_NONE;
             i = SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(i), 0)))
            out.push_back(i);
        return out;
    }
    bool lowBeep()
    {
        for (const os2::Beep& b : os2::test::beeps())
            if (b == os2::Beep{200, 100})
                return true;
        return false;
    }

    testsupport::TempTree tree;
    Watchdog watchdog;
    HWND main = 0, list = 0;
    TID loader = 0;
};

TEST_F(Browser, OpeningOnADirectoryLineShowsTheMatchAfterIt)
{
    tree.file("d/a.txt", "first line\nthe needle here\n");
    search("needle");
    ASSERT_EQ(App.RecordCount, 2);   // the directory and the match
    HWND frame = view(0);
    EXPECT_EQ(rec(frame)->CurrentRecord, 1);
    EXPECT_EQ(title(frame), "D:\\a.txt: string 1 / 1, Line: 2");
    EXPECT_EQ(selected(frame), "needle");
    EXPECT_EQ(rec(frame)->LoadedFile, MatchTable[1].path);
    EXPECT_FALSE(WinSendMsg(rec(frame)->EditorHwnd, MLM_QUERYWRAP, 0, 0));
    EXPECT_TRUE(WinIsWindowEnabled(WinWindowFromID(frame, FID_MENU)));
    // Placed in the top three quarters of the screen, centred across.
    SWP swp;
    WinQueryWindowPos(frame, &swp);
    const LONG cx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), cy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    EXPECT_EQ(swp.cx, cx * 3 / 4);
    EXPECT_EQ(swp.x, (cx - cx * 3 / 4) / 2);
    EXPECT_EQ(swp.y + swp.cy, cy);
}

// The match is found from its byte offset, whatever the line ends and the encoding: the old
// start position (value - line + 1) landed on the first "needle" of the line.
TEST_F(Browser, TheHighlightIsTheMatchTheRecordStandsFor)
{
    struct Case {
        const char* name;
        std::string before;   // ten lines
        LONG expected;        // where the second "needle" of the last line starts in the editor
    };
    std::string lf, crlf, utf8;
    for (int i = 0; i < 10; ++i) {
        lf += "x\n";
        crlf += "x\r\n";
        utf8 += "\xC3\xA9\xE2\x82\xAC\n";   // two characters in five bytes
    }
    const Case cases[] = {{"lf", lf, 27}, {"crlf", crlf, 27}, {"utf8", utf8, 37}};
    for (const Case& c : cases) {
        tree.file(std::string("d/") + c.name + ".txt", c.before + "needle needle\n");
        search("needle", (std::string("D:\\") + c.name + ".txt").c_str());
        ASSERT_EQ(App.RecordCount, 3) << c.name;
        HWND frame = view(2);
        EXPECT_EQ(selStart(frame), c.expected) << c.name;
        EXPECT_EQ(selected(frame), "needle") << c.name;
        EXPECT_EQ(title(frame), std::string("D:\\") + c.name + ".txt: string 2 / 2, Line: 11");
        WinDestroyWindow(frame);
    }
}

TEST_F(Browser, TwoBrowsersAreIndependent)
{
    tree.file("d/a.txt", "needle one\n");
    tree.file("d/b.txt", "two needle\n");
    search("needle");
    ASSERT_EQ(App.RecordCount, 3);
    HWND first = view(1);
    HWND second = view(2);
    ASSERT_NE(first, second);
    EXPECT_EQ(openBrowserCount(), 2);
    EXPECT_EQ(title(first), "D:\\a.txt: string 1 / 2, Line: 1");
    EXPECT_EQ(title(second), "D:\\b.txt: string 2 / 2, Line: 1");
    PID pid = 0;
    WinQueryWindowProcess(second, &pid, nullptr);
    EXPECT_NE(WinQuerySwitchHandle(first, pid), 0u);   // each in the window list
    EXPECT_NE(WinQuerySwitchHandle(second, pid), 0u);
    WinDestroyWindow(second);
    EXPECT_EQ(WinQuerySwitchHandle(second, pid), 0u);
    EXPECT_EQ(openBrowserCount(), 1);
    key(first, IDB_NEXT);
    EXPECT_EQ(title(first), "D:\\b.txt: string 2 / 2, Line: 1");
    WinSendMsg(first, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), 0);   // the system menu's Close
    EXPECT_FALSE(WinIsWindow(0, first));
    EXPECT_EQ(OpenBrowsers, nullptr);
}

TEST_F(Browser, AFileOf200000BytesLoadsInFourBlocks)
{
    std::string text;
    while (text.size() < 200000)
        text += "line of text\n";
    text.resize(199991);
    text += "\nneedle\n\n";   // 200,000 bytes in all
    tree.file("d/big.txt", text);
    search("needle");
    HWND frame = view(1);
    EXPECT_EQ(rec(frame)->loadBlocks, 4);
    EXPECT_EQ(editor(frame)->toPlainText().size(), 200000);
    EXPECT_EQ(selected(frame), "needle");
}

TEST_F(Browser, AnEmptyFileGivesAnEmptyEditorTitledWithItsName)
{
    tree.file("d/empty.txt", "");
    search("");   // files-only: one record per file
    ASSERT_EQ(App.RecordCount, 1);
    HWND frame = view(0);
    EXPECT_TRUE(editor(frame)->toPlainText().isEmpty());
    EXPECT_EQ(title(frame), "D:\\empty.txt");
}

TEST_F(Browser, ABinaryFileOpensWithWordWrapAndItsOffsetInTheTitle)
{
    std::string bytes(1024, '\0');
    bytes += "needle";
    bytes += std::string(100, '\x01');
    tree.file("d/data.bin", bytes);
    search("needle");
    ASSERT_EQ(App.RecordCount, 2);
    ASSERT_EQ(MatchTable[1].binary, 1);
    HWND frame = view(1);
    EXPECT_TRUE(WinSendMsg(rec(frame)->EditorHwnd, MLM_QUERYWRAP, 0, 0));
    EXPECT_EQ(title(frame), "D:\\data.bin: string 1 / 1, Offset: 1024");
    EXPECT_EQ(selStart(frame), 1024);   // one character per byte
    EXPECT_EQ(selected(frame), "needle");
    EXPECT_EQ(editor(frame)->toPlainText().at(0), QChar(0x2400));
}

TEST_F(Browser, ADeletedFileCannotBeOpenedAndBeeps)
{
    const std::string host = tree.file("d/gone.txt", "needle\n");
    search("needle");
    std::remove(host.c_str());
    HWND frame = view(1);
    EXPECT_EQ(title(frame), "Cannot open file.");
    EXPECT_EQ(rec(frame)->LoadedFile, nullptr);
    EXPECT_TRUE(lowBeep());
    EXPECT_TRUE(WinIsWindowEnabled(WinWindowFromID(frame, FID_MENU)));
    // The keys still work: a move loads again (and fails again).
    os2::test::clearBeeps();
    Settings.Sound = 0;
    key(frame, IDB_NEXTFILE);
    EXPECT_EQ(title(frame), "Cannot open file.");
    EXPECT_FALSE(lowBeep());
}

TEST_F(Browser, ScrollKeysMoveTheViewAndKeepTheHighlight)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "line " + std::to_string(i) + (i == 150 ? " needle" : "") + "\n";
    tree.file("d/long.txt", text);
    search("needle");
    HWND frame = view(1);
    const HWND editorWindow = rec(frame)->EditorHwnd;
    const MRESULT first = WinSendMsg(editorWindow, MLM_QUERYFIRSTCHAR, 0, 0);
    EXPECT_EQ(WinSendMsg(editorWindow, MLM_LINEFROMCHAR, first, 0), 150 - 8);   // ninth line
    const LONG start = selStart(frame);
    WinSendMsg(editorWindow, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, VK_PAGEDOWN));
    WinSendMsg(editorWindow, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, VK_DOWN));
    EXPECT_GT(WinSendMsg(editorWindow, MLM_QUERYFIRSTCHAR, 0, 0), first);
    EXPECT_EQ(selStart(frame), start);
    EXPECT_EQ(selected(frame), "needle");
}

TEST_F(Browser, ALongPathIsCutInTheTitle)
{
    const std::string part(60, 'p');
    const std::string dir = "d/" + part + "/" + part + "/" + part + "/" + part + "/" + part;
    tree.file(dir + "/" + "\xC3\xA9" + std::string(40, 'e') + ".txt", "needle\n");
    search("needle");
    HWND frame = view(1);
    const std::string t = title(frame);
    EXPECT_EQ(t.size(), 255u);
    EXPECT_EQ(t.rfind("D:\\ppp", 0), 0u);
}

TEST_F(Browser, WithoutALoaderTheLoadFails)
{
    tree.file("d/a.txt", "needle\n");
    search("needle");
    void* loaderWindow = LoaderRun.ObjectHwnd;
    LoaderRun.ObjectHwnd = nullptr;   // not ready yet
    HWND frame = view(1);
    LoaderRun.ObjectHwnd = loaderWindow;
    EXPECT_EQ(title(frame), "Cannot open file.");
    key(frame, IDB_NEXTFILE);   // tries again, now with the loader
    EXPECT_EQ(title(frame), "D:\\a.txt: string 1 / 1, Line: 1");
}

// Two files in two directories: records 0 dir, 1-3 a.txt, 4 dir, 5-6 b.txt.
class Moves : public Browser {
protected:
    void SetUp() override
    {
        Browser::SetUp();
        tree.file("d/one/a.txt", "needle\nxx needle\nneedle yy\n");
        tree.file("d/two/b.txt", "needle\n\nneedle\n");
        search("needle");
        ASSERT_EQ(App.RecordCount, 7);
        ASSERT_TRUE(MatchTable[4].value == kDirectoryRecord);
    }
};

TEST_F(Moves, NextAndPreviousMatchStepOverDirectoriesAndStopAtTheBounds)
{
    HWND frame = view(1);
    const HWND editorOfA = rec(frame)->EditorHwnd;
    key(frame, IDB_NEXT);
    EXPECT_EQ(rec(frame)->CurrentRecord, 2);
    EXPECT_EQ(rec(frame)->EditorHwnd, editorOfA);   // the same file: no reload
    EXPECT_EQ(title(frame), "D:\\one\\a.txt: string 2 / 6, Line: 2");
    EXPECT_EQ(selStart(frame), 10);
    key(frame, IDB_NEXT);
    key(frame, IDB_NEXT);   // past the directory record into the next file
    EXPECT_EQ(rec(frame)->CurrentRecord, 5);
    EXPECT_NE(rec(frame)->EditorHwnd, editorOfA);
    EXPECT_EQ(title(frame), "D:\\two\\b.txt: string 5 / 6, Line: 1");
    key(frame, IDB_NEXT);
    EXPECT_EQ(rec(frame)->CurrentRecord, 6);
    EXPECT_FALSE(lowBeep());
    const HWND editorOfB = rec(frame)->EditorHwnd;
    key(frame, IDB_NEXT);   // the last record
    EXPECT_TRUE(lowBeep());
    EXPECT_EQ(rec(frame)->CurrentRecord, 6);
    EXPECT_EQ(rec(frame)->EditorHwnd, editorOfB);
    EXPECT_EQ(title(frame), "D:\\two\\b.txt: string 6 / 6, Line: 3");

    key(frame, IDB_PREVIOUS);
    key(frame, IDB_PREVIOUS);   // back over the directory record
    EXPECT_EQ(rec(frame)->CurrentRecord, 3);
    EXPECT_EQ(title(frame), "D:\\one\\a.txt: string 3 / 6, Line: 3");
    key(frame, IDB_PREVIOUS);
    key(frame, IDB_PREVIOUS);
    os2::test::clearBeeps();
    key(frame, IDB_PREVIOUS);   // below record 1 lies only the directory record 0
    EXPECT_TRUE(lowBeep());
    EXPECT_EQ(rec(frame)->CurrentRecord, 1);
}

TEST_F(Moves, NextAndPreviousFileLandOnTheFirstAndLastMatches)
{
    HWND frame = view(2);
    key(frame, IDB_PREVFILE);   // the first file
    EXPECT_TRUE(lowBeep());
    EXPECT_EQ(rec(frame)->CurrentRecord, 2);
    key(frame, IDB_NEXTFILE);
    EXPECT_EQ(rec(frame)->CurrentRecord, 5);   // the first match of the next file
    EXPECT_EQ(selStart(frame), 0);
    os2::test::clearBeeps();
    key(frame, IDB_NEXTFILE);   // the last file
    EXPECT_TRUE(lowBeep());
    EXPECT_EQ(rec(frame)->CurrentRecord, 5);
    key(frame, IDB_PREVFILE);
    EXPECT_EQ(rec(frame)->CurrentRecord, 3);   // the last match of the previous file
    EXPECT_EQ(title(frame), "D:\\one\\a.txt: string 3 / 6, Line: 3");
}

TEST_F(Moves, TheResultListFollowsTheBrowser)
{
    // Enough lines that the list can scroll.
    for (int i = 0; i < 40; ++i)
        tree.file("d/three/f" + std::to_string(100 + i) + ".txt", "needle\n");
    search("needle");
    HWND frame = view(1);
    key(frame, IDB_NEXTFILE);
    EXPECT_EQ(selectedLines(), std::vector<int>{5});
    EXPECT_EQ(WinSendMsg(list, LM_QUERYTOPINDEX, 0, 0), 0);
    for (int i = 0; i < 10; ++i)
        key(frame, IDB_NEXT);
    const int line = MatchTable[static_cast<std::size_t>(rec(frame)->CurrentRecord)].listPos;
    EXPECT_EQ(selectedLines(), std::vector<int>{line});
    EXPECT_EQ(WinSendMsg(list, LM_QUERYTOPINDEX, 0, 0), line - 5);
}

// Answers dialog 113 as soon as it shows: types text (when given) and presses OK or Cancel.
void answerFindDialog(const char* text, bool ok, bool regex = false, bool words = false)
{
    QTimer::singleShot(0, [text, ok, regex, words] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            HWND h = pm::detail::windowOfWidget(w);
            if (!w->isVisible() || !WinWindowFromID(h, IDF_TEXT))
                continue;
            if (text)
                WinSetDlgItemText(h, IDF_TEXT, text);
            WinSendDlgItemMsg(h, IDF_REGEX, BM_SETCHECK, MPFROMSHORT(regex ? 1 : 0), 0);
            WinSendDlgItemMsg(h, IDF_WHOLEWORDS, BM_SETCHECK, MPFROMSHORT(words ? 1 : 0), 0);
            WinPostMsg(h, WM_COMMAND, MPFROMSHORT(ok ? IDF_OK : IDF_CANCEL),
                       MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
            return;
        }
        answerFindDialog(text, ok, regex, words);   // not shown yet
    });
}

TEST_F(Browser, FindOtherOpensWithItsOldTextSelected)
{
    std::strcpy(FindOtherText, "old text");
    registerBrowserResources();
    HWND dlg = WinLoadDlg(HWND_DESKTOP, 0, wpFindOtherDlg, 0, DLG_FINDOTHER, nullptr);
    ASSERT_NE(dlg, 0u);
    pm::test::pumpEvents();
    EXPECT_EQ(LONGFROMMR(WinSendDlgItemMsg(dlg, IDF_TEXT, EM_QUERYSEL, 0, 0)), LONG(MRFROM2SHORT(0, 8)));
    WinDestroyWindow(dlg);
}

TEST_F(Browser, FindOtherIsCaseBlindAndFindNextGoesOn)
{
    tree.file("d/a.txt", "needle\nabc one\nxABC two\nabc three\n");
    search("needle");
    HWND frame = view(1);
    answerFindDialog(nullptr, false);
    key(frame, IDB_FINDNEXT);   // no find text yet: asks for one, and Cancel stops
    EXPECT_EQ(selected(frame), "needle");
    answerFindDialog("ABC", true);
    key(frame, IDB_FINDOTHER);
    EXPECT_STREQ(FindOtherText, "ABC");
    EXPECT_EQ(selStart(frame), 7);
    EXPECT_EQ(title(frame), "D:\\a.txt: string 1 / 1, Line: 2");   // the hit's line, not the record's
    key(frame, IDB_FINDNEXT);
    EXPECT_EQ(selStart(frame), 16);
    EXPECT_EQ(selected(frame), "ABC");
    key(frame, IDB_FINDNEXT);
    EXPECT_EQ(selStart(frame), 24);
    EXPECT_EQ(title(frame), "D:\\a.txt: string 1 / 1, Line: 4");
    // No further occurrence: one question whether to go on from the start; No keeps the
    // selection, and the title says the text is not found.
    pm::test::answerMessageBox(MBID_NO);
    key(frame, IDB_FINDNEXT);
    ASSERT_EQ(pm::test::messageBoxes().size(), 1u);
    EXPECT_EQ(pm::test::messageBoxes()[0].text,
              "\"ABC\" was not found up to the end of the file.\n\nSearch on from its start?");
    EXPECT_EQ(selStart(frame), 24);
    EXPECT_EQ(title(frame), "D:\\a.txt: search item not found!");
    // Yes: the first occurrence from the top.
    pm::test::answerMessageBox(MBID_YES);
    key(frame, IDB_FINDNEXT);
    EXPECT_EQ(pm::test::messageBoxes().size(), 2u);
    EXPECT_EQ(selStart(frame), 7);
    EXPECT_EQ(title(frame), "D:\\a.txt: string 1 / 1, Line: 2");
}

// After a search by pattern the browser selects each match as long as the search found it, and
// F5/F6 step through the list's matches; Find other takes the pattern boxes and finds with the
// search's own matcher, characters of several bytes included.
TEST_F(Browser, PatternMatchesAreHighlightedWholeAndFindOtherTakesThePatternBoxes)
{
    tree.file("d/a.txt", "x neeedle y\nneedle nE\xC3\xA9" "dle\nneeeeedle\n");
    search("ne+dle", "D:\\*.*", true);
    ASSERT_EQ(App.RecordCount, 4);
    HWND frame = view(1);
    EXPECT_EQ(selected(frame), "neeedle");
    key(frame, IDB_NEXT);
    EXPECT_EQ(selected(frame), "needle");
    key(frame, IDB_NEXT);
    EXPECT_EQ(selected(frame), "neeeeedle");
    key(frame, IDB_PREVIOUS);
    EXPECT_EQ(selStart(frame), 12);

    WinSendMsg(rec(frame)->EditorHwnd, MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(0));
    answerFindDialog("n.+dle", true, true, true);
    key(frame, IDB_FINDOTHER);
    EXPECT_TRUE(FindOtherRegex);
    EXPECT_TRUE(FindOtherWords);
    EXPECT_EQ(selected(frame), "neeedle");
    key(frame, IDB_FINDNEXT);
    EXPECT_EQ(selStart(frame), 12);
    EXPECT_EQ(selected(frame), "needle nE\xC3\xA9" "dle");
    key(frame, IDB_FINDNEXT);
    EXPECT_EQ(selected(frame), "neeeeedle");
    pm::test::answerMessageBox(MBID_NO);
    key(frame, IDB_FINDNEXT);
    EXPECT_EQ(title(frame), "D:\\a.txt: search item not found!");
    FindOtherRegex = FindOtherWords = false;
}

// UTF-8 text as a UTF-16 file with its byte-order mark.
std::string utf16File(const std::string& utf8, bool big)
{
    std::string out = big ? "\xFE\xFF" : "\xFF\xFE";
    for (const QChar c : QString::fromUtf8(utf8)) {
        const auto hi = static_cast<char>(c.unicode() >> 8), lo = static_cast<char>(c.unicode() & 0xFF);
        out += big ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

// A decoded file is shown as its text, and each match, found at its file offset, is highlighted
// where it is: before and after a character of two bytes, after a surrogate pair, after CR LF.
TEST_F(Browser, ADecodedFileShowsEachMatchAtItsPlace)
{
    const std::string text = "m1:needle \xC3\xA9 m2:needle\r\n\xF0\x9F\x98\x80 m3:needle\r\nlast m4:needle\n";
    struct Case {
        const char* name;
        TextEncoding encoding;
        std::string bytes;
    };
    const Case cases[] = {
        {"utf16le", TextEncoding::Auto, utf16File(text, false)},
        {"utf16be", TextEncoding::Auto, utf16File(text, true)},
        {"utf8mark", TextEncoding::Auto, "\xEF\xBB\xBF" + text},
        {"cp850", TextEncoding::Cp850, "m1:needle \x82 m2:needle\r\n\xDB m3:needle\r\nlast m4:needle\n"},
    };
    const std::uint64_t lines[] = {1, 1, 2, 3};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".txt";
        tree.file("d/" + name, c.bytes);
        FileEncoding = c.encoding;
        search("needle", ("D:\\" + name).c_str());
        ASSERT_EQ(App.RecordCount, 5);
        HWND frame = view(1);
        const QString shown = editor(frame)->toPlainText();
        EXPECT_TRUE(shown.startsWith("m1:needle ")) << shown.left(12).toStdString();
        const auto tagBefore = [&] {
            const LONG at = selStart(frame);
            return at < 3 ? std::string() : shown.mid(at - 3, 3).toStdString();
        };
        // F5 through the matches and F6 back, each the record it stands for.
        for (int k : {1, 2, 3, 4, 3, 2, 1}) {
            SCOPED_TRACE(k);
            if (k != rec(frame)->CurrentRecord)
                key(frame, k > rec(frame)->CurrentRecord ? IDB_NEXT : IDB_PREVIOUS);
            EXPECT_EQ(selected(frame), "needle");
            EXPECT_EQ(tagBefore(), "m" + std::to_string(k) + ":");
            EXPECT_EQ(title(frame), "D:\\" + name + ": string " + std::to_string(k) + " / 4, Line: " +
                                        std::to_string(lines[k - 1]));
        }
        // Find other with a pattern searches the decoded text as the search would.
        WinSendMsg(rec(frame)->EditorHwnd, MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(0));
        answerFindDialog("m[23]:n.edle", true, true);
        key(frame, IDB_FINDOTHER);
        EXPECT_EQ(selected(frame), "m2:needle");
        key(frame, IDB_FINDNEXT);
        EXPECT_EQ(selected(frame), "m3:needle");
        FindOtherRegex = false;
        WinDestroyWindow(frame);
    }
    FileEncoding = TextEncoding::Auto;
}

TEST_F(Browser, ClosingABrowserWhileItLoadsCancelsTheLoad)
{
    std::string text(300000, 'x');
    text += "needle\n";
    tree.file("d/slow.txt", text);
    tree.file("d/z.txt", "needle\n");
    search("needle");
    gHold = true;
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
    HWND frame = createBrowser(main);
    ASSERT_NE(frame, 0u);
    EXPECT_EQ(title(frame), "Loading file...");
    EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(frame, FID_MENU)));
    WinSendMsg(frame, WM_COMMAND, MPFROMSHORT(IDB_NEXT), 0);   // keys during the load are dropped
    EXPECT_EQ(rec(frame)->CurrentRecord, 1);
    WinSendMsg(frame, WM_COMMAND, MPFROMSHORT(IDB_CLOSE), 0);   // Esc
    EXPECT_FALSE(WinIsWindow(0, frame));
    EXPECT_EQ(OpenBrowsers, nullptr);
    gHold = false;
    // The loader lets go of the closed browser and serves the next one.
    HWND next = view(2);
    EXPECT_EQ(title(next), "D:\\z.txt: string 2 / 2, Line: 1");
}

// Files larger than the editor's capacity, made small here: each browser shows the part that holds
// its match.
class LargeFiles : public Browser {
protected:
    static constexpr std::uint64_t kText = 4096, kBinary = 2048;
    void SetUp() override
    {
        Browser::SetUp();
        saved = BrowserCapacity;
        BrowserCapacity = {kText, kBinary};
    }
    void TearDown() override
    {
        BrowserCapacity = saved;
        Browser::TearDown();
    }

    // Lines of text to `size` bytes, each "<prefix>line <n>" and the line end; the first line
    // starting at or after each of `at` holds "m<k>:<word>" as well. Returns the file's lines.
    std::vector<std::string> writeText(const std::string& name, std::size_t size, const std::string& prefix,
                                       const std::string& eol, std::vector<std::size_t> at,
                                       const std::string& word = "needle")
    {
        std::vector<std::string> lines;
        std::string text;
        std::size_t next = 0;
        for (int i = 1; text.size() < size; ++i) {
            std::string line = prefix + "line " + std::to_string(i);
            if (next < at.size() && text.size() >= at[next])
                line += " m" + std::to_string(++next) + ":" + word;
            lines.push_back(line);
            text += line + eol;
        }
        tree.file("d/" + name, text);
        return lines;
    }

    // The numbers of a title's " (part shown: lines a-b)" or "(part shown: bytes a-b)".
    static std::pair<unsigned long long, unsigned long long> part(const std::string& t)
    {
        unsigned long long a = 0, b = 0;
        const std::size_t p = t.find("(part shown: ");
        if (p == std::string::npos || std::sscanf(t.c_str() + p, "(part shown: %*s %llu-%llu)", &a, &b) != 2)
            ADD_FAILURE() << "no part in the title: " << t;
        return {a, b};
    }
    static QString shownText(HWND frame) { return editor(frame)->toPlainText(); }
    // The three characters before the selection: which of the planted matches is highlighted.
    static std::string tagBefore(HWND frame)
    {
        const LONG at = selStart(frame);
        return at < 3 ? std::string() : shownText(frame).mid(at - 3, 3).toStdString();
    }

    EditorCapacity saved;
};

TEST_F(LargeFiles, EachMatchOfAFileThreeTimesTheCapacityIsShownInItsPartWithTheFilesLines)
{
    struct Case {
        const char* name;
        std::string prefix, eol;
    };
    const Case cases[] = {
        {"lf", "", "\n"},
        {"crlf", "", "\r\n"},
        {"utf8", "\xC3\xA9\xE2\x82\xAC \xF0\x9F\x98\x80 ", "\n"},   // characters of 2, 3 and 4 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".txt";
        const auto lines = writeText(name, 3 * kText, c.prefix, c.eol, {100, 3 * kText / 2, 3 * kText - 200});
        search("needle", ("D:\\" + name).c_str());
        ASSERT_EQ(App.RecordCount, 4);
        for (int k = 1; k <= 3; ++k) {
            SCOPED_TRACE(k);
            HWND frame = view(k);
            EXPECT_EQ(selected(frame), "needle");
            EXPECT_EQ(tagBefore(frame), "m" + std::to_string(k) + ":");
            const std::string t = title(frame);
            const std::string head = "D:\\" + name + ": string " + std::to_string(k) + " / 3, Line: " +
                                     std::to_string(MatchTable[static_cast<std::size_t>(k)].line) + " (part shown: lines ";
            EXPECT_EQ(t.rfind(head, 0), 0u) << t;
            const auto [first, last] = part(t);
            EXPECT_LE(first, MatchTable[static_cast<std::size_t>(k)].line);
            EXPECT_GE(last, MatchTable[static_cast<std::size_t>(k)].line);
            if (k == 1) {
                EXPECT_EQ(first, 1u);
            }
            if (k == 3) {
                EXPECT_EQ(last, lines.size());
            }
            // The editor holds lines first..last of the file, whole, and no more than it takes.
            const QStringList shown = shownText(frame).split('\n');
            ASSERT_GE(shown.size(), 2);
            EXPECT_EQ(shown.front().toStdString(), lines[first - 1]);
            EXPECT_EQ(shown.size() - 1, static_cast<qsizetype>(last - first + 1));   // ends with a line end
            EXPECT_EQ(shown[shown.size() - 2].toStdString(), lines[last - 1]);
            WinDestroyWindow(frame);
        }
    }
}

// A UTF-16 file three times the capacity: each match is shown in its part, which begins and ends
// at whole lines, and F5 and F6 load the part of a match outside the one shown.
TEST_F(LargeFiles, EachMatchOfAUtf16FileIsShownInItsPart)
{
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "utf16be" : "utf16le");
        const std::string name = big ? "be.txt" : "le.txt";
        const auto lines = writeText(name, 3 * kText / 2, "\xC3\xA9 \xF0\x9F\x98\x80 ", "\r\n",
                                     {100, 3 * kText / 4, 3 * kText / 2 - 200});
        std::string utf8;
        for (const std::string& l : lines)
            utf8 += l + "\r\n";
        tree.file("d/" + name, utf16File(utf8, big));
        search("needle", ("D:\\" + name).c_str());
        ASSERT_EQ(App.RecordCount, 4);
        HWND frame = view(1);
        for (int k : {1, 2, 3, 2, 1}) {
            SCOPED_TRACE(k);
            if (k != rec(frame)->CurrentRecord)
                key(frame, k > rec(frame)->CurrentRecord ? IDB_NEXT : IDB_PREVIOUS);
            EXPECT_FALSE(rec(frame)->shown.whole);
            EXPECT_EQ(selected(frame), "needle");
            EXPECT_EQ(tagBefore(frame), "m" + std::to_string(k) + ":");
            const auto [first, last] = part(title(frame));
            EXPECT_LE(first, MatchTable[static_cast<std::size_t>(k)].line);
            EXPECT_GE(last, MatchTable[static_cast<std::size_t>(k)].line);
            const QStringList shown = shownText(frame).split('\n');
            ASSERT_GE(shown.size(), 2);
            EXPECT_EQ(shown.front().toStdString(), lines[first - 1]);
            EXPECT_EQ(shown[shown.size() - 2].toStdString(), lines[last - 1]);
        }
        WinDestroyWindow(frame);
    }
}

TEST_F(LargeFiles, EachMatchOfABinaryFileIsShownInItsPartWithItsOffsets)
{
    std::string bytes(3 * kBinary, 'b');
    bytes[0] = '\0';
    const std::size_t at[] = {64, 3 * kBinary / 2, 3 * kBinary - 100};
    for (std::size_t i = 0; i < 3; ++i)
        bytes.replace(at[i], 9, "m" + std::to_string(i + 1) + ":needle");
    tree.file("d/data.bin", bytes);
    search("needle");
    ASSERT_EQ(App.RecordCount, 4);
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        HWND frame = view(k);
        ASSERT_EQ(MatchTable[static_cast<std::size_t>(k)].binary, 1);
        const std::uint64_t offset = at[k - 1] + 3;
        const std::string t = title(frame);
        EXPECT_EQ(t.rfind("D:\\data.bin: string " + std::to_string(k) + " / 3, Offset: " + std::to_string(offset) +
                              " (part shown: bytes ", 0), 0u) << t;
        const auto [first, last] = part(t);
        EXPECT_EQ(static_cast<std::uint64_t>(selStart(frame)), offset - first);   // a character per byte
        EXPECT_EQ(selected(frame), "needle");
        EXPECT_EQ(static_cast<unsigned long long>(shownText(frame).size()), last - first + 1);
        EXPECT_LE(last - first + 1, kBinary);
        WinDestroyWindow(frame);
    }
}

// A match past line 2^32 (its record's line raised by 2^32, as a file that began with 4 G more
// lines would have it): the title's line and the lines of the part shown are the file's own.
TEST_F(LargeFiles, LinesPast2To32AreShownWhole)
{
    writeText("big.txt", 3 * kText, "", "\n", {3 * kText / 2});
    search("needle");
    ASSERT_EQ(App.RecordCount, 2);
    HWND frame = view(1);
    const auto [first, last] = part(title(frame));
    WinDestroyWindow(frame);
    constexpr std::uint64_t k2To32 = std::uint64_t{1} << 32;
    MatchTable[1].line += k2To32;
    frame = view(1);
    const std::string t = title(frame);
    EXPECT_EQ(t.rfind("D:\\big.txt: string 1 / 1, Line: " + std::to_string(MatchTable[1].line) + " (part shown: lines " +
                          std::to_string(first + k2To32) + "-" + std::to_string(last + k2To32) + ")", 0), 0u) << t;
    WinDestroyWindow(frame);
}

// UTF-8 characters on a line longer than the capacity: the parts begin and end between them.
TEST_F(LargeFiles, APartOfALineLongerThanTheCapacityEndsBetweenCharacters)
{
    std::string text;
    while (text.size() < 3 * kText)
        text += "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    text.insert(3 * kText / 2 / 9 * 9, "needle");
    tree.file("d/one.txt", text + "\n");
    search("needle");
    ASSERT_EQ(App.RecordCount, 2);
    HWND frame = view(1);
    EXPECT_EQ(selected(frame), "needle");
    const QString shown = shownText(frame);
    ASSERT_FALSE(shown.isEmpty());
    // A cut sequence would show its bytes as Latin-1 characters (U+0080..U+00FF other than é).
    for (QChar ch : shown)
        ASSERT_TRUE(ch.unicode() < 0x80 || ch.unicode() >= 0x100 || ch.unicode() == 0xE9)
            << std::hex << static_cast<unsigned>(ch.unicode());
    EXPECT_LE(shown.size(), static_cast<qsizetype>(kText));
}

TEST_F(LargeFiles, NextAndPreviousLoadAnotherPartOnlyForAMatchOutsideTheOneShown)
{
    writeText("a.txt", 3 * kText, "", "\n", {100, 200, 3 * kText / 2, 3 * kText - 200});
    search("needle");
    ASSERT_EQ(App.RecordCount, 5);
    HWND frame = view(1);
    const HWND firstPart = rec(frame)->EditorHwnd;
    key(frame, IDB_NEXT);   // in the same part
    EXPECT_EQ(rec(frame)->EditorHwnd, firstPart);
    EXPECT_EQ(tagBefore(frame), "m2:");
    key(frame, IDB_NEXT);
    const HWND middle = rec(frame)->EditorHwnd;
    EXPECT_NE(middle, firstPart);
    EXPECT_EQ(tagBefore(frame), "m3:");
    key(frame, IDB_NEXT);
    EXPECT_NE(rec(frame)->EditorHwnd, middle);
    EXPECT_EQ(tagBefore(frame), "m4:");
    EXPECT_EQ(title(frame).rfind("D:\\a.txt: string 4 / 4, Line: ", 0), 0u);
    key(frame, IDB_PREVIOUS);
    EXPECT_EQ(tagBefore(frame), "m3:");
    key(frame, IDB_PREVIOUS);
    key(frame, IDB_PREVIOUS);
    EXPECT_EQ(tagBefore(frame), "m1:");
    EXPECT_EQ(part(title(frame)).first, 1u);
    // F7 and F8 as ever: no other file, a beep, the part stays.
    const HWND shownNow = rec(frame)->EditorHwnd;
    os2::test::clearBeeps();
    key(frame, IDB_NEXTFILE);
    EXPECT_TRUE(lowBeep());
    EXPECT_EQ(rec(frame)->EditorHwnd, shownNow);
}

// Find other goes on from the part shown through the rest of the file in one search on the
// loader, and shows the part that holds the hit, the title naming the hit's line; at the file's
// end it asks once whether to go on from the start, and the search from there finds the hit
// before the part shown.
TEST_F(LargeFiles, FindOtherSearchesOnThroughTheFileAndAsksOnceToWrapAround)
{
    for (const bool decoded : {false, true}) {
        SCOPED_TRACE(decoded ? "utf16le" : "bytes");
        // zebra in the first part (after the record's match), in the middle and near the end.
        const std::string name = decoded ? "w16.txt" : "w.txt";
        auto lines = writeText(name, 6 * kText, "", "\n", {100, 300, 3 * kText, 6 * kText - 300});
        std::string text;
        std::vector<std::size_t> zebras;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::string& l = lines[i];
            if (l.find(" m2:") != std::string::npos || l.find(" m3:") != std::string::npos ||
                l.find(" m4:") != std::string::npos) {
                l = l.substr(0, l.size() - 6) + "zebra";
                zebras.push_back(i + 1);
            }
            text += l + "\n";
        }
        tree.file("d/" + name, decoded ? utf16File(text, false) : text);
        search("needle", ("D:\\" + name).c_str());
        ASSERT_EQ(App.RecordCount, 2);
        HWND frame = view(1);
        const auto [first, last] = part(title(frame));
        ASSERT_LT(last, zebras[1]);

        answerFindDialog("ZEBRA", true);
        key(frame, IDB_FINDOTHER);   // in the part shown
        EXPECT_EQ(tagBefore(frame), "m2:");
        EXPECT_EQ(title(frame).rfind("D:\\" + name + ": string 1 / 1, Line: " + std::to_string(zebras[0]), 0), 0u)
            << title(frame);
        const HWND firstPart = rec(frame)->EditorHwnd;
        for (std::size_t k = 1; k < zebras.size(); ++k) {
            SCOPED_TRACE(k);
            key(frame, IDB_FINDNEXT);   // the search on, then the load of the hit's part
            ASSERT_TRUE(waitLoaded(frame));
            EXPECT_NE(rec(frame)->EditorHwnd, firstPart);
            EXPECT_EQ(selected(frame), "zebra");
            EXPECT_EQ(tagBefore(frame), "m" + std::to_string(k + 2) + ":");
            const std::string t = title(frame);
            EXPECT_EQ(t.rfind("D:\\" + name + ": string 1 / 1, Line: " + std::to_string(zebras[k]) + " (part shown: lines ", 0),
                      0u) << t;
            const auto [from, to] = part(t);
            EXPECT_LE(from, zebras[k]);
            EXPECT_GE(to, zebras[k]);
        }
        EXPECT_TRUE(pm::test::messageBoxes().empty());

        // At the end, one question; Yes goes on from the file's start to the first hit.
        pm::test::answerMessageBox(MBID_YES);
        key(frame, IDB_FINDNEXT);
        ASSERT_TRUE(waitLoaded(frame));
        EXPECT_EQ(pm::test::messageBoxes().size(), 1u);
        EXPECT_EQ(selected(frame), "zebra");
        EXPECT_EQ(tagBefore(frame), "m2:");
        EXPECT_EQ(title(frame).rfind("D:\\" + name + ": string 1 / 1, Line: " + std::to_string(zebras[0]), 0), 0u)
            << title(frame);
        EXPECT_EQ(part(title(frame)).first, 1u);
        pm::test::clearMessageBoxes();
        WinDestroyWindow(frame);
    }
}

// Esc while Find other searches on stops it: the part, its selection and its title stay, and
// the browser is still open; the title shows the search's progress meanwhile.
TEST_F(LargeFiles, EscapeStopsTheSearchOnAndKeepsTheBrowser)
{
    writeText("a.txt", 6 * kText, "", "\n", {100, 6 * kText - 300}, "zebra");
    search("zebra");
    ASSERT_EQ(App.RecordCount, 3);
    HWND frame = view(1);
    const std::string before = title(frame);
    const HWND editorBefore = rec(frame)->EditorHwnd;
    const LONG at = selStart(frame);
    std::strcpy(FindOtherText, "m2:zebra");
    gHold = true;
    WinSendMsg(frame, WM_COMMAND, MPFROMSHORT(IDB_FINDNEXT), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
    EXPECT_TRUE(rec(frame)->awaitingReply);
    EXPECT_EQ(title(frame), "D:\\a.txt: searching for \"m2:zebra\"... 0%");
    auto escapeItem = [&] {
        for (QAction* a : pm::detail::widgetOf(frame)->findChild<QMenuBar*>()->actions())
            if (a->text().startsWith("ESC="))
                return a->text().toStdString() + (a->isEnabled() ? "" : " (disabled)");
        return std::string();
    };
    EXPECT_EQ(escapeItem(), "ESC=Stop");
    WinPostMsg(frame, UM_PROGRESS, MPFROMLONG(40), 0);
    pm::test::pumpEvents();
    EXPECT_EQ(title(frame), "D:\\a.txt: searching for \"m2:zebra\"... 40%");
    WinSendMsg(frame, WM_COMMAND, MPFROMSHORT(IDB_CLOSE), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
    gHold = false;
    ASSERT_TRUE(waitLoaded(frame));
    EXPECT_TRUE(WinIsWindow(0, frame));
    EXPECT_EQ(title(frame), before);
    EXPECT_EQ(rec(frame)->EditorHwnd, editorBefore);
    EXPECT_EQ(selStart(frame), at);
    EXPECT_EQ(escapeItem(), "ESC=Close");
    EXPECT_TRUE(pm::test::messageBoxes().empty());
    // Esc with no search on closes the browser as ever.
    WinSendMsg(frame, WM_COMMAND, MPFROMSHORT(IDB_CLOSE), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
    EXPECT_FALSE(WinIsWindow(0, frame));
}

// The file shrank after the search: what can still be read is shown, as for a whole file.
TEST_F(LargeFiles, AMatchInAPartThatIsGoneIsNotFound)
{
    writeText("a.txt", 3 * kText, "", "\n", {100, 3 * kText - 200});
    search("needle");
    tree.setSize("d/a.txt", 2 * kText);
    HWND frame = view(2);
    EXPECT_EQ(title(frame), "D:\\a.txt: search item not found!");
    key(frame, IDB_PREVIOUS);
    EXPECT_EQ(tagBefore(frame), "m1:");
}

TEST_F(LargeFiles, ClosingABrowserWhileAPartLoadsCancelsTheLoad)
{
    writeText("a.txt", 3 * kText, "", "\n", {100, 3 * kText / 2});
    search("needle");
    gHold = true;
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(2), MPFROMSHORT(TRUE));
    HWND frame = createBrowser(main);
    ASSERT_NE(frame, 0u);
    EXPECT_EQ(title(frame), "Loading file...");
    WinSendMsg(frame, WM_COMMAND, MPFROMSHORT(IDB_CLOSE), 0);
    EXPECT_FALSE(WinIsWindow(0, frame));
    gHold = false;
    HWND next = view(1);
    EXPECT_EQ(tagBefore(next), "m1:");
}

// Not a check: shows a browser on a source file for a look at it (run with a display and
// BROWSER_SHOW_SECONDS set).
TEST_F(Browser, ShowOnScreen)
{
    const char* seconds = std::getenv("BROWSER_SHOW_SECONDS");
    if (!seconds)
        GTEST_SKIP();
    std::string source = "// Grüße aus der Quelle: a small C file\n#include <stdio.h>\n\n";
    for (int i = 0; i < 40; ++i)
        source += "static int zähler" + std::to_string(i) + " = " + std::to_string(i) + ";   /* café */\n";
    source += "int main(void)\n{\n    printf(\"%d\\n\", zähler7 + needle_count);\n    return 0;\n}\n";
    for (int i = 0; i < 40; ++i)
        source += "/* Nachtrag " + std::to_string(i) + ": ein Kommentar über Größen */\n";
    tree.file("d/src/main.c", source);
    search("needle_count");
    HWND frame = view(1);
    std::fprintf(stderr, "title: %s\n", title(frame).c_str());
    pm::test::pumpUntil([] { return false; }, std::atoi(seconds) * 1000);
    WinDestroyWindow(frame);
}

}  // namespace
