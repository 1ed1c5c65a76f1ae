// The profile's place on the first run (dialog 110), the program's icons and the start-up's end.
#include "shellfixture.h"

#include "iconart.h"
#include "os2prf.h"
#include "profiledlg.h"
#include "sharedrecords.h"
#include "shellstate.h"
#include "startup.h"
#include "workers.h"
#include "profilesettings.h"
#include "vdl2dlg.h"
#include "window.h"

#include <QWidget>

#include "dos.h"
#include "runprogram.h"

#include "application.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>

namespace {

using Startup = ShellTest;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// vdl2 under an address-space limit (RLIMIT_AS, in the child alone) starts, searches and shows
// everything it found: threads' heap arenas (64 MiB of addresses each) had taken the room of its
// workers (384 MiB: a window whose search never started) and of the window system's painting
// threads (512 MiB: a hang in the middle of the search).
TEST_F(Startup, UnderAnAddressSpaceLimitTheSearchRunsToTheEnd)
{
    if (kSanitized)
        GTEST_SKIP() << "the sanitizers' shadow memory does not fit an address-space limit";
    makeFiles(300);
    tree.setHome("home");
    // Each run ends well within its 15 s, and all three within the fixture's watchdog, which would
    // leave a hung child behind.
    for (const int mib : {512, 384, 256}) {
        SCOPED_TRACE(std::to_string(mib) + " MiB");
        const ProgramResult r =
            runProgram("prlimit", {"--as=" + std::to_string(std::uint64_t(mib) << 20), VDL2_PROBE_PATH, "/S", "/I-",
                                   spec("src") + "\\*.txt", "needle"},
                       tree.root(), {"QT_QPA_PLATFORM=offscreen"}, std::chrono::seconds(15));
        ASSERT_FALSE(r.timedOut) << r.err;
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(" matches 300 files 300 names 300"), std::string::npos) << r.out;
    }
}

struct TypedCase {
    const char* typed;
    const char* profile;
};

// Each case starts from the same suggested path and overwrites the entry stored by the case
// before, so the order of cases does not matter.
TEST_F(Startup, ProfileDirectoryDialogMakesTheProfilePath)
{
    // A backslash is put before the file name unless the text already ends in a separator:
    // "D:/TOOLS/" gets none, "D:" becomes the root directory. The text is taken as a directory
    // even when it looks like a file, hence "FILE.INI\VDL2.INI".
    const TypedCase cases[] = {
        {"D:\\TOOLS", "D:\\TOOLS\\VDL2.INI"},   {"D:/TOOLS/", "D:/TOOLS/VDL2.INI"},
        {"D:", "D:\\VDL2.INI"},                 {"TOOLS", "TOOLS\\VDL2.INI"},
        {"C:\\A\\FILE.INI", "C:\\A\\FILE.INI\\VDL2.INI"},
    };
    for (const TypedCase& c : cases) {
        // ProfilePath is both input and output of the dialog: it fills the field first and holds
        // the finished path after OK.
        std::strcpy(ProfilePath, "C:\\OS2");
        HWND d = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, wpIniPathDlg, 0, DLG_INIPATH,
                            const_cast<char*>("Vandrel"));
        ASSERT_NE(d, 0u);
        char shown[256];
        WinQueryDlgItemText(d, IDC_INIPATH, sizeof shown, shown);
        EXPECT_STREQ(shown, "C:\\OS2");
        WinSetDlgItemText(d, IDC_INIPATH, c.typed);
        // The dialog is answered before its modal loop starts, so WinProcessDlg has a result to
        // return and does not wait for a user.
        WinSendMsg(d, WM_COMMAND, MPFROMSHORT(DID_OK), 0);
        EXPECT_EQ(WinProcessDlg(d), 1u) << c.typed;
        WinDestroyWindow(d);
        EXPECT_STREQ(ProfilePath, c.profile);
        char stored[256];
        PrfQueryProfileString(HINI_USERPROFILE, "Vandrel", "IniPath", "", stored, sizeof stored);
        EXPECT_STREQ(stored, c.profile);
    }
}

TEST_F(Startup, AnEmptyFieldDisablesOkAndCancelWritesNothing)
{
    HWND d = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, wpIniPathDlg, 0, DLG_INIPATH,
                        const_cast<char*>("Vandrel"));
    ASSERT_NE(pm::detail::widgetOf(d), nullptr);
    EXPECT_FALSE(pm::detail::widgetOf(d)->windowIcon().isNull()) << "the program's icon";
    WinSetDlgItemText(d, IDC_INIPATH, "");
    EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(d, DID_OK)));
    WinSetDlgItemText(d, IDC_INIPATH, "X");
    EXPECT_TRUE(WinIsWindowEnabled(WinWindowFromID(d, DID_OK)));
    WinSendMsg(d, WM_COMMAND, MPFROMSHORT(DID_CANCEL), 0);
    EXPECT_EQ(WinProcessDlg(d), 0u);
    WinDestroyWindow(d);
    std::uint32_t size = 0;
    EXPECT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, "Vandrel", "IniPath", &size));
}

