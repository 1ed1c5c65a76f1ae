/*
 * Gives each test a fresh drive tree, vdlw globals and hooks, and drives vdlw's modal dialogs from
 * inside the dialog hook. SetUp starts a watchdog thread that TearDown joins last, so a hang
 * anywhere between ends the process. Program starts are recorded in the fixture instead of being
 * run.
 */
#include "windowsfixture.h"

#include "dos.h"

#include <QApplication>
#include <QWidget>
#include <cstdlib>
#include <cstdio>

namespace vdlwtest {

namespace {

QApplication* application()
{
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "windows_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

}  // namespace

Watchdog::Watchdog(int seconds)
{
    thread_ = std::thread([this, seconds] {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate is checked before waiting, so a finish signalled early is not missed;
        // false means time ran out with finished_ still unset.
        if (!done_.wait_for(lock, std::chrono::seconds(seconds), [this] { return finished_; })) {
            std::fprintf(stderr, "watchdog: test hung\n");
            std::_Exit(3);
        }
    });
}

Watchdog::~Watchdog()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
    }
    // The lock is released first: the waiting thread must retake the mutex to return, or join
    // would deadlock.
    done_.notify_all();
    thread_.join();
}

void VdlwTest::SetUp()
{
    application();
    watchdog = new Watchdog(60);
    tree.dir("d");
    tree.mapDrives({{'D', "d"}, {'E', "e"}});
    tree.dir("e");
    dos::setDefaultDisk(4);
    vdlw::Instance = createInstance(&vdlw::Resources);
    vdlw::DialogBase = 0;
    vdlw::Settings = vdlw::WinSettings{};
    vdlw::SearchState = vdlw::WinSearchState{};
    // WinExec results above 31 mean success, so 33 reads as a started program.
    setWinExecHook([this](const std::vector<std::string>& argv, int) {
        started.push_back(argv);
        return 33u;
    });
    setMessageBoxHook(nullptr);
    setListBoxCapacity(0);
}

void VdlwTest::TearDown()
{
    clearTerminationRequest();
    setDialogHook(nullptr);
    setWinExecHook(nullptr);
    setMessageBoxHook(nullptr);
    setListBoxCapacity(0);
    delete watchdog;
}

void VdlwTest::runMain(const std::function<void(HWND)>& body, int base)
{
    // Capturing body by reference works because DialogBox blocks until the window closes and the
    // hook is removed afterwards.
    setDialogHook([this, &body, base](HWND dialog, int id) {
        if (id == base + vdlw::DLG_MAIN) {
            body(dialog);
            if (IsWindow(dialog) && reinterpret_cast<QWidget*>(dialog)->isVisible())
                SendMessage(dialog, WM_COMMAND, MAKEWPARAM(vdlw::IDC_CLOSE, 0), 0);
            return;
        }
        // The key is the full template number, so with a nonzero base it must include that base.
        auto it = handlers.find(id);
        if (it != handlers.end())
            it->second(dialog);
        // A dialog the handler did not end is cancelled (an ended one is hidden until it unwinds).
        if (IsWindow(dialog) && reinterpret_cast<QWidget*>(dialog)->isVisible())
            SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
    });
    DialogBox(vdlw::Instance, base + vdlw::DLG_MAIN, nullptr, vdlw::MAINWNDPROC);
    setDialogHook(nullptr);
}

void VdlwTest::setForm(HWND hwnd, const std::string& text, const std::string& files, bool subdirs, bool ignoreCase,
                       bool firstOnly, bool entireDrive)
{
    SetDlgItemText(hwnd, vdlw::IDC_TEXT, text.c_str());
    SetDlgItemText(hwnd, vdlw::IDC_FILES, files.c_str());
    CheckDlgButton(hwnd, vdlw::IDC_SUBDIRS, subdirs);
    CheckDlgButton(hwnd, vdlw::IDC_IGNORECASE, ignoreCase);
    CheckDlgButton(hwnd, vdlw::IDC_FIRSTONLY, firstOnly);
    CheckDlgButton(hwnd, vdlw::IDC_ENTIREDRIVE, entireDrive);
}

std::string VdlwTest::itemText(HWND hwnd, int id)
{
    // Text beyond 1023 characters is cut off.
    char buffer[1024];
    GetDlgItemText(hwnd, id, buffer, sizeof buffer);
    return buffer;
}

std::vector<std::string> VdlwTest::lines()
{
    std::vector<std::string> out;
    // Reads the search state, not the list box, so no window is needed.
    for (std::uint32_t i = 0; i < vdlw::SearchState.EntryCount; ++i)
        out.push_back(vdlw::listLineText(i));
    return out;
}

LRESULT VdlwTest::itemData(HWND hwnd, int line)
{
    return SendDlgItemMessage(hwnd, vdlw::IDC_LIST, LB_GETITEMDATA, static_cast<WPARAM>(line), 0);
}

}  // namespace vdlwtest
