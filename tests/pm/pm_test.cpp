// Tests of the Presentation Manager substitute: messages across threads, subclassing, dialogs
// from templates, owner drawing, list limits, menus and the service hooks.
#include "control.h"
#include "pm.h"
#include "pmtest.h"
#include "window.h"

#include "os2prf.h"
#include "os2sound.h"
#include "temptree.h"
#include "watchdog.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Handle of the thread that runs the tests. It is zero until Environment::SetUp has run, so a
// static initialiser must not use it. Worker threads do not borrow it: each gets its own from
// WinInitialize.
HAB gHab = 0;

// A hung test here ends the program after 30 seconds.
class Watchdog : public testsupport::Watchdog {
public:
    // Tests that could block declare this as their first local. Locals are destroyed in reverse
    // order, so it outlives the jobs and threads declared after it and still covers their joins.
    Watchdog() : testsupport::Watchdog(30) {}
};

// googletest calls SetUp once, before the first test and on the thread that will run the tests.
// That makes this thread the user-interface thread: its queue has to exist before a test creates a
// window or a worker sends to one.
class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        gHab = WinInitialize(0);
        WinCreateMsgQueue(gHab, 0);
    }
};
// The variable exists only so that its initialiser registers the environment before the tests
// start. googletest takes ownership of the object, so nothing here deletes it.
const auto* gEnv = ::testing::AddGlobalTestEnvironment(new Environment);

// ---- messages and threads -------------------------------------------------------------------

struct Record {
    // The first parameters of the recorded messages, in the order they were handled rather than
    // the order they were issued.
    std::vector<ULONG> order;
    // The thread that last ran recordingProc. A default-constructed id equals that of no running
    // thread, so the comparison fails if nothing was handled.
    std::thread::id lastThread;
};
// Needs no lock as long as recordingProc runs on the user-interface thread, which is what the
// tests verify. Tests that read it assign {} first: entries left by an earlier test would satisfy
// the pumpUntil conditions too soon.
Record gRecord;

// Answers twice the first parameter, so a sender can tell that the procedure really ran with its
// value: 21 comes back as 42. Messages below WM_USER go to the default handling, which keeps those
// of creation and destruction out of the record.
MRESULT recordingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg >= WM_USER) {
        gRecord.order.push_back(static_cast<ULONG>(mp1));
        gRecord.lastThread = std::this_thread::get_id();
        return mp1 * 2;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Creates a window under HWND_OBJECT, which takes messages but is not shown. The 4 in the
// registration is the size of the window words, on which WindowWordsHoldPointers depends. The
// caller destroys the window.
HWND makeObjectWindow()
{
    WinRegisterClass(gHab, "test.record", recordingProc, 0, 4);
    return WinCreateWindow(HWND_OBJECT, "test.record", "", 0, 0, 0, 0, 0, HWND_OBJECT, HWND_BOTTOM,
                           0, nullptr, nullptr);
}

// Lives on the stack of the test, which must therefore wait for the worker before it returns. The
// worker alone fills answers, and the test reads them after the worker has ended, so they need no
// lock.
struct SendJob {
    HWND target;
    std::vector<MRESULT> answers;
};

// Numbers 20 messages in mp1. The multiples of three (0, 3, ... 18) are 7 posts, which return at
// once; the other 13 are sends, each of which holds the worker until the window has answered.
void sendAndPost(void* p)
{
    auto* job = static_cast<SendJob*>(p);
    for (int i = 0; i < 20; ++i) {
        if (i % 3 == 0)
            WinPostMsg(job->target, WM_USER + 1, i, 0);
        else
            job->answers.push_back(WinSendMsg(job->target, WM_USER + 2, i, 0));
    }
}

TEST(PmMessages, WorkerPostsAndSendsAreHandledOnTheUiThreadInOrder)
{
    Watchdog dog;
    gRecord = {};
    HWND w = makeObjectWindow();
    SendJob job{w, {}};
    // The result is signed because a failed start is reported as a negative number. It is checked
    // before the cast to TID, which would turn it into a large, plausible id.
    int tid = _beginthread(sendAndPost, nullptr, 16384, &job);
    ASSERT_GT(tid, 0);
    TID t = static_cast<TID>(tid);
    // Waiting handles the sends; the posts stay queued for the event loop, in their place.
    EXPECT_EQ(DosWaitThread(&t, DCWW_WAIT), 0u);
    // The wait has handled the 13 sends, so pumping has to add the 7 posts to reach 20.
    pm::test::pumpUntil([] { return gRecord.order.size() == 20; });
    std::vector<ULONG> expected;
    for (ULONG i = 0; i < 20; ++i)
        expected.push_back(i);
    // The sends overtook the posts during the wait, so the whole record does not ascend. Each kind
    // is checked by itself: 1, 2, 4, 5 ... for the sends and 0, 3, 6 ... for the posts.
    std::vector<ULONG> sends, posts;
    for (ULONG v : gRecord.order)
        (v % 3 == 0 ? posts : sends).push_back(v);
    EXPECT_TRUE(std::is_sorted(sends.begin(), sends.end()));
    EXPECT_TRUE(std::is_sorted(posts.begin(), posts.end()));
    EXPECT_EQ(gRecord.order.size(), 20u);
    EXPECT_EQ(gRecord.lastThread, std::this_thread::get_id());
    // 20 numbers less the 7 multiples of three leave 13 sends. The first send carries 1, hence the
    // answer 2.
    ASSERT_EQ(job.answers.size(), 13u);
    EXPECT_EQ(job.answers[0], 2);
    WinDestroyWindow(w);
}

TEST(PmMessages, SendsAndPostsFromAWorkerKeepTheirOrderWhileTheUiPumps)
{
    Watchdog dog;
    gRecord = {};
    HWND w = makeObjectWindow();
    SendJob job{w, {}};
    std::atomic<bool> started{false};
    std::thread worker([&] {
        started = true;
        sendAndPost(&job);
    });
    // Here the user-interface thread handles messages while the worker is still issuing them. A
    // post made before a send must then be handled before it, so the record has to be exactly 0 to
    // 19, unlike in the test above.
    pm::test::pumpUntil([] { return gRecord.order.size() == 20; });
    // Joined only after all 20 are handled. A plain join handles no messages, so joining earlier
    // would leave the worker stuck in a send that nobody answers.
    worker.join();
    std::vector<ULONG> expected;
    for (ULONG i = 0; i < 20; ++i)
        expected.push_back(i);
    EXPECT_EQ(gRecord.order, expected);
    WinDestroyWindow(w);
}

TEST(PmMessages, APostNeverWaits)
{
    Watchdog dog;
    gRecord = {};
    HWND w = makeObjectWindow();
    std::atomic<bool> posted{false};
    // If the post did wait for the window, posted would stay false, the loop below would give up
    // after 200 sleeps of 10 ms, and the join would then hang until the watchdog ends the run.
    std::thread worker([&] {
        WinPostMsg(w, WM_USER + 1, 7, 0);
        posted = true;
    });
    // The user-interface thread does not pump here, yet the post returns.
    for (int i = 0; i < 200 && !posted; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(posted);
    // Still empty after the post has returned, so the message was queued and the procedure did not
    // run on the worker's thread.
    EXPECT_TRUE(gRecord.order.empty());
    worker.join();
    pm::test::pumpUntil([] { return !gRecord.order.empty(); });
    EXPECT_EQ(gRecord.order, std::vector<ULONG>{7});
    WinDestroyWindow(w);
}

// Shared by the test and pingThread. The worker writes workerWindow before it sets the atomic
// ready, so the test may read the handle once it sees ready. uiAnswer is read only after the
// thread has ended.
struct Ping {
    HWND uiWindow;
    HWND workerWindow = 0;
    std::atomic<bool> ready{false};
    MRESULT uiAnswer = 0;
};

// The procedure of windows that belong to a worker. The fixed answer 55 shows that a send from the
// user-interface thread reached the worker's loop; other messages get default handling.
MRESULT workerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_USER + 5)
        return 55;
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void pingThread(void* p)
{
    auto* ping = static_cast<Ping*>(p);
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    // Takes this queue out of the system shutdown, so the loop below ends with the WM_QUIT that
    // the test posts and not with one sent to every queue.
    WinCancelShutdown(hmq, TRUE);
    WinRegisterClass(hab, "test.worker", workerProc, 0, 4);
    // Created on this thread, so its messages are handled by the loop below and not by the
    // user-interface thread.
    ping->workerWindow = WinCreateWindow(HWND_OBJECT, "test.worker", "", 0, 0, 0, 0, 0,
                                         HWND_OBJECT, HWND_BOTTOM, 0, nullptr, nullptr);
    ping->ready = true;
    // Sends to the user-interface thread while it waits for this thread to end.
    ping->uiAnswer = WinSendMsg(ping->uiWindow, WM_USER + 3, 21, 0);
    QMSG q;
    // WinGetMsg answers FALSE when it takes WM_QUIT from the queue. Sends from the other thread
    // are handled while it waits.
    while (WinGetMsg(hab, &q, 0, 0, 0))
        WinDispatchMsg(hab, &q);
    // Taken down in the reverse order of creation: the window needs the queue, and the queue needs
    // the anchor handle.
    WinDestroyWindow(ping->workerWindow);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
}

// The two threads send to each other at about the same time. Neither send could finish if both
// sides merely blocked, so a thread waiting for an answer, or for another thread's end, has to go
// on handling sends that come in.
TEST(PmMessages, WaitingForAWorkerThatSendsToTheWaiterDoesNotDeadlock)
{
    Watchdog dog;
    gRecord = {};
    HWND ui = makeObjectWindow();
    Ping ping{ui};
    TID t = static_cast<TID>(_beginthread(pingThread, nullptr, 16384, &ping));
    // This loop handles no messages. It cannot deadlock, because the worker sets ready before it
    // makes its first send.
    while (!ping.ready)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The user-interface thread can send to the worker too, and then tell it to quit.
    EXPECT_EQ(WinSendMsg(ping.workerWindow, WM_USER + 5, 0, 0), 55);
    // WM_QUIT goes through the worker window's queue and ends that thread's message loop, without
    // which the wait below would not finish.
    WinPostMsg(ping.workerWindow, WM_QUIT, 0, 0);
    EXPECT_EQ(DosWaitThread(&t, DCWW_WAIT), 0u);
    EXPECT_EQ(ping.uiAnswer, 42);
    // The first wait used up the thread id. A second wait must report that and neither block nor
    // succeed.
    EXPECT_EQ(DosWaitThread(&t, DCWW_WAIT), ERROR_INVALID_THREADID);
    WinDestroyWindow(ui);
}

TEST(PmMessages, ASendToAWindowThatIsGoneAnswersZero)
{
    HWND w = makeObjectWindow();
    // Shows that the window answers while it exists: 4 is doubled to 8. The 0 after the
    // destruction can then only mean that the procedure did not run.
    EXPECT_EQ(WinSendMsg(w, WM_USER + 2, 4, 0), 8);
    WinDestroyWindow(w);
    EXPECT_EQ(WinSendMsg(w, WM_USER + 2, 4, 0), 0);
    EXPECT_FALSE(WinPostMsg(w, WM_USER + 2, 4, 0));
    EXPECT_FALSE(WinIsWindow(gHab, w));
}

TEST(PmMessages, WindowWordsHoldPointers)
{
    HWND w = makeObjectWindow();
    int value = 5;
    // A pointer on a 64-bit system takes 8 bytes, more than the 4 the class asked for, and must
    // still come back whole from QWL_USER. The offset 4 starts past the end of the words and is
    // refused.
    EXPECT_TRUE(WinSetWindowPtr(w, QWL_USER, &value));
    EXPECT_EQ(WinQueryWindowPtr(w, QWL_USER), &value);
    EXPECT_FALSE(WinSetWindowPtr(w, 4, &value));   // only 4 bytes of words
    WinDestroyWindow(w);
}

TEST(PmThreads, IdleTimeWorkersRunBelowTheUiAndRequestAboveLoader)
{
    // Measures in a fresh thread, because the priority stays with the thread that set it and Linux
    // does not normally let an unprivileged thread raise it again. The test's own thread is left
    // unchanged.
    auto niceAfter = [](LONG delta) {
        int nice = 0;
        std::thread t([&] {
            DosSetPriority(PRTYS_THREAD, PRTYC_IDLETIME, delta, 0);
            // On Linux each thread has a nice value of its own, so it is asked for by the kernel's
            // thread id. The process id would give the value of the main thread.
            nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
        });
        t.join();
        return nice;
    };
    // A higher nice value means a lower priority. The delta +2 must therefore give a smaller value
    // than -10, yet one still above that of the user-interface thread.
    int request = niceAfter(+2), loader = niceAfter(-10);
    EXPECT_GT(request, getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))));
    EXPECT_LT(request, loader);
    // 19 is the weakest nice value Linux has, so the loader runs only on what the others leave.
    EXPECT_EQ(loader, 19);
}

