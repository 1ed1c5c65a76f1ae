/*
 * Runs one main dialog of the program under test by sending it window messages. An environment
 * registered before main starts prepares the message queue and resources once. SetUp then resets
 * process-wide state and points ProfilePath into the test's own tree, so it has to run before
 * open, which loads the dialog and pumps until both ready flags in Shell are set. The other
 * helpers act on the handle in dlg; close zeroes it, which tells TearDown that nothing is left to
 * end.
 */
#include "shellfixture.h"

#include "mainwindow.h"
#include "profilesettings.h"
#include "sharedrecords.h"
#include "shellstate.h"
#include "startup.h"
#include "vdl2dlg.h"
#include "workers.h"

#include "os2sound.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        HAB hab = WinInitialize(0);
        WinCreateMsgQueue(hab, 0);
        registerResources();
        os2::setBeepHandler(nullptr);
    }
};
const auto* gEnv = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace

Watchdog::Watchdog(int seconds)
    : thread_([this, seconds] {
          // Sleeps in 100 ms steps, 600 of them for 60 seconds, so that the destructor's join
          // waits about one step and not the whole limit.
          for (int i = 0; i < seconds * 10 && !done_; ++i)
              std::this_thread::sleep_for(std::chrono::milliseconds(100));
          if (!done_) {
              std::fprintf(stderr, "watchdog: test hung\n");
              // _Exit runs no destructors or exit handlers, which could themselves block on the
              // hung test.
              std::_Exit(3);
          }
      })
{
}

Watchdog::~Watchdog()
{
    done_ = true;
    thread_.join();
}

void ShellTest::SetUp()
{
    resetSharedRecords();
    resetShellState();
    const std::string profile = tree.dosPath("VDL2.INI");
    std::snprintf(ProfilePath, sizeof ProfilePath, "%s", profile.c_str());
    SaveSettingsAtStart = 0;
    SaveSettingsInProfile = 0;
    pm::test::clearMessageBoxes();
    pm::test::clearFileDialogs();
    os2::test::clearBeeps();
}

void ShellTest::TearDown()
{
    if (dlg)
        close();
}

void ShellTest::open(std::vector<std::string> args)
{
    // argv points into these strings, so argStore must stay unchanged while the dialog may read
    // its arguments.
    argStore = std::move(args);
    argv.clear();
    for (auto& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    static MainCreateData data;
    data.argc = static_cast<int>(argStore.size());
    data.argv = argv.data();
    dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, wpMainDlg, 0, DLG_MAIN, &data);
    ASSERT_NE(dlg, 0u);
    ASSERT_TRUE(pm::test::pumpUntil([] { return Shell.requestReady && Shell.loaderReady; }));
}

void ShellTest::close()
{
    // Posted, not sent: the message waits in the queue until the modal loop of WinProcessDlg takes
    // it.
    WinPostMsg(dlg, WM_CLOSE, 0, 0);
    WinProcessDlg(dlg);
    WinDestroyWindow(dlg);
    dlg = 0;
}

void ShellTest::command(unsigned short id)
{
    WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE));
}

bool ShellTest::waitIdle(int timeoutMs)
{
    return pm::test::pumpUntil([] { return requestIdle(); }, timeoutMs);
}

void ShellTest::setText(unsigned short id, const std::string& t)
{
    WinSetDlgItemText(dlg, id, t.c_str());
}

std::string ShellTest::text(unsigned short id)
{
    char buffer[1024];
    WinQueryDlgItemText(dlg, id, sizeof buffer, buffer);
    return buffer;
}

std::string ShellTest::title()
{
    char buffer[256];
    WinQueryWindowText(dlg, sizeof buffer, buffer);
    return buffer;
}

int ShellTest::listCount()
{
    return LONGFROMMR(WinSendDlgItemMsg(dlg, IDC_LIST, LM_QUERYITEMCOUNT, 0, 0));
}

void ShellTest::select(int line, bool on)
{
    WinSendDlgItemMsg(dlg, IDC_LIST, LM_SELECTITEM, MPFROMSHORT(line), MPFROMSHORT(on ? TRUE : FALSE));
}

void ShellTest::makeFiles(int n, const std::string& dir)
{
    for (int i = 0; i < n; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%s/f%05d.txt", dir.c_str(), i);
        tree.file(name, "a line\nthe needle is here\n");
    }
}
