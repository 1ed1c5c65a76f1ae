// Stands in for Windows program start, instances, resources, message boxes, beeps; relies on QApplication.
#include "dialogwindow.h"
#include "internal.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QGridLayout>
#include <QSpacerItem>
#include <QMessageBox>
#include <QSocketNotifier>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <memory>
#include <vector>

namespace win16 {
namespace {

// Starts the program and serves what it asks of its instance: resources, message boxes, beeps and
// the message loop. startProgram creates the QApplication, records the instance, prepares for
// SIGTERM and then runs the program's main function. The find functions and LoadString search the
// resource table of the instance they are given. Instances are held by pointer and not removed
// here, so a handle stays valid as the list grows.
std::vector<std::unique_ptr<Module>>& instances()
{
    static std::vector<std::unique_ptr<Module>> all;
    return all;
}

std::function<int(const char*, const char*, UINT)>& messageBoxHook()
{
    static std::function<int(const char*, const char*, UINT)> hook;
    return hook;
}

int beeps = 0;

// SIGTERM (what a logout sends), SIGHUP and SIGINT are written to a pipe by the handler and read by the event loop,
// which ends the program as its user would: every open dialog is closed through its system menu,
// innermost first, so the program's own closing (saving its settings) runs.
int terminationPipe[2] = {-1, -1};

volatile std::sig_atomic_t terminating = 0;

void onTerminate(int)
{
    terminating = 1;
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(terminationPipe[1], &c, 1);
}

void closeEveryDialog()
{
    char drained[64];
    // Empties the pipe until read would block, so several signals lead to one round of closing and
    // the notifier does not fire again for old bytes.
    while (::read(terminationPipe[0], drained, sizeof drained) > 0) {
    }
    // The limit ends the loop even if closing a dialog keeps opening another.
    for (int guard = 0; guard < 64; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        if (auto* dialog = dynamic_cast<DialogWindow*>(modal)) {
            dialog->send(WM_SYSCOMMAND, SC_CLOSE, 0);
            // A program may answer SC_CLOSE without ending its dialog; it is then ended with
            // result 0.
            if (!dialog->ended())
                dialog->end(0);
        } else if (auto* other = qobject_cast<QDialog*>(modal)) {
            other->done(0);
        } else {
            modal->close();
        }
        if (QApplication::activeModalWidget() == modal)
            break;   // it would not close; nothing more to do here
    }
}

}  // namespace

bool installTerminationHandler()
{
    if (terminationPipe[0] >= 0)
        return true;
    if (!qApp || ::pipe2(terminationPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    auto* notifier = new QSocketNotifier(terminationPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] { closeEveryDialog(); });
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, nullptr) != 0)
        return false;
    // A closed terminal and Ctrl+C end the program as a logout does, so its settings are kept;
    // a signal the program was started to ignore (nohup, a background job) stays ignored.
    for (int signal : {SIGHUP, SIGINT}) {
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) != 0)
            return false;
        if (old.sa_handler != SIG_IGN && ::sigaction(signal, &action, nullptr) != 0)
            return false;
    }
    return true;
}

bool terminationRequested()
{
    return terminating != 0;
}

void clearTerminationRequest()
{
    terminating = 0;
}

HINSTANCE createInstance(const ResourceTable* resources)
{
    instances().push_back(std::make_unique<Module>());
    instances().back()->resources = resources;
    return instances().back().get();
}

int startProgram(int argc, char** argv, const ResourceTable* resources, WINMAINPROC winMain,
                 const char* desktopId)
{
    QCoreApplication::setApplicationName(QString::fromUtf8(desktopId));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(desktopId));
    QApplication app(argc, argv);
    // Dialogs end the program, not the last closed window.
    app.setQuitOnLastWindowClosed(false);
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    HINSTANCE instance = createInstance(resources);
    installTerminationHandler();
    return winMain(instance, nullptr, commandLine.data(), SW_SHOWNORMAL);
}

// Returns the first entry with this id, as a pointer into the caller's table, which must therefore
// outlive its use. A library has no table and finds nothing.
const DialogTemplate* findDialog(HINSTANCE instance, int id)
{
    if (!instance || !instance->resources)
        return nullptr;
    const ResourceTable& r = *instance->resources;
    for (int i = 0; i < r.dialogCount; ++i)
        if (r.dialogs[i].id == id)
            return &r.dialogs[i];
    return nullptr;
}

const MenuResource* findMenu(HINSTANCE instance, int id)
{
    if (!instance || !instance->resources)
        return nullptr;
    const ResourceTable& r = *instance->resources;
    for (int i = 0; i < r.menuCount; ++i)
        if (r.menus[i].id == id)
            return &r.menus[i];
    return nullptr;
}

const IconResource* findIcon(HINSTANCE instance, int id)
{
    if (!instance || !instance->resources)
        return nullptr;
    const ResourceTable& r = *instance->resources;
    for (int i = 0; i < r.iconCount; ++i)
        if (r.icons[i].id == id)
            return &r.icons[i];
    return nullptr;
}

int LoadString(HINSTANCE instance, int id, char* buffer, int size)
{
    if (instance && instance->resources) {
        const ResourceTable& r = *instance->resources;
        for (int i = 0; i < r.stringCount; ++i)
            if (r.strings[i].id == id)
                return copyText(r.strings[i].text, buffer, size);
    }
    // An unknown id is treated as an empty text, so the buffer does not keep its old content.
    return copyText({}, buffer, size);
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT style)
{
    if (messageBoxHook())
        return messageBoxHook()(text ? text : "", caption ? caption : "", style);
    QMessageBox box(widgetOf(owner));
    box.setText(decodeText(text ? text : ""));
    box.setWindowTitle(decodeText(caption ? caption : ""));
    box.setIcon((style & MB_ICONHAND) ? QMessageBox::Critical : QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    // As wide as its title, which the window manager would otherwise cut: the title's text in the
    // box's font with room for the title bar's buttons.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int titleWidth = box.fontMetrics().horizontalAdvance(box.windowTitle()) + 120;
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    if (style & MB_SYSTEMMODAL)
        box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    return IDOK;
}

BOOL MessageBeep(UINT)
{
    ++beeps;
    QApplication::beep();
    return TRUE;
}

int beepCount()
{
    return beeps;
}

void setMessageBoxHook(std::function<int(const char*, const char*, UINT)> hook)
{
    messageBoxHook() = std::move(hook);
}

int& peekDepth()
{
    static int depth = 0;
    return depth;
}

BOOL PeekMessage(MSG* msg, HWND, UINT, UINT, UINT remove)
{
    if (!qApp)
        return FALSE;
    if (remove != PM_REMOVE) {
        // Looking without taking is not offered by Qt's queue; say nothing is waiting.
        return FALSE;
    }
    ++peekDepth();
    QCoreApplication::sendPostedEvents();
    bool any = QCoreApplication::eventDispatcher()
        && QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents);
    --peekDepth();
    if (msg)
        *msg = MSG{};
    return any ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG*)
{
    return FALSE;
}

LRESULT DispatchMessage(const MSG*)
{
    return 0;
}

}  // namespace win16