// ---- subclassing ----------------------------------------------------------------------------------

PFNWP gPrevA = nullptr, gPrevB = nullptr;
// Each subclass procedure appends its own number on an insertion, 1 for subclassA and 2 for
// subclassB, so the contents show the order of the calls.
std::vector<int> gCalls;

// Hands each message on through gPrevA, without which the list box would never insert the item.
// gPrevA must be set before a message arrives; the test sets it on the list's own thread, straight
// from the answer of WinSubclassWindow.
MRESULT subclassA(HWND h, ULONG m, MPARAM a, MPARAM b)
{
    if (m == LM_INSERTITEM)
        gCalls.push_back(1);
    return gPrevA(h, m, a, b);
}
MRESULT subclassB(HWND h, ULONG m, MPARAM a, MPARAM b)
{
    if (m == LM_INSERTITEM)
        gCalls.push_back(2);
    return gPrevB(h, m, a, b);
}

TEST(PmWindows, SubclassingChainsCallThePreviousProcedures)
{
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "t", 0, 0, 0, 300, 200, 0, HWND_TOP, 1,
                                 nullptr, nullptr);
    HWND list = WinCreateWindow(frame, WC_LISTBOX, "", WS_VISIBLE, 5, 5, 200, 100, frame,
                                HWND_TOP, 7, nullptr, nullptr);
    ASSERT_NE(list, 0u);
    gCalls.clear();
    // Each call answers with the procedure it replaces, so the chain is B, then A, then the list
    // box's own. The newest runs first, which is why gCalls reads 2, 1, and the insertion still
    // answers with the index 0.
    gPrevA = WinSubclassWindow(list, subclassA);
    gPrevB = WinSubclassWindow(list, subclassB);
    EXPECT_EQ(gPrevB, subclassA);
    EXPECT_EQ(WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("x")), 0);
    EXPECT_EQ(gCalls, (std::vector<int>{2, 1}));
    EXPECT_EQ(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0), 1);
    EXPECT_EQ(WinWindowFromID(frame, 7), list);
    // The frame's title bar carries its title.
    HWND title = WinWindowFromID(frame, FID_TITLEBAR);
    ASSERT_NE(title, 0u);
    // The title bar and the frame share one text: setting it on the title bar shows in the frame's
    // window, and setting it on the frame is read back from the title bar.
    WinSetWindowText(title, "Searching...");
    EXPECT_EQ(pm::detail::widgetOf(frame)->windowTitle(), QString("Searching..."));
    WinSetWindowText(frame, "Closing...");
    char buf[32];
    WinQueryWindowText(title, sizeof buf, buf);
    EXPECT_STREQ(buf, "Closing...");
    EXPECT_EQ(WinQueryWindow(list, QW_PARENT), frame);
    // Destroying the frame destroys its children too, so the list is not destroyed separately.
    WinDestroyWindow(frame);
    EXPECT_FALSE(WinIsWindow(gHab, list));
}

// ---- dialogs --------------------------------------------------------------------------------------

const DlgItem kItems[] = {
    {WC_STATIC, "~Name:", SS_TEXT | DT_LEFT | WS_VISIBLE, 8, 60, 40, 8, 100},
    {WC_ENTRYFIELD, "", ES_MARGIN | WS_TABSTOP | WS_VISIBLE, 50, 60, 80, 8, 101},
    {WC_COMBOBOX, "", CBS_DROPDOWN | WS_TABSTOP | WS_VISIBLE, 50, 10, 80, 45, 102},
    {WC_BUTTON, "~Check", BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 8, 30, 60, 10, 103},
    {WC_BUTTON, "OK", BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_VISIBLE, 8, 4, 40, 14, 10},
    {WC_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 60, 4, 40, 14, DID_CANCEL},
};
// One dialog with the id 500, whose size of 150 by 80 is in dialog units, like the positions in
// kItems. The tests turn these into pixels with WinMapDlgPoints before they compare.
const DlgTemplate kDialogs[] = {
    {500, "Test", FCF_TITLEBAR | FCF_SYSMENU, 0, 10, 10, 150, 80, "8.Helv", kItems,
     std::size(kItems)},
};

struct DialogSeen {
    void* createParams = nullptr;
    HWND focus = 0;
};
DialogSeen gSeen;

// Keeps what WM_INITDLG brings: the control about to get the focus in mp1 and the caller's
// creation data in mp2. The default handling follows for this message as for the others.
MRESULT testDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_INITDLG) {
        gSeen.createParams = PVOIDFROMMP(mp2);
        gSeen.focus = HWNDFROMMP(mp1);
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

TEST(PmDialogs, ControlsSitWhereTheirDialogUnitsSayInTabOrder)
{
    WinRegisterDialogs(kDialogs, std::size(kDialogs));
    int data = 3;
    HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, testDlgProc, 0, 500, &data);
    ASSERT_NE(dlg, 0u);
    EXPECT_EQ(gSeen.createParams, &data);
    // The label 100 comes first in the template but has no WS_TABSTOP, so the entry field 101 is
    // the first control that can take the focus.
    EXPECT_EQ(gSeen.focus, WinWindowFromID(dlg, 101));
    RECTL area;
    WinQueryWindowRect(dlg, &area);
    POINTL size{150, 80};
    WinMapDlgPoints(dlg, &size, 1, TRUE);
    EXPECT_EQ(area.xRight, size.x);
    EXPECT_EQ(area.yTop, size.y);
    // The combo box 102 is not in this list, so its placement is not compared. Its turn in the tab
    // order is checked further down.
    for (USHORT id : std::vector<USHORT>{100, 101, 103, 10, USHORT(DID_CANCEL)}) {
        const DlgItem* it = nullptr;
        for (const DlgItem& i : kItems)
            if (i.id == id)
                it = &i;
        // The position and the size are mapped as two points in one call, so p[0] holds the
        // expected x and y in pixels and p[1] the expected width and height.
        POINTL p[2] = {{it->x, it->y}, {it->cx, it->cy}};
        WinMapDlgPoints(dlg, p, 2, TRUE);
        SWP swp;
        ASSERT_TRUE(WinQueryWindowPos(WinWindowFromID(dlg, id), &swp));
        EXPECT_EQ(swp.x, p[0].x) << id;
        EXPECT_EQ(swp.cx, p[1].x) << id;
        if (id == 101) {
            // An entry field lower than a field needs grows about its middle.
            EXPECT_GT(swp.cy, p[1].y);
            // Compares doubled centres to avoid halves. With y 100 and height 13 expected, the sum
            // is 213; a field grown to height 20 at y 96 gives 212. A difference of 1 is the half
            // pixel that rounding may cost.
            EXPECT_LE(std::abs((2 * swp.y + swp.cy) - (2 * p[0].y + p[1].y)), 1);
        } else {
            EXPECT_EQ(swp.y, p[0].y) << id;
            EXPECT_EQ(swp.cy, p[1].y) << id;
        }
    }
    // Bottom-left origin: the OK button lies below the name field on screen.
    QWidget* ok = pm::detail::widgetOf(WinWindowFromID(dlg, 10));
    QWidget* name = pm::detail::widgetOf(WinWindowFromID(dlg, 101));
    // Qt counts y downwards and the template counts it upwards, so the button at 4 must get a
    // larger Qt y than the field at 60.
    EXPECT_GT(ok->y(), name->y());
    // Tab order is template order over the tab stops.
    std::vector<USHORT> order;
    QWidget* w = name;
    // Five steps, one for each control with WS_TABSTOP. The focus chain is a ring, so the walk
    // must be bounded.
    for (int i = 0; i < 5; ++i) {
        order.push_back(WinQueryWindowUShort(pm::detail::windowOfWidget(w), QWS_ID));
        HWND was = pm::detail::windowOfWidget(w);
        // The chain also holds widgets that Tab skips, the dialog itself, and inner widgets that
        // belong to the same control. Passing over them leaves one entry for each control.
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus) || pm::detail::windowOfWidget(w) == dlg ||
               pm::detail::windowOfWidget(w) == was);
    }
    EXPECT_EQ(order, (std::vector<USHORT>{101, 102, 103, 10, USHORT(DID_CANCEL)}));
    WinDestroyWindow(dlg);
}