TEST_F(Startup, AStoredIniPathNeedsNoDialog)
{
    PrfWriteProfileString(HINI_USERPROFILE, "Vandrel", "IniPath", "C:\\SOMEWHERE\\VDL2.INI");
    // Emptied so that the path checked below can come only from the stored entry.
    ProfilePath[0] = '\0';
    EXPECT_TRUE(locateProfile(HWND_DESKTOP, "Vandrel"));
    EXPECT_STREQ(ProfilePath, "C:\\SOMEWHERE\\VDL2.INI");
}

TEST_F(Startup, TheFirstRunSuggestsTheSystemDirectoryAndCancelEndsIt)
{
    std::string expected;
    ASSERT_EQ(dos::dosPathFromHost(dos::configDirectory(), &expected), 0);
    // An empty IniPath counts as absent: the dialog is shown again.
    PrfWriteProfileString(HINI_USERPROFILE, "Vandrel", "IniPath", "");
    std::string suggested;
    // Answered from inside the dialog's own loop, as the user would: read the field, press Esc.
    QTimer::singleShot(0, [&suggested] {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QLineEdit* field : top->findChildren<QLineEdit*>())
                if (field->isVisible()) {
                    suggested = field->text().toStdString();
                    // Posted so that this callback returns before the key ends the dialog whose
                    // widgets it is walking through.
                    QCoreApplication::postEvent(
                        field, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
                }
    });
    EXPECT_FALSE(locateProfile(HWND_DESKTOP, "Vandrel"));
    EXPECT_EQ(suggested, expected);
    char stored[256];
    // The default is empty as well, so this check shows that no path was stored, whether the entry
    // is still there or not.
    PrfQueryProfileString(HINI_USERPROFILE, "Vandrel", "IniPath", "", stored, sizeof stored);
    EXPECT_STREQ(stored, "");
}

