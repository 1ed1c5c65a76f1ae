// Stands in for PM's user-interface session; relies on QApplication, QEventLoop and posted events.
#include "application.h"

#include "threadqueue.h"

#include "os2sound.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace pm::detail {

namespace {

const QEvent::Type kDrainEvent = static_cast<QEvent::Type>(QEvent::User + 0x504D);

class Dispatcher : public QObject {
protected:
    void customEvent(QEvent* e) override
    {
        if (e->type() == kDrainEvent)
            if (auto q = uiQueue())
                q->handleOne();
    }
};

struct Loop {
    QEventLoop* loop;
    HWND dialog;
    bool quit = false;
    bool ended = false;
};

struct AppState {
    std::mutex lock;
    std::shared_ptr<ThreadQueue> queue;
    Dispatcher* dispatcher = nullptr;
    std::vector<Loop*> loops;   // user-interface thread only
    bool shutdownPending = false;   // user-interface thread only
    int modalDepth = 0;             // user-interface thread only

    std::atomic<bool> watching{false};
    HWND watchHwnd = 0;
    std::atomic<ULONG> watchMsg{0};   // read without the lock: most messages are not it
    unsigned watchCount = 0;
};

AppState& state()
{
    static AppState s;
    return s;
}

// SIGTERM (what a logout or a service manager sends) ends the program as the end of the desktop
// session does: the handler writes to a pipe, which the event loop reads.
int terminationPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(terminationPipe[1], &c, 1);
}

void installTerminationHandler(QObject* parent)
{
    if (terminationPipe[0] >= 0 || ::pipe2(terminationPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(terminationPipe[0], QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent, [] {
        char drained[64];
        while (::read(terminationPipe[0], drained, sizeof drained) > 0) {
        }
        ThreadQueue::quitForShutdown();
    });
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

int gArgc = 1;
char gArg0[] = "vandrel";
char* gArgv[] = {gArg0, nullptr};

}  // namespace

void startApplication()
{
    AppState& s = state();
    if (s.dispatcher)
        return;
    if (!QCoreApplication::instance())
        new QApplication(gArgc, gArgv);
    s.dispatcher = new Dispatcher;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.queue = ThreadQueue::current();
    }
    // The end of the desktop session reaches the program as WM_QUIT, like the system's shutdown.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QObject::connect(gui, &QGuiApplication::commitDataRequest,
                         [](QSessionManager&) { ThreadQueue::quitForShutdown(); });
    installTerminationHandler(s.dispatcher);
    os2::setBeepHandler([](std::uint32_t, std::uint32_t) {
        if (auto* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [] { QApplication::beep(); }, Qt::QueuedConnection);
    });
}

std::shared_ptr<ThreadQueue> uiQueue()
{
    std::lock_guard<std::mutex> guard(state().lock);
    return state().queue;
}

void postDrain()
{
    if (auto* d = state().dispatcher)
        QCoreApplication::postEvent(d, new QEvent(kDrainEvent));
}

bool runLoop(HWND dialog)
{
    AppState& s = state();
    if (s.shutdownPending)
        return true;
    QEventLoop loop;
    Loop frame{&loop, dialog};
    s.loops.push_back(&frame);
    while (!frame.ended && !frame.quit)
        loop.exec();
    s.loops.erase(std::find(s.loops.begin(), s.loops.end(), &frame));
    if (s.loops.empty() && s.modalDepth == 0)
        s.shutdownPending = false;   // the outermost loop has seen it
    return frame.quit;
}

void endLoop(HWND dialog)
{
    for (auto it = state().loops.rbegin(); it != state().loops.rend(); ++it)
        if ((*it)->dialog == dialog && !(*it)->ended) {
            (*it)->ended = true;
            (*it)->loop->exit(0);
            return;
        }
}

void uiQuit()
{
    auto& loops = state().loops;
    for (auto it = loops.rbegin(); it != loops.rend(); ++it)
        if (!(*it)->ended && !(*it)->quit) {
            (*it)->quit = true;
            (*it)->loop->exit(0);
            return;
        }
}

void uiShutdown()
{
    AppState& s = state();
    s.shutdownPending = true;
    // The toolkit's own modal dialogs (message boxes, file dialogs) run loops of their own, which
    // would hold the program until answered: they are cancelled.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
            dialog->reject();
    for (auto it = s.loops.rbegin(); it != s.loops.rend(); ++it)
        if (!(*it)->ended && !(*it)->quit) {
            (*it)->quit = true;
            (*it)->loop->exit(0);
        }
}

ModalScope::ModalScope()
{
    ++state().modalDepth;
}

ModalScope::~ModalScope()
{
    AppState& s = state();
    if (--s.modalDepth == 0 && s.loops.empty())
        s.shutdownPending = false;   // the outermost dialog has seen it
}

void noteHandled(HWND hwnd, ULONG msg)
{
    AppState& s = state();
    // Every message handled comes here; a test or probe that watches one must not slow the others.
    if (!s.watching.load() || s.watchMsg.load(std::memory_order_relaxed) != msg)
        return;
    std::lock_guard<std::mutex> guard(s.lock);
    if ((s.watchHwnd == 0 || s.watchHwnd == hwnd) && s.watchMsg == msg)
        ++s.watchCount;
}

void watchMessage(HWND hwnd, ULONG msg)
{
    AppState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.watchHwnd = hwnd;
    s.watchMsg = msg;
    s.watchCount = 0;
    s.watching = true;
}

unsigned watchedCount()
{
    std::lock_guard<std::mutex> guard(state().lock);
    return state().watchCount;
}

}  // namespace pm::detail