// Schedules the key before the caller enters the modal loop, which does not return until the
// dialog ends; the timer fires inside that loop. The event goes straight to the widget, so the
// dialog need not be the active window.
void pressKeyLater(HWND control, int key)
{
    QTimer::singleShot(50, [control, key] {
        QWidget* w = pm::detail::widgetOf(control);
        ASSERT_NE(w, nullptr);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    });
}

// A template's "8.Helv" is meant for a 9-point desktop font: with a 16-point one the dialog and
// its font grow with it.
TEST(PmDialogs, DialogsFollowTheDesktopFontSize)
{
    WinRegisterDialogs(kDialogs, std::size(kDialogs));
    // The application font is shared by the whole program. It is put back before the expectations,
    // so later tests see the original size whatever the outcome here.
    const QFont desktop = QApplication::font();
    // The font has to be set before the dialog is loaded, because the size is worked out from it
    // at that point. Answers the dialog's area and passes out the font size of its entry field.
    auto measure = [](double points, double* fontPoints) {
        QFont f = QApplication::font();
        f.setPointSizeF(points);
        QApplication::setFont(f);
        HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, testDlgProc, 0, 500, nullptr);
        RECTL area;
        WinQueryWindowRect(dlg, &area);
        *fontPoints = pm::detail::widgetOf(WinWindowFromID(dlg, 101))->font().pointSizeF();
        WinDestroyWindow(dlg);
        return area;
    };
    double smallFont = 0, largeFont = 0;
    const RECTL small = measure(9, &smallFont), large = measure(16, &largeFont);
    QApplication::setFont(desktop);
    // At 9 points the template's 8 stays 8. At 16 it becomes 8 * 16 / 9, about 14.2.
    EXPECT_DOUBLE_EQ(smallFont, 8);
    EXPECT_NEAR(largeFont, 8 * 16 / 9.0, 0.1);
    // The exact factor is 16 / 9, about 1.78. Asking for more than 1.5 leaves room for font
    // metrics that do not grow evenly.
    EXPECT_GT(large.xRight, small.xRight * 3 / 2);
    EXPECT_GT(large.yTop, small.yTop * 3 / 2);
}

TEST(PmDialogs, EnterPressesTheDefaultButtonAndEscCancels)
{
    Watchdog dog;
    WinRegisterDialogs(kDialogs, std::size(kDialogs));
    struct Case {
        int key;
        ULONG result;
    } cases[] = {{Qt::Key_Return, 10}, {Qt::Key_Escape, DID_CANCEL}, {Qt::Key_Enter, 10}};
    // A dialog that has been dismissed is not used again, so each key gets a new one. The key goes
    // to the entry field 101 and must reach the dialog from there: Return and Enter give the
    // default button's id 10, Esc gives DID_CANCEL.
    for (const Case& c : cases) {
        HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, testDlgProc, 0, 500, nullptr);
        pressKeyLater(WinWindowFromID(dlg, 101), c.key);
        EXPECT_EQ(WinProcessDlg(dlg), c.result) << c.key;
        WinDestroyWindow(dlg);
    }
}

TEST(PmDialogs, ControlMessagesAndNotifications)
{
    WinRegisterDialogs(kDialogs, std::size(kDialogs));
    HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, testDlgProc, 0, 500, nullptr);
    // The limit also applies to text set by the program, not just to typing: of the eight
    // characters, five are kept.
    WinSendDlgItemMsg(dlg, 101, EM_SETTEXTLIMIT, MPFROMSHORT(5), 0);
    WinSetDlgItemText(dlg, 101, "abcdefgh");
    char buf[32];
    WinQueryDlgItemText(dlg, 101, sizeof buf, buf);
    EXPECT_STREQ(buf, "abcde");
    EXPECT_EQ(WinSendDlgItemMsg(dlg, 103, BM_SETCHECK, MPFROMSHORT(1), 0), 0);
    EXPECT_EQ(WinSendDlgItemMsg(dlg, 103, BM_QUERYCHECK, 0, 0), 1);
    for (PCSZ t : {"Alpha", "beta", "Gamma"})
        WinSendDlgItemMsg(dlg, 102, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(t));
    // A search without flags ignores case but compares whole strings: "BETA" finds the item at
    // index 1, "bet" finds nothing, and with LSS_CASESENSITIVE "BETA" finds nothing either.
    EXPECT_EQ(WinSendDlgItemMsg(dlg, 102, LM_SEARCHSTRING, MPFROM2SHORT(0, LIT_FIRST), MPFROMP("BETA")), 1);
    EXPECT_EQ(WinSendDlgItemMsg(dlg, 102, LM_SEARCHSTRING, MPFROM2SHORT(LSS_CASESENSITIVE, LIT_FIRST), MPFROMP("BETA")), LIT_NONE);
    EXPECT_EQ(WinSendDlgItemMsg(dlg, 102, LM_SEARCHSTRING, MPFROM2SHORT(0, LIT_FIRST), MPFROMP("bet")), LIT_NONE);
    WinQueryDlgItemText(dlg, 102, sizeof buf, buf);
    EXPECT_STREQ(buf, "");   // inserting does not change the field
    EXPECT_TRUE(WinEnableWindow(WinWindowFromID(dlg, 10), FALSE));
    EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(dlg, 10)));
    WinDestroyWindow(dlg);
}

// ---- owner drawing and list limits ---------------------------------------------------------------

struct Drawn {
    // Copies of the values in OWNERITEM, needed because ownerProc clears the originals as part of
    // its drawing.
    LONG item;
    ULONG state, stateOld;
};
std::vector<Drawn> gDrawn;
// Notification codes from WM_CONTROL in the order they came, without the id of the control that
// sent them.
std::vector<ULONG> gNotes;

MRESULT ownerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    // The low half is the line height of 16 pixels, the high half the width of 300. The expected
    // number of visible lines rests on this height.
    case WM_MEASUREITEM: return MRFROM2SHORT(16, 300);
    case WM_DRAWITEM: {
        auto* oi = static_cast<OWNERITEM*>(PVOIDFROMMP(mp2));
        // Recorded before fsState and fsStateOld are cleared below; afterwards a selected line
        // would look like a plain one.
        gDrawn.push_back({oi->idItem, oi->fsState, oi->fsStateOld});
        // Switches the presentation space to RGB colours. Without it, numbers such as 0xFF0000
        // would be taken as indexes into the colour table.
        GpiCreateLogColorTable(oi->hps, 0, LCOLF_RGB, 0, 0, nullptr);
        GpiSetColor(oi->hps, oi->fsState ? SYSCLR_HILITEFOREGROUND : 0xFF0000);
        GpiSetBackColor(oi->hps, oi->fsState ? SYSCLR_HILITEBACKGROUND : 0xFFFFFF);
        // Clearing both states tells the list box that the highlight is already drawn. Otherwise
        // it would add its own on top of the selected line.
        oi->fsState = oi->fsStateOld = 0;
        WinDrawText(oi->hps, -1, "line", &oi->rclItem, 0, 0, DT_ERASERECT | DT_VCENTER | DT_TEXTATTRS);
        return TRUE;
    }
    case WM_CONTROL:
        gNotes.push_back(USHORT2FROMMP(mp1));
        return 0;
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