TEST_F(Startup, CancellingTheFirstRunDialogEndsWithCodeZeroAndNoWindow)
{
    QTimer::singleShot(0, [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QLineEdit* field : top->findChildren<QLineEdit*>())
                if (field->isVisible())
                    QCoreApplication::postEvent(
                        field, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
    // A writable array, because argv takes char pointers that are not const.
    char arg0[] = "vdl2";
    char* argv[] = {arg0, nullptr};
    EXPECT_EQ(vdl2Main(1, argv), 0);
    EXPECT_EQ(App.MainHwnd, nullptr);
}

// A system directory that someone else could have written is not used: the stored IniPath in it
// is not taken, the user is told why, and the first-run dialog asks again.
TEST_F(Startup, ASystemDirectoryOthersMayWriteIsNotUsedAndThatIsSaid)
{
    const std::string dir = dos::configDirectory();
    tree.file(os2::userProfilePath().substr(tree.root().size() + 1), "[Vandrel]\nIniPath=C:\\ELSEWHERE\\VDL2.INI\n");
    chmod(dir.c_str(), 0777);
    pm::test::clearMessageBoxes();
    pm::test::answerMessageBox(MBID_OK);
    QTimer::singleShot(0, [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QLineEdit* field : top->findChildren<QLineEdit*>())
                if (field->isVisible())
                    QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
    EXPECT_FALSE(locateProfile(HWND_DESKTOP, "Vandrel"));
    chmod(dir.c_str(), 0700);
    std::string shown;
    ASSERT_EQ(dos::dosPathFromHost(dir, &shown), 0);
    const auto boxes = pm::test::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The settings in " + shown
                                 + " are not used: it or its directory belongs to another user or may be written by others.");
}

// The private profile likewise: in a directory everyone may write it is not used, and the user is
// told so before the window opens.
TEST_F(Startup, AProfileOthersMayWriteIsNotUsedAndThatIsSaid)
{
    const std::string profile = tree.dosPath("shared/VDL2.INI");
    PrfWriteProfileString(HINI_USERPROFILE, "Vandrel", "IniPath", profile.c_str());
    tree.file("shared/VDL2.INI", "[Vandrel]\nEditor=/home/other/run-me\n");
    chmod(tree.path("shared").c_str(), 0777);
    pm::test::clearMessageBoxes();
    pm::test::answerMessageBox(MBID_OK);
    EXPECT_TRUE(locateProfile(HWND_DESKTOP, "Vandrel"));
    const auto boxes = pm::test::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The settings in " + profile
                                 + " are not used: it or its directory belongs to another user or may be written by others.");
    resetSharedRecords();
    loadSettings(nullptr, "Vandrel");
    EXPECT_STREQ(Settings.Editor, "E.EXE");
    chmod(tree.path("shared").c_str(), 0755);
}

// Runs vdl2 with a command-line search for "needle" in src\*.txt and, once that search is done,
// ends it with `end`; the LastPath and LastSearch the profile holds afterwards.
std::pair<std::string, std::string> runSearchAndEnd(testsupport::TempTree& tree, const std::function<void(HWND)>& end)
{
    const std::string profile = tree.dosPath("conf\\VDL2.INI");
    // With the path already stored, start-up goes straight to the main window and no dialog has to
    // be answered.
    PrfWriteProfileString(HINI_USERPROFILE, "Vandrel", "IniPath", profile.c_str());
    tree.file("src/a.txt", "needle\n");
    std::function<void()> poll;
    // Looks again every 10 ms until the search is done. The function refers to itself and to end
    // by reference, so both must outlive the timers; they do, because vdl2Main blocks in this
    // scope and no new timer is set after end is called.
    poll = [&poll, &end] {
        const HWND main = hwndOf(App.MainHwnd);
        // Being idle is not enough, since that can also be true before the search starts. The one
        // file holds "needle" once, so a count of 1 shows that the search has run.
        if (main && Shell.requestReady && requestIdle() && App.MatchCount == 1)
            end(main);
        else
            QTimer::singleShot(10, poll);
    };
    QTimer::singleShot(10, poll);
    std::string spec = tree.dosPath("src\\*.txt");
    char arg0[] = "vdl2";
    char arg2[] = "needle";
    char* argv[] = {arg0, spec.data(), arg2, nullptr};
    // Returns after end has closed the program, so everything below looks at what is left behind.
    EXPECT_EQ(vdl2Main(3, argv), 0);
    EXPECT_STREQ(ProfilePath, profile.c_str());
    EXPECT_EQ(RequestRun.ThreadId, 0u);
    HINI ini = PrfOpenProfile(0, ProfilePath);
    char path[128], text[128];
    PrfQueryProfileString(ini, "Vandrel", "LastPath", "", path, sizeof path);
    PrfQueryProfileString(ini, "Vandrel", "LastSearch", "", text, sizeof text);
    PrfCloseProfile(ini);
    return {path, text};
}

TEST_F(Startup, TheProgramRunsItsMainWindowAndStoresTheSettingsAtTheEnd)
{
    // The exit command is queued and handled after the polling callback has returned.
    const auto [path, text] = runSearchAndEnd(tree, [](HWND main) { WinPostMsg(main, WM_COMMAND, MPFROMSHORT(IDM_EXIT), 0); });
    EXPECT_EQ(path, tree.dosPath("src\\*.txt"));
    EXPECT_EQ(text, "needle");
}

// SIGTERM (a logout, a service manager) ends the program as a normal close does: settings stored.
TEST_F(Startup, SigtermEndsTheProgramAndStoresTheSettings)
{
    // The signal goes to this same process while its message loop runs; the window handle is not
    // needed.
    const auto [path, text] = runSearchAndEnd(tree, [](HWND) { ::kill(::getpid(), SIGTERM); });
    EXPECT_EQ(path, tree.dosPath("src\\*.txt"));
    EXPECT_EQ(text, "needle");
}

// A store that fails while SIGTERM ends the program puts up no box that nobody could answer: the
// cause goes to standard error, and the program ends.
TEST_F(Startup, AFailedStoreAtSigtermHoldsNothingUp)
{
    const std::string host = tree.file("conf/VDL2.INI", "[Vandrel]\n");
    chmod(host.c_str(), 0444);
    pm::test::clearMessageBoxes();
    pm::test::answerMessageBox(MBID_OK);   // so that a box, were one shown, would not hang the test
    ::testing::internal::CaptureStderr();
    runSearchAndEnd(tree, [](HWND) { ::kill(::getpid(), SIGTERM); });
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("The settings could not be written to the profile " + tree.dosPath("conf\\VDL2.INI")
                        + ": it is read-only."),
              std::string::npos)
        << said;
    EXPECT_TRUE(pm::test::messageBoxes().empty());
    std::ifstream in(host, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "[Vandrel]\n");
}

// One SIGTERM ends the program whatever modal window is open over the main window, and the
// settings are stored once: the request outlives the inner loops until the main window's has seen it.
struct OpenWindowCase {
    const char* name;
    std::function<void(HWND)> open;   // returns when the window is closed
};