TEST(PmLists, OwnerDrawingGetsTheItemAndItsStateForVisibleLinesOnly)
{
    WinRegisterClass(gHab, "test.owner", ownerProc, 0, 4);
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "t", 0, 0, 0, 300, 200, 0, HWND_TOP, 1,
                                 nullptr, nullptr);
    // The owner is not the parent: the list lies in the frame but sends its drawing requests and
    // notifications here. Destroying the frame therefore does not remove this window, which is
    // destroyed separately.
    HWND owner = WinCreateWindow(HWND_OBJECT, "test.owner", "", 0, 0, 0, 0, 0, 0, HWND_BOTTOM, 0,
                                 nullptr, nullptr);
    HWND list = WinCreateWindow(frame, WC_LISTBOX, "",
                                WS_VISIBLE | LS_OWNERDRAW | LS_MULTIPLESEL | LS_EXTENDEDSEL | LS_HORZSCROLL,
                                0, 0, 300, 160, owner, HWND_TOP, 234, nullptr, nullptr);
    // Item indexes are signed 16-bit numbers, so 32767 items use up 0 to 32766. The next insertion
    // must answer LIT_MEMERROR and not wrap to a negative index.
    for (int i = 0; i < 32767; ++i)
        ASSERT_EQ(WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("")), i);
    EXPECT_EQ(WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("")), LIT_MEMERROR);
    gNotes.clear();
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(3), MPFROMSHORT(TRUE));
    EXPECT_EQ(gNotes, (std::vector<ULONG>{LN_SELECT, LN_SELECT}));
    // The parameter is the item after which to look, so each answer feeds the next query:
    // LIT_FIRST gives 1, 1 gives 3, and 3 gives LIT_NONE.
    EXPECT_EQ(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0), 1);
    EXPECT_EQ(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(1), 0), 3);
    EXPECT_EQ(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(3), 0), LIT_NONE);
    gDrawn.clear();
    QWidget* w = pm::detail::widgetOf(list);
    // grab() paints the widget at once into a pixmap, so the owner gets its WM_DRAWITEM messages
    // without the window being shown or events being pumped.
    w->grab();
    ASSERT_GE(gDrawn.size(), 4u);
    EXPECT_LT(gDrawn.size(), 20u);   // 160 pixels of 16-pixel lines
    EXPECT_EQ(gDrawn[0].item, 0);
    EXPECT_EQ(gDrawn[0].state, 0u);
    EXPECT_EQ(gDrawn[1].item, 1);
    EXPECT_EQ(gDrawn[1].state, 1u);
    EXPECT_EQ(gDrawn[1].stateOld, 0u);
    EXPECT_EQ(gDrawn[3].state, 1u);
    // Scrolled to the end, the last lines are drawn and nothing else.
    WinSendMsg(list, LM_SETTOPINDEX, MPFROMSHORT(32760), 0);
    gDrawn.clear();
    w->grab();
    ASSERT_FALSE(gDrawn.empty());
    // Ten lines fit into the window, so 32760 cannot stand at the top when the last index is
    // 32766. The list stops a few lines earlier, which the bound of 32750 allows for.
    EXPECT_GE(gDrawn.front().item, 32750);
    EXPECT_EQ(gDrawn.back().item, 32766);
    WinSendMsg(list, LM_DELETEALL, 0, 0);
    EXPECT_EQ(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0), 0);
    // Deleting the items must drop the selection as well; otherwise the old indexes 1 and 3 would
    // be reported for an empty list.
    EXPECT_EQ(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0), LIT_NONE);
    WinDestroyWindow(frame);
    WinDestroyWindow(owner);
}

TEST(PmLists, EnterAndSortedInsertion)
{
    WinRegisterClass(gHab, "test.owner", ownerProc, 0, 4);
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "t", 0, 0, 0, 300, 200, 0, HWND_TOP, 1,
                                 nullptr, nullptr);
    HWND owner = WinCreateWindow(HWND_OBJECT, "test.owner", "", 0, 0, 0, 0, 0, 0, HWND_BOTTOM, 0,
                                 nullptr, nullptr);
    HWND list = WinCreateWindow(frame, WC_LISTBOX, "", WS_VISIBLE, 0, 0, 300, 160, owner,
                                HWND_TOP, 9, nullptr, nullptr);
    for (PCSZ t : {"pear", "Apple", "fig"})
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING), MPFROMP(t));
    char buf[16];
    WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(0, sizeof buf), MPFROMP(buf));
    EXPECT_STREQ(buf, "Apple");
    // The second half is the buffer size including the closing zero, so 3 leaves room for two
    // characters of "pear", the last of the sorted items.
    WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(2, 3), MPFROMP(buf));
    EXPECT_STREQ(buf, "pe");
    gNotes.clear();
    // A key posted to the list as Ctrl+Shift+End extends nothing in a single-selection list but
    // Enter notifies the owner.
    WinPostMsg(list, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, VK_NEWLINE));
    // The key was posted, so it must be pumped through before the notifications are looked at.
    pm::test::pumpUntilHandled(list, WM_CHAR);
    EXPECT_EQ(gNotes, std::vector<ULONG>{LN_ENTER});
    WinDestroyWindow(frame);
    WinDestroyWindow(owner);
}

// A result list that had the focus while its lines came has none selected: Enter selects the
// cursor line before it is reported, and so does taking the focus; a selection is left as it is.
TEST(PmLists, EnterOrTheFocusSelectsTheCursorLineWhenNoneIs)
{
    WinRegisterClass(gHab, "test.owner", ownerProc, 0, 4);
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "t", 0, 0, 0, 300, 200, 0, HWND_TOP, 1,
                                 nullptr, nullptr);
    HWND owner = WinCreateWindow(HWND_OBJECT, "test.owner", "", 0, 0, 0, 0, 0, 0, HWND_BOTTOM, 0,
                                 nullptr, nullptr);
    HWND list = WinCreateWindow(frame, WC_LISTBOX, "", WS_VISIBLE | LS_MULTIPLESEL | LS_EXTENDEDSEL,
                                0, 0, 300, 160, owner, HWND_TOP, 9, nullptr, nullptr);
    // Gives the focus somewhere to go, so that it can leave the list and come back.
    HWND other = WinCreateWindow(frame, WC_BUTTON, "b", WS_VISIBLE | BS_PUSHBUTTON, 0, 170, 40, 20,
                                 frame, HWND_TOP, 10, nullptr, nullptr);
    WinShowWindow(frame, TRUE);
    // The lowest selected index, or LIT_NONE.
    auto selected = [&] { return SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0)); };
    // The list takes the focus while it is still empty. The lines come later, so arriving focus
    // had nothing to select, which is the starting state this test needs.
    WinSetFocus(HWND_DESKTOP, list);
    pm::test::pumpEvents();
    for (int i = 0; i < 3; ++i)
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("x"));
    EXPECT_EQ(selected(), LIT_NONE);
    gNotes.clear();
    WinPostMsg(list, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, VK_NEWLINE));
    pm::test::pumpUntilHandled(list, WM_CHAR);
    EXPECT_EQ(selected(), 0);
    // The selection is reported before Enter, so an owner that handles LN_ENTER by asking for the
    // selected line finds one.
    EXPECT_EQ(gNotes, (std::vector<ULONG>{LN_SELECT, LN_ENTER}));

    // LIT_NONE as the item clears the whole selection, which sets up the case of the returning
    // focus.
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(LIT_NONE), MPFROMSHORT(FALSE));
    WinSetFocus(HWND_DESKTOP, other);
    pm::test::pumpEvents();
    WinSetFocus(HWND_DESKTOP, list);
    pm::test::pumpEvents();
    EXPECT_EQ(selected(), 0) << "the focus came back";

    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(FALSE));
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(2), MPFROMSHORT(TRUE));
    WinSetFocus(HWND_DESKTOP, other);
    pm::test::pumpEvents();
    WinSetFocus(HWND_DESKTOP, list);
    pm::test::pumpEvents();
    EXPECT_EQ(selected(), 2) << "a selection is kept";
    WinDestroyWindow(frame);
    WinDestroyWindow(owner);
}

// A window whose height is no multiple of a line: after End and PgDn the top line is whole.
TEST(PmLists, EndAndPageDownLeaveTheTopLineWhole)
{
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "t", 0, 0, 0, 300, 200, 0, HWND_TOP, 1,
                                 nullptr, nullptr);
    HWND list = WinCreateWindow(frame, WC_LISTBOX, "", WS_VISIBLE | LS_MULTIPLESEL | LS_EXTENDEDSEL,
                                0, 0, 300, 157, frame, HWND_TOP, 9, nullptr, nullptr);
    for (int i = 0; i < 50; ++i)
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("x"));
    auto* area = dynamic_cast<QAbstractScrollArea*>(pm::detail::widgetOf(list));
    ASSERT_NE(area, nullptr);
    WinSendMsg(list, LM_SETTOPINDEX, MPFROMSHORT(1), 0);
    const int line = area->verticalScrollBar()->value();
    ASSERT_GT(line, 0);
    // If the window held a whole number of lines, the top line would be whole in any case and the
    // checks below would prove nothing.
    ASSERT_NE(area->viewport()->height() % line, 0) << "the window must cut a line";
    WinSendMsg(list, LM_SETTOPINDEX, MPFROMSHORT(0), 0);
    for (USHORT vk : {VK_PAGEDOWN, VK_PAGEDOWN, VK_END}) {
        WinPostMsg(list, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, vk));
        pm::test::pumpUntilHandled(list, WM_CHAR);
        // A value that is a multiple of the line height means that the top edge falls between two
        // lines.
        EXPECT_EQ(area->verticalScrollBar()->value() % line, 0) << "key " << vk;
    }
    // Zero is a multiple too, so a list that never scrolled would pass the loop above. This rules
    // that out.
    EXPECT_GT(area->verticalScrollBar()->value(), 0);
    WinDestroyWindow(frame);
}

TEST(PmLists, CtrlShiftEndSelectsToTheLastLine)
{
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "t", 0, 0, 0, 300, 200, 0, HWND_TOP, 1,
                                 nullptr, nullptr);
    HWND list = WinCreateWindow(frame, WC_LISTBOX, "", WS_VISIBLE | LS_MULTIPLESEL | LS_EXTENDEDSEL,
                                0, 0, 300, 160, frame, HWND_TOP, 9, nullptr, nullptr);
    for (int i = 0; i < 50; ++i)
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("x"));
    // Gives the extended selection its starting line; the key combination then has to extend it
    // from 0 to 49.
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
    WinPostMsg(list, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY | KC_SHIFT | KC_CTRL, 1, 0),
               MPFROM2SHORT(0, VK_END));
    pm::test::pumpUntilHandled(list, WM_CHAR);
    int n = 0;
    for (SHORT i = LIT_FIRST; (i = SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(i), 0))) != LIT_NONE;)
        ++n;
    EXPECT_EQ(n, 50);
    WinDestroyWindow(frame);
}

// ---- menus ----------------------------------------------------------------------------------------

const MenuItem kSave[] = {{217, "~Selected\tF2"}, {218, "~All\tF4"}};
const MenuItem kList[] = {{211, "~View...\tCtrl+V"},
                          {0, nullptr, MIS_SEPARATOR},
                          {5, "Save to ~file", MIS_SUBMENU, 0, kSave, std::size(kSave)}};
const MenuItem kBar[] = {{2, "~List", MIS_SUBMENU, 0, kList, std::size(kList)}};
const MenuTemplate kMenus[] = {{1021, kBar, std::size(kBar)}};

TEST(PmMenus, ItemsAreDisabledThroughSubmenus)
{
    WinRegisterMenus(kMenus, std::size(kMenus));
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "t", 0, 0, 0, 300, 200, 0, HWND_TOP, 1,
                                 nullptr, nullptr);
    HWND menu = WinLoadMenu(frame, 0, 1021);
    ASSERT_NE(menu, 0u);
    EXPECT_EQ(WinWindowFromID(frame, FID_MENU), menu);
    WinSendMsg(frame, WM_UPDATEFRAME, 0, 0);
    // The item 217 lies three levels down: the bar, the menu 2, then the submenu 5. The second
    // half of the parameter says whether submenus are searched, so with FALSE it is not found and
    // with TRUE it is.
    EXPECT_FALSE(WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(217, FALSE),
                            MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED)));
    EXPECT_TRUE(WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(217, TRUE),
                           MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED)));
    EXPECT_EQ(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(217, TRUE), MPFROMSHORT(MIA_DISABLED)),
              MIA_DISABLED);
    EXPECT_EQ(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(218, TRUE), MPFROMSHORT(MIA_DISABLED)), 0);
    // A whole submenu is disabled through its own id.
    EXPECT_TRUE(WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(5, TRUE),
                           MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED)));
    // The first half is a mask and the second the new value, so MIA_DISABLED with 0 clears that
    // one attribute. 217 then reads as enabled although its submenu 5 is still disabled: the query
    // covers the item alone.
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(217, TRUE), MPFROM2SHORT(MIA_DISABLED, 0));
    EXPECT_EQ(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(217, TRUE), MPFROMSHORT(MIA_DISABLED)), 0);
    HWND sys = WinWindowFromID(frame, FID_SYSMENU);
    ASSERT_NE(sys, 0u);
    // The first removal answers 0. The second no longer finds the item and says so with MIT_ERROR,
    // which shows that it was really taken out.
    EXPECT_EQ(WinSendMsg(sys, MM_REMOVEITEM, MPFROM2SHORT(SC_MAXIMIZE, TRUE), 0), 0);
    EXPECT_EQ(WinSendMsg(sys, MM_REMOVEITEM, MPFROM2SHORT(SC_MAXIMIZE, TRUE), 0), MIT_ERROR);
    WinDestroyWindow(frame);
}

// ---- services ----------------------------------------------------------------------------------

// Boxes without a title of their own were titled with the process's internal name "vandrel".
TEST(PmServices, AMessageBoxWithoutATitleCarriesTheProgramsTitle)
{
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "Main window title", 0, 0, 0, 300, 200, 0,
                                 HWND_TOP, 1, nullptr, nullptr);
    pm::test::clearMessageBoxes();
    // Each prepared answer serves one box, so none waits for a user. An answer has to be given
    // before each of the three calls.
    pm::test::answerMessageBox(MBID_OK);
    // The three boxes go through the choice of title. Without a switch entry the owner's window
    // text is used, with one the entry's title comes first, and a title given by the caller
    // overrides both.
    WinMessageBox(HWND_DESKTOP, frame, "text", nullptr, 1, MB_OK);
    SWCNTRL entry;
    entry.hwnd = frame;
    std::strcpy(entry.szSwtitle, "Program");
    const HSWITCH sw = WinAddSwitchEntry(&entry);
    pm::test::answerMessageBox(MBID_OK);
    WinMessageBox(HWND_DESKTOP, frame, "text", nullptr, 1, MB_OK);
    pm::test::answerMessageBox(MBID_OK);
    WinMessageBox(HWND_DESKTOP, frame, "text", "Own", 1, MB_OK);
    // Taken out before the checks, so a failed assertion cannot leave the entry behind to title
    // the boxes of later tests.
    WinRemoveSwitchEntry(sw);
    const auto boxes = pm::test::messageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].title, "Main window title");
    EXPECT_EQ(boxes[1].title, "Program");
    EXPECT_EQ(boxes[2].title, "Own");
    WinDestroyWindow(frame);
}

TEST(PmServices, MessageBoxAndFileDialogAnswersGivenInAdvance)
{
    pm::test::clearMessageBoxes();
    pm::test::answerMessageBox(MBID_NO);
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "The file exists.", nullptr, 1, 21), MBID_NO);
    auto boxes = pm::test::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The file exists.");
    EXPECT_EQ(boxes[0].style, 21u);

    testsupport::TempTree tree;
    pm::test::clearFileDialogs();
    // The answers are used in the order given: the first dialog ends with OK and a file name, the
    // second with Cancel.
    pm::test::answerFileDialog(DID_OK, tree.dosPath("out.txt"));
    pm::test::answerFileDialog(DID_CANCEL);
    FILEDLG fd;
    fd.fl = FDS_SAVEAS_DIALOG | FDS_CENTER;
    fd.pszTitle = "Save all to file";
    std::strcpy(fd.szFullFile, "C:\\PROPOSED.TXT");
    // The returned handle is nonzero for both dialogs, cancelled or not. Which button ended the
    // dialog is told by lReturn alone.
    EXPECT_NE(WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &fd), 0u);
    EXPECT_EQ(fd.lReturn, DID_OK);
    EXPECT_EQ(std::string(fd.szFullFile), tree.dosPath("out.txt"));
    EXPECT_NE(WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &fd), 0u);
    EXPECT_EQ(fd.lReturn, DID_CANCEL);
    auto calls = pm::test::fileDialogs();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].title, "Save all to file");
    // The proposed name is recorded before the answer overwrites szFullFile, so it still reads as
    // the caller set it.
    EXPECT_EQ(calls[0].proposed, "C:\\PROPOSED.TXT");
}

TEST(PmServices, AlarmsAreRecordedWithTheBeeps)
{
    os2::test::clearBeeps();
    pm::test::clearAlarms();
    WinAlarm(HWND_DESKTOP, WA_ERROR);
    DosBeep(200, 100);
    EXPECT_EQ(pm::test::alarms(), std::vector<ULONG>{WA_ERROR});
    // An alarm is listed with its kind and is also counted as a sound, so one alarm and one
    // DosBeep make two beeps. Both lists outlive a test and are cleared first.
    EXPECT_EQ(os2::test::beeps().size(), 2u);
}

// Runs on a thread without a message queue. The order matters: the clipboard is opened, emptied,
// filled and then closed, and the old contents must be gone before the new are set.
void copyFromWorker(void*)
{
    HAB hab = WinInitialize(0);
    WinOpenClipbrd(hab);
    // Not freed here: by the rules of the Presentation Manager, data set with CFI_POINTER belongs
    // to the clipboard afterwards.
    auto* mem = static_cast<char*>(std::malloc(16));
    std::strcpy(mem, "ab\xE9\r\n");
    WinEmptyClipbrd(hab);
    WinSetClipbrdData(hab, reinterpret_cast<std::uintptr_t>(mem), CF_TEXT, CFI_POINTER);
    WinCloseClipbrd(hab);
    WinTerminate(hab);
}

TEST(PmServices, ClipboardTextFromAWorkerReachesTheDesktop)
{
    Watchdog dog;
    TID t = static_cast<TID>(_beginthread(copyFromWorker, nullptr, 16384, nullptr));
    EXPECT_EQ(DosWaitThread(&t, DCWW_WAIT), 0u);
    // The lone byte E9 is no valid UTF-8. Programs that ask for the bytes get it back unchanged,
    // while the desktop gets the character it stands for in Latin-1, encoded as C3 A9.
    EXPECT_EQ(pm::test::clipboardBytes(), "ab\xE9\r\n");
    // A byte that is not UTF-8 shows as its Latin-1 character.
    EXPECT_EQ(pm::test::desktopClipboardText(), "ab\xC3\xA9\r\n");
}