void PrintTo(const OpenWindowCase& c, std::ostream* os)
{
    *os << c.name;
}

class SigtermWithAWindowOpen : public ShellTest, public ::testing::WithParamInterface<OpenWindowCase> {};

TEST_P(SigtermWithAWindowOpen, EndsTheProgramAndStoresTheSettingsOnce)
{
    Watchdog dog(60);
    std::function<void()> signalWhenShown;
    signalWhenShown = [&signalWhenShown] {
        int shown = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            shown += w->isVisible() ? 1 : 0;
        if (shown >= 2)
            ::kill(::getpid(), SIGTERM);
        else
            QTimer::singleShot(10, signalWhenShown);
    };
    const auto [path, text] = runSearchAndEnd(tree, [&](HWND main) {
        pm::detail::watchMessage(main, WM_SAVEAPPLICATION);
        QTimer::singleShot(10, signalWhenShown);
        GetParam().open(main);
    });
    EXPECT_EQ(path, tree.dosPath("src\\*.txt"));
    EXPECT_EQ(text, "needle");
    EXPECT_EQ(pm::detail::watchedCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, SigtermWithAWindowOpen,
    ::testing::Values(
        OpenWindowCase{"ProductInformation",
                       [](HWND main) { WinSendMsg(main, WM_COMMAND, MPFROMSHORT(IDM_PRODUCTINFO), 0); }},
        OpenWindowCase{"MessageBox",
                       [](HWND main) {
                           EXPECT_NE(WinMessageBox(HWND_DESKTOP, main, "Overwrite?", nullptr, 0, MB_YESNO), MBID_YES);
                       }},
        OpenWindowCase{"Notebook", [](HWND main) { WinSendMsg(main, WM_COMMAND, MPFROMSHORT(IDM_SEARCHOPTIONS), 0); }}),
    [](const ::testing::TestParamInfo<OpenWindowCase>& info) { return std::string(info.param.name); });

// The usage box of /? runs before the main window's loop: the request it saw still ends the main
// window, which stores the settings.
TEST_F(Startup, SigtermAtTheUsageBoxEndsTheProgram)
{
    Watchdog dog(60);
    const std::string profile = tree.dosPath("conf\\VDL2.INI");
    PrfWriteProfileString(HINI_USERPROFILE, "Vandrel", "IniPath", profile.c_str());
    std::function<void()> signalWhenShown;
    signalWhenShown = [&signalWhenShown] {
        if (QApplication::activeModalWidget() || !QApplication::topLevelWidgets().isEmpty())
            ::kill(::getpid(), SIGTERM);
        else
            QTimer::singleShot(10, signalWhenShown);
    };
    QTimer::singleShot(10, signalWhenShown);
    char arg0[] = "vdl2";
    char arg1[] = "/?";
    char arg2[] = "needle";
    char* argv[] = {arg0, arg1, arg2, nullptr};
    EXPECT_EQ(vdl2Main(3, argv), 0);
    HINI ini = PrfOpenProfile(0, ProfilePath);
    char text[128];
    PrfQueryProfileString(ini, "Vandrel", "LastSearch", "", text, sizeof text);
    PrfCloseProfile(ini);
    EXPECT_STREQ(text, "needle");
}

TEST(Icons, EveryIconIsDrawnAndLoads)
{
    for (ULONG id : {ICON_PROGRAM, ICON_SEARCH, ICON_DRIVES, ICON_DIRECTORY, ICON_CLOSE, ICON_STOP}) {
        HPOINTER p = WinLoadPointer(HWND_DESKTOP, 0, id);
        EXPECT_NE(p, 0u) << id;
        WinDestroyPointer(p);
    }
    const auto xpm = drawIconXpm(
        "<svg viewBox=\"0 0 32 32\"><rect x=\"0\" y=\"0\" width=\"16\" height=\"32\" "
        "fill=\"#ff0000\"/></svg>",
        32);
    // An XPM holds a header, one line per colour and one per pixel row: 1 + 2 + 32 lines here.
    ASSERT_GE(xpm.size(), 3u + 32u);
    // Width, height, number of colours and characters per pixel.
    EXPECT_EQ(xpm[0], "32 32 2 2");
    const std::string& row = xpm.back();
    // 32 pixels of two characters each, so offset 0 is the leftmost pixel and offset 62 the
    // rightmost.
    ASSERT_EQ(row.size(), 64u);
    EXPECT_NE(row.substr(0, 2), "  ");   // the left half is red
    EXPECT_EQ(row.substr(62, 2), "  ");  // the right half is transparent
}

}  // namespace