TEST(PmServices, PresentationParametersAreInheritedFromOwners)
{
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "t", 0, 0, 0, 300, 200, 0, HWND_TOP, 1,
                                 nullptr, nullptr);
    HWND list = WinCreateWindow(frame, WC_LISTBOX, "", WS_VISIBLE, 0, 0, 100, 100, frame, HWND_TOP,
                                9, nullptr, nullptr);
    ULONG bg = 0xFFFFCC, got = 0, found = 0;
    // The answer is the number of bytes found, so 0 means that neither the list nor its owner has
    // the colour.
    EXPECT_EQ(WinQueryPresParam(list, PP_BACKGROUNDCOLOR, 0, &found, 4, &got, 0), 0u);
    WinSetPresParam(frame, PP_BACKGROUNDCOLOR, 4, &bg);
    EXPECT_EQ(WinQueryPresParam(list, PP_BACKGROUNDCOLOR, 0, &found, 4, &got, 0), 4u);
    EXPECT_EQ(got, bg);
    // With QPF_NOINHERIT only the list's own parameters count. The colour found above must
    // therefore have come from the frame and was not copied to the list.
    EXPECT_EQ(WinQueryPresParam(list, PP_BACKGROUNDCOLOR, 0, &found, 4, &got, QPF_NOINHERIT), 0u);
    EXPECT_TRUE(WinRemovePresParam(frame, PP_BACKGROUNDCOLOR));
    EXPECT_EQ(WinQueryPresParam(list, PP_BACKGROUNDCOLOR, 0, &found, 4, &got, 0), 0u);
    WinDestroyWindow(frame);
}

// ---- the end of a program: close, quit from the workers, save, destroy --------------------------

struct Shutdown {
    // Set in WM_INITDLG before the worker is started, so the worker can read it without a lock.
    HWND dialog = 0;
    HWND object = 0;
    TID tid = 0;
    // Set by the worker once object holds its window. It must be reset before the dialog is
    // loaded, or the dialog would not wait for the new worker.
    std::atomic<bool> ready{false};
    std::vector<ULONG> seen;
    // Starts at -1 so that a send never made differs from one answered with 0 by a dead window and
    // from the 9 of the dialog.
    MRESULT lateAnswer = -1;
};
Shutdown gShutdown;

// Waits in its loop until the dialog's WM_CLOSE posts it a WM_QUIT, and then asks the dialog to
// quit in turn. The window and the queue are destroyed after the last send.
void shutdownWorker(void*)
{
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "test.worker", workerProc, 0, 4);
    gShutdown.object = WinCreateWindow(HWND_OBJECT, "test.worker", "", 0, 0, 0, 0, 0, HWND_OBJECT,
                                       HWND_BOTTOM, 0, nullptr, nullptr);
    gShutdown.ready = true;
    QMSG q;
    while (WinGetMsg(hab, &q, 0, 0, 0))
        WinDispatchMsg(hab, &q);
    // This is what ends the modal loop, because the dialog's WM_CLOSE does not dismiss it.
    WinPostMsg(gShutdown.dialog, WM_QUIT, 0, 0);
    // Sent after the quit: the dialog handles it while it waits for this thread to end.
    gShutdown.lateAnswer = WinSendMsg(gShutdown.dialog, WM_USER + 9, 0, 0);
    WinDestroyWindow(gShutdown.object);
    WinDestroyMsgQueue(hmq);
}

// Starts the worker on WM_INITDLG, tells it to quit on WM_CLOSE and waits for its end on
// WM_DESTROY. The messages of interest are recorded on the way, so that the test can check their
// order.
MRESULT shutdownDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        gShutdown.dialog = hwnd;
        gShutdown.tid = static_cast<TID>(_beginthread(shutdownWorker, nullptr, 16384, nullptr));
        // Waits until object is valid, because WM_CLOSE posts to it. Nothing is handled meanwhile,
        // which does no harm: the worker sends nothing before it sets ready.
        while (!gShutdown.ready)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return FALSE;
    case WM_SYSCOMMAND:
    case WM_CLOSE:
    case WM_SAVEAPPLICATION:
        gShutdown.seen.push_back(msg);
        // Returns without the default handling, which would dismiss the dialog at once. It stays
        // open until the worker has left its own loop and posts WM_QUIT.
        if (msg == WM_CLOSE) {
            WinPostMsg(gShutdown.object, WM_QUIT, 0, 0);
            return 0;
        }
        break;
    // Answers the worker's late send, which can arrive while the dialog is already waiting in
    // WM_DESTROY.
    case WM_USER + 9: return 9;
    case WM_DESTROY:
        gShutdown.seen.push_back(msg);
        // The worker may still be inside its send to this window. The wait has to handle that
        // send, or each thread would wait for the other.
        EXPECT_EQ(DosWaitThread(&gShutdown.tid, DCWW_WAIT), 0u);
        break;
    default: break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

TEST(PmDialogs, ClosingEndsTheWorkerAndTheModalLoopWithoutDeadlock)
{
    Watchdog dog;
    WinRegisterDialogs(kDialogs, std::size(kDialogs));
    gShutdown.seen.clear();
    gShutdown.ready = false;
    // Scheduled beforehand because WinDlgBox does not return until the dialog is gone. The handle
    // is read when the timer fires, by which time WM_INITDLG has set it.
    QTimer::singleShot(50, [] { pm::detail::widgetOf(gShutdown.dialog)->close(); });
    // The loop is ended by WM_QUIT and not by a button, so there is no button id to return and the
    // result is 0.
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, shutdownDlgProc, 0, 500, nullptr), 0u);
    EXPECT_EQ(gShutdown.seen, (std::vector<ULONG>{WM_SYSCOMMAND, WM_CLOSE, WM_SAVEAPPLICATION,
                                                   WM_DESTROY}));
    EXPECT_EQ(gShutdown.lateAnswer, 9);
}

// ---- controls' notifications ---------------------------------------------------------------------

struct Note {
    ULONG msg;
    // The two halves of mp1. In WM_CONTROL they are the control's id and its notification code;
    // for WM_COMMAND and WM_INITMENU the tests use the id alone.
    USHORT id, code;
};
std::vector<Note> gOwnerNotes;

// Records the four kinds of message a control or menu sends its owner, then still passes them to
// the default handling.
MRESULT notesProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_CONTROL || msg == WM_COMMAND || msg == WM_INITMENU || msg == WM_PRESPARAMCHANGED)
        gOwnerNotes.push_back({msg, USHORT1FROMMP(mp1), USHORT2FROMMP(mp1)});
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST(PmControls, ButtonsFieldsAndCombosTellTheirOwner)
{
    WinRegisterClass(gHab, "test.notes", notesProc, 0, 4);
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "t", 0, 0, 0, 300, 200, 0, HWND_TOP, 1,
                                 nullptr, nullptr);
    HWND owner = WinCreateWindow(HWND_OBJECT, "test.notes", "", 0, 0, 0, 0, 0, 0, HWND_BOTTOM, 0,
                                 nullptr, nullptr);
    auto make = [&](PCSZ cls, ULONG style, USHORT id, LONG y) {
        return WinCreateWindow(frame, cls, "x", style | WS_VISIBLE, 5, y, 120, 20, owner, HWND_TOP,
                               id, nullptr, nullptr);
    };
    HWND push = make(WC_BUTTON, BS_PUSHBUTTON, 10, 5);
    HWND check = make(WC_BUTTON, BS_AUTOCHECKBOX, 11, 30);
    // WS_GROUP opens the group to which the next radio button belongs as well. Clicking 13
    // therefore has to clear 12.
    HWND radio1 = make(WC_BUTTON, BS_AUTORADIOBUTTON | WS_GROUP, 12, 55);
    HWND radio2 = make(WC_BUTTON, BS_AUTORADIOBUTTON, 13, 80);
    HWND entry = make(WC_ENTRYFIELD, 0, 14, 105);
    HWND combo = make(WC_COMBOBOX, CBS_DROPDOWN, 15, 130);
    // Drops whatever creating the controls may have reported, so that the list holds just the six
    // actions below.
    gOwnerNotes.clear();
    WinSendMsg(check, BM_CLICK, 0, 0);
    EXPECT_EQ(WinSendMsg(check, BM_QUERYCHECK, 0, 0), 1);
    WinSendMsg(radio1, BM_CLICK, 0, 0);
    WinSendMsg(radio2, BM_CLICK, 0, 0);
    EXPECT_EQ(WinSendMsg(radio1, BM_QUERYCHECK, 0, 0), 0);
    EXPECT_EQ(WinSendMsg(radio2, BM_QUERYCHECK, 0, 0), 1);
    WinSetWindowText(entry, "abc");
    WinSetWindowText(combo, "def");
    WinSendMsg(push, BM_CLICK, 0, 0);
    // The push button's WM_COMMAND has to come through the queue, so events are pumped until six
    // notes are there or 2000 ms have passed.
    pm::test::pumpUntil([] { return gOwnerNotes.size() >= 6; }, 2000);
    std::vector<std::pair<USHORT, USHORT>> got;
    // A command has no notification code, so 0xFFFF takes its place and keeps the push button's
    // entry distinct from the others.
    for (const Note& n : gOwnerNotes)
        got.emplace_back(n.id, n.msg == WM_COMMAND ? 0xFFFF : n.code);
    std::vector<std::pair<USHORT, USHORT>> expected = {
        {11, BN_CLICKED}, {12, BN_CLICKED}, {13, BN_CLICKED}, {14, EN_CHANGE}, {15, CBN_EFCHANGE},
        {10, 0xFFFF}};
    EXPECT_EQ(got, expected);
    WinDestroyWindow(frame);
    WinDestroyWindow(owner);
}

TEST(PmControls, AGroupBoxCreatedAfterAButtonDoesNotSwallowItsClicks)
{
    WinRegisterClass(gHab, "test.notes", notesProc, 0, 4);
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "t", 0, 0, 0, 300, 200, 0, HWND_TOP, 1,
                                 nullptr, nullptr);
    HWND owner = WinCreateWindow(HWND_OBJECT, "test.notes", "", 0, 0, 0, 0, 0, 0, HWND_BOTTOM, 0,
                                 nullptr, nullptr);
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 300, 200, SWP_SIZE | SWP_MOVE | SWP_SHOW);
    // The button covers 20 to 100 across and 20 to 50 up. The group box made next covers 5 to 205
    // by 5 to 105 and is placed on top, so it encloses the button completely.
    HWND push = WinCreateWindow(frame, WC_BUTTON, "Go", BS_PUSHBUTTON | WS_VISIBLE, 20, 20, 80, 30,
                                owner, HWND_TOP, 21, nullptr, nullptr);
    WinCreateWindow(frame, WC_STATIC, "", SS_GROUPBOX | WS_VISIBLE, 5, 5, 200, 100, owner, HWND_TOP,
                    22, nullptr, nullptr);
    WinShowWindow(frame, TRUE);
    QWidget* button = pm::detail::widgetOf(push);
    QWidget* top = button->window();
    // The click below goes to the native window, which has to be on screen before it can take
    // pointer events.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
    gOwnerNotes.clear();
    // Through the window, as the pointer arrives, so the widget under it is looked up.
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      button->mapTo(top, button->rect().center()));
    pm::test::pumpUntil([] { return !gOwnerNotes.empty(); }, 2000);
    ASSERT_EQ(gOwnerNotes.size(), 1u);
    EXPECT_EQ(gOwnerNotes[0].msg, WM_COMMAND);
    EXPECT_EQ(gOwnerNotes[0].id, 21);
    WinDestroyWindow(frame);
    WinDestroyWindow(owner);
}

TEST(PmControls, AColourDroppedSetsTheBackgroundAndWithCtrlTheForeground)
{
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "t", 0, 0, 0, 300, 200, 0, HWND_TOP, 1,
                                 nullptr, nullptr);
    HWND list = WinCreateWindow(frame, WC_LISTBOX, "", WS_VISIBLE, 0, 0, 100, 100, frame, HWND_TOP,
                                9, nullptr, nullptr);
    WinShowWindow(frame, TRUE);
    QWidget* w = pm::detail::widgetOf(list);
    for (bool ctrl : {false, true}) {
        QMimeData mime;
        // The two drops differ in the blue part alone: 0x123456 without Ctrl and 0x123499 with it.
        // Each colour read back below thus shows which drop set it.
        mime.setColorData(QColor(0x12, 0x34, ctrl ? 0x99 : 0x56));
        Qt::KeyboardModifiers mods = ctrl ? Qt::ControlModifier : Qt::NoModifier;
        // As a drag arrives: entering makes the list the drop target, then the drop.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, mods);
        QApplication::sendEvent(w, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, mods);
        QApplication::sendEvent(w, &drop);
    }
    ULONG got = 0, found = 0;
    // QPF_NOINHERIT makes sure that the colours were set on the list itself and not on the frame
    // around it.
    EXPECT_EQ(WinQueryPresParam(list, PP_BACKGROUNDCOLOR, 0, &found, 4, &got, QPF_NOINHERIT), 4u);
    EXPECT_EQ(got, 0x123456u);
    EXPECT_EQ(WinQueryPresParam(list, PP_FOREGROUNDCOLOR, 0, &found, 4, &got, QPF_NOINHERIT), 4u);
    EXPECT_EQ(got, 0x123499u);
    WinDestroyWindow(frame);
}

TEST(PmMenus, OpeningAPopupMenuSendsInitMenuWithItsId)
{
    WinRegisterMenus(kMenus, std::size(kMenus));
    WinRegisterClass(gHab, "test.notes", notesProc, 0, 4);
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "t", 0, 0, 0, 300, 200, 0, HWND_TOP, 1,
                                 nullptr, nullptr);
    HWND owner = WinCreateWindow(frame, "test.notes", "", WS_VISIBLE, 0, 0, 100, 100, frame,
                                 HWND_TOP, 2, nullptr, nullptr);
    HWND popup = WinLoadMenu(owner, 0, 1021);
    // Gives the loaded menu an id other than its template's 1021, so the message is shown to carry
    // the window's present id.
    WinSetWindowUShort(popup, QWS_ID, 1022);
    gOwnerNotes.clear();
    WinPopupMenu(owner, owner, popup, 10, 10, 211, PU_POSITIONONITEM | PU_HCONSTRAIN | PU_VCONSTRAIN);
    // Checked without pumping: the owner must have been told by the time WinPopupMenu returns, so
    // that it can still adjust the items.
    ASSERT_FALSE(gOwnerNotes.empty());
    EXPECT_EQ(gOwnerNotes[0].msg, WM_INITMENU);
    EXPECT_EQ(gOwnerNotes[0].id, 1022);
    pm::detail::widgetOf(popup)->hide();
    WinDestroyWindow(frame);
}

// The status line cut a long text at its edge, with no way to read the rest.
TEST(PmControls, AStaticTextTooLongForItsFieldShowsItWholeAsTooltip)
{
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "t", 0, 0, 0, 300, 200, 0, HWND_TOP, 1,
                                 nullptr, nullptr);
    HWND field = WinCreateWindow(frame, WC_STATIC, "", SS_TEXT | DT_LEFT | DT_VCENTER | WS_VISIBLE, 0,
                                 0, 120, 20, frame, HWND_BOTTOM, 239, nullptr, nullptr);
    WinShowWindow(frame, TRUE);
    QWidget* w = pm::detail::widgetOf(field);
    ASSERT_NE(w, nullptr);
    WinSetWindowText(field, "short");
    EXPECT_TRUE(w->toolTip().isEmpty());
    const std::string path = "Found 3, Searching C:\\home\\someone\\projects\\very\\deep\\directory\\tree\\";
    WinSetWindowText(field, path.c_str());
    EXPECT_EQ(w->toolTip().toStdString(), path);
    // With SWP_SIZE alone the zeros for the position are ignored. The text stays the same, so the
    // tooltip has to be decided anew on a change of size as well.
    WinSetWindowPos(field, 0, 0, 0, 2000, 20, SWP_SIZE);
    EXPECT_TRUE(w->toolTip().isEmpty()) << "wide enough again";
    WinDestroyWindow(frame);
}

// The item's offset was applied twice: the menu opened about 90 pixels too high.
TEST(PmMenus, APopupMenuOpensWithTheItemUnderThePoint)
{
    // Two items and a separator come before 321, so an offset applied wrongly moves the menu
    // visibly away from the point.
    static const MenuItem items[] = {{211, "~View..."}, {212, "~Edit..."}, {0, nullptr, MIS_SEPARATOR},
                                     {321, "~Search Options..."}, {322, "~List Options..."},
                                     {216, "~Copy selected"}};
    static const MenuTemplate popups[] = {{1030, items, std::size(items)}};
    WinRegisterMenus(popups, std::size(popups));
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "t", 0, 100, 100, 400, 300, 0, HWND_TOP, 1,
                                 nullptr, nullptr);
    WinShowWindow(frame, TRUE);
    HWND popup = WinLoadMenu(frame, 0, 1030);
    ASSERT_TRUE(WinPopupMenu(frame, frame, popup, 200, 150, 321, PU_POSITIONONITEM));
    auto* menu = qobject_cast<QMenu*>(pm::detail::widgetOf(popup));
    ASSERT_NE(menu, nullptr);
    POINTL point{200, 150};
    WinMapWindowPoints(frame, HWND_DESKTOP, &point, 1);
    // PM counts y up from the bottom of the screen and Qt down from the top. On a screen 1080
    // pixels high, a PM y of 300 is 1080 - 1 - 300 = 779 in Qt.
    const int screenY = QGuiApplication::primaryScreen()->geometry().height() - 1 - point.y;
    QAction* item = nullptr;
    // The item is looked up by its text, in which the tilde of the template has become Qt's
    // ampersand.
    for (QAction* a : menu->actions())
        if (a->text().startsWith("&Search"))
            item = a;
    ASSERT_NE(item, nullptr);
    // actionGeometry is relative to the menu, so the menu's own position is added to compare it
    // with a point on the screen.
    const QRect at = menu->actionGeometry(item).translated(menu->geometry().topLeft());
    EXPECT_TRUE(at.contains(point.x, screenY)) << at.top() << ".." << at.bottom() << " at " << screenY;
    EXPECT_EQ(menu->activeAction(), item);
    menu->hide();
    WinDestroyWindow(frame);
}

TEST(PmServices, WindowPlacementAndColoursSurviveStoreAndRestore)
{
    testsupport::TempTree tree;
    auto make = [] {
        HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "t", 0, 100, 120, 300, 200, 0,
                                     HWND_TOP, 1, nullptr, nullptr);
        WinCreateWindow(frame, WC_LISTBOX, "", WS_VISIBLE, 0, 0, 100, 100, frame, HWND_TOP, 234,
                        nullptr, nullptr);
        return frame;
    };
    HWND a = make();
    // Moves and resizes the window away from what make() sets, so that b cannot match it without
    // the restore.
    WinSetWindowPos(a, 0, 50, 60, 320, 210, SWP_MOVE | SWP_SIZE);
    ULONG bg = 0x00FF00;
    WinSetPresParam(WinWindowFromID(a, 234), PP_BACKGROUNDCOLOR, 4, &bg);
    ASSERT_TRUE(WinStoreWindowPos("Vandrel", "WindowPosition", a));
    HWND b = make();
    // An unknown key must be reported as a failure, which lets a caller fall back to a placement
    // of its own.
    EXPECT_FALSE(WinRestoreWindowPos("Vandrel", "Other", b));
    ASSERT_TRUE(WinRestoreWindowPos("Vandrel", "WindowPosition", b));
    SWP pa, pb;
    WinQueryWindowPos(a, &pa);
    WinQueryWindowPos(b, &pb);
    EXPECT_EQ(pb.x, pa.x);
    EXPECT_EQ(pb.y, pa.y);
    EXPECT_EQ(pb.cx, 320);
    EXPECT_EQ(pb.cy, 210);
    ULONG got = 0, found = 0;
    // The colour was set on the list box inside the first frame, so the stored record covers the
    // children and not just the frame.
    EXPECT_EQ(WinQueryPresParam(WinWindowFromID(b, 234), PP_BACKGROUNDCOLOR, 0, &found, 4, &got,
                                QPF_NOINHERIT), 4u);
    EXPECT_EQ(got, bg);
    // A damaged value restores nothing.
    PrfWriteProfileData(HINI_USERPROFILE, "Vandrel", "WindowPosition", "PMWP", 4);
    EXPECT_FALSE(WinRestoreWindowPos("Vandrel", "WindowPosition", b));
    WinDestroyWindow(a);
    WinDestroyWindow(b);
}

const AccelEntry kKeys[] = {{AF_CHAR | AF_CONTROL, 's', 233}, {AF_VIRTUALKEY, VK_F3, 203}};
const AccelTemplate kAccels[] = {{1, kKeys, std::size(kKeys)}};

TEST(PmMenus, AcceleratorKeysPostCommandsToTheFrame)
{
    WinRegisterAccelTables(kAccels, std::size(kAccels));
    WinRegisterClass(gHab, "test.notes", notesProc, 0, 4);
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "t", WS_VISIBLE, 0, 0, 300, 200, 0,
                                 HWND_TOP, 1, nullptr, nullptr);
    WinSubclassWindow(frame, notesProc);
    HWND list = WinCreateWindow(frame, WC_LISTBOX, "", WS_VISIBLE | WS_TABSTOP, 0, 0, 100, 100,
                                frame, HWND_TOP, 9, nullptr, nullptr);
    // An unknown table id gives 0 and not some other table.
    EXPECT_EQ(WinLoadAccelTable(gHab, 0, 99), 0u);
    ASSERT_TRUE(WinSetAccelTable(gHab, WinLoadAccelTable(gHab, 0, 1), frame));
    QWidget* w = pm::detail::widgetOf(list);
    // The keys are typed into the list, so its window must be active and the list focused. The
    // accelerator table belongs to the frame and has to be applied from there.
    w->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w->window()));
    w->setFocus();
    gOwnerNotes.clear();
    QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_F3);
    pm::test::pumpUntil([] { return gOwnerNotes.size() >= 2; }, 2000);
    // keyClick sends a press and a release. Exactly two notes mean that a release does not raise
    // its command again.
    ASSERT_EQ(gOwnerNotes.size(), 2u);
    EXPECT_EQ(gOwnerNotes[0].msg, WM_COMMAND);
    EXPECT_EQ(gOwnerNotes[0].id, 233);
    EXPECT_EQ(gOwnerNotes[1].id, 203);
    WinDestroyWindow(frame);
}

struct MinMax {
    std::vector<ULONG> flags;
    // The frame's procedure before the subclassing, to which minMaxProc passes each message. It
    // has to be set before the first one arrives.
    PFNWP previous = nullptr;
};
MinMax gMinMax;

MRESULT minMaxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // For this message mp1 points to an SWP whose fl tells what is about to happen. The flags are
    // copied here, because the structure need not outlive the call.
    if (msg == WM_MINMAXFRAME)
        gMinMax.flags.push_back(static_cast<SWP*>(PVOIDFROMMP(mp1))->fl);
    return gMinMax.previous(hwnd, msg, mp1, mp2);
}

TEST(PmWindows, MinimisingAndRestoringAFrameTellsItsProcedure)
{
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "t", WS_VISIBLE, 0, 0, 300, 200, 0,
                                 HWND_TOP, 1, nullptr, nullptr);
    gMinMax.previous = WinSubclassWindow(frame, minMaxProc);
    gMinMax.flags.clear();
    WinSetWindowPos(frame, 0, 0, 0, 0, 0, SWP_MINIMIZE);
    // The restore is asked for only after the minimising has been reported, so the two changes
    // arrive as separate messages and in a known order.
    pm::test::pumpUntil([] { return !gMinMax.flags.empty(); }, 2000);
    WinSetWindowPos(frame, 0, 0, 0, 0, 0, SWP_RESTORE);
    pm::test::pumpUntil([] { return gMinMax.flags.size() >= 2; }, 2000);
    EXPECT_EQ(gMinMax.flags, (std::vector<ULONG>{SWP_MINIMIZE, SWP_RESTORE}));
    WinDestroyWindow(frame);
}

}  // namespace

// A search text from the command line or a profile may be Latin-1: an entry field and a combo box
// that show it give back the same bytes, not the UTF-8 of the characters they show.
// A drawn line shows what would act on the text around it as a visible symbol: control
// characters (tab too) as their pictures, and the bidirectional controls, which would reverse
// what follows them, as U+FFFD; their neighbours, formatting characters that reorder nothing, and
// bytes that are not UTF-8 stay as they were shown.
TEST(PmTexts, DrawnLinesShowControlsAndBidirectionalControlsAsSymbols)
{
    const QChar r(0xFFFD);
    // Each row gives the raw bytes and the characters to be shown. The row with the zero byte
    // passes a length of 3, because a plain literal would end at that byte.
    const struct {
        const char* name;
        std::string bytes;
        QString shown;
    } rows[] = {
        {"tab", "a\tb", QString("a") + QChar(0x2409) + "b"},
        {"C0 and DEL", std::string("\0\x1b\x7f", 3), QString(QChar(0x2400)) + QChar(0x241B) + QChar(0x2421)},
        {"override reversing a name", "abc\xE2\x80\xAEtxt.exe", QString("abc") + r + "txt.exe"},
        {"every embedding, override and isolate",
         "\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD\xE2\x80\xAE\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9",
         QString(9, r)},
        {"neighbours stay", "\xE2\x80\x8F\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA",
         QString(QChar(0x200F)) + QChar(0x2029) + QChar(0x202F) + QChar(0x2065) + QChar(0x206A)},
        {"a cut sequence stays bytes", "\xE2\x80", QString(QChar(0xE2)) + QChar(0x80)},
    };
    for (const auto& row : rows)
        EXPECT_EQ(pm::detail::lineFromBytes(row.bytes), row.shown) << row.name;

    // WinDrawText draws those symbols: a line with an override is as wide as one with U+FFFD there.
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "t", 0, 0, 0, 300, 200, 0, HWND_TOP, 1, nullptr, nullptr);
    HPS hps = WinGetPS(frame);
    ASSERT_TRUE(hps);
    // DT_QUERYEXTENT draws nothing and shrinks the rectangle to the text, so the difference of its
    // edges is the width.
    auto width = [&](const char* text) {
        RECTL rect{0, 0, 1000, 100};
        WinDrawText(hps, -1, text, &rect, 0, 0, DT_QUERYEXTENT);
        return rect.xRight - rect.xLeft;
    };
    EXPECT_EQ(width("abc\xE2\x80\xAEtxt.exe"), width("abc\xEF\xBF\xBDtxt.exe"));
    // The literal is split before "b" because b is a hexadecimal digit and would otherwise be read
    // as part of the escape \x89.
    EXPECT_EQ(width("a\tb"), width("a\xE2\x90\x89" "b"));
    // A font without the tab's picture shows an arrow for it, never the box of a missing glyph.
    FONTMETRICS m{};
    ASSERT_TRUE(GpiQueryFontMetrics(hps, sizeof m, &m));
    const QFontMetrics drawn{QFont(QString::fromUtf8(m.szFacename))};
    // The arrow U+2192 can be expected only if this font has it and lacks the picture U+2409. With
    // other fonts the check is skipped, so the test does not depend on those installed.
    if (!drawn.inFontUcs4(0x2409) && drawn.inFontUcs4(0x2192)) {
        EXPECT_EQ(width("a\tb"), width("a\xE2\x86\x92" "b"));
    }
    // The presentation space belongs to the frame, so it is released before the frame is
    // destroyed.
    WinReleasePS(hps);
    WinDestroyWindow(frame);
}

TEST(PmControls, FieldsGiveBackTheBytesTheyWereGiven)
{
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "t", 0, 0, 0, 300, 200, 0, HWND_TOP, 1,
                                 nullptr, nullptr);
    HWND entry = WinCreateWindow(frame, WC_ENTRYFIELD, "", WS_VISIBLE, 0, 0, 100, 20, frame, HWND_TOP, 2,
                                 nullptr, nullptr);
    HWND combo = WinCreateWindow(frame, WC_COMBOBOX, "", WS_VISIBLE, 0, 30, 100, 80, frame, HWND_TOP, 3,
                                 nullptr, nullptr);
    // One text in Latin-1, the same word in UTF-8 and a mixture with bytes valid in neither place.
    // The first two show the same characters, so a field that kept characters alone would give
    // back equal bytes for both and fail on one.
    for (const char* bytes : {"caf\xE9", "caf\xC3\xA9", "\xFF\xFE mixed \xC3\xA9 \x80"}) {
        for (HWND w : {entry, combo}) {
            WinSetWindowText(w, bytes);
            char back[64] = "";
            WinQueryWindowText(w, sizeof back, back);
            EXPECT_EQ(std::string(back), bytes);
        }
    }
    WinDestroyWindow(frame);
}
