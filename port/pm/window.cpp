// Stands in for PM's table of windows; relies on a lock-guarded map and the port's queues.
#include "window.h"

#include "application.h"
#include "threadqueue.h"

#include <QCoreApplication>
#include <QThread>
#include <QVariant>

#include <unordered_map>

namespace pm::detail {

namespace {

// Guarded by windowLock(). Records are shared, so a caller that found one can go on using it after
// removeWindow. Handles count upwards, so a stale handle finds nothing instead of a newer window.
struct Table {
    std::unordered_map<HWND, std::shared_ptr<Window>> windows;
    HWND next = 0x10000;
};

Table& table()
{
    static Table t;
    return t;
}

const char* const kHwndProperty = "pm.hwnd";

}  // namespace

std::recursive_mutex& windowLock()
{
    // Recursive because callers such as WinWindowFromID hold it while calling findWindow, which
    // takes it again.
    static std::recursive_mutex m;
    return m;
}

std::shared_ptr<Window> findWindow(HWND hwnd)
{
    std::lock_guard<std::recursive_mutex> guard(windowLock());
    auto it = table().windows.find(hwnd);
    if (it == table().windows.end())
        return nullptr;
    return it->second;
}

HWND addWindow(const std::shared_ptr<Window>& window)
{
    std::lock_guard<std::recursive_mutex> guard(windowLock());
    window->handle = table().next++;
    table().windows[window->handle] = window;
    return window->handle;
}

void removeWindow(HWND hwnd)
{
    std::lock_guard<std::recursive_mutex> guard(windowLock());
    table().windows.erase(hwnd);
}

void setWidget(const std::shared_ptr<Window>& window, QWidget* widget)
{
    // Call this after addWindow, since the property stores the handle given there.
    window->widget = widget;
    if (widget)
        widget->setProperty(kHwndProperty, QVariant::fromValue<qulonglong>(window->handle));
}

HWND windowOfWidget(const QWidget* w)
{
    // Climbs through the parents because composite controls have inner widgets that carry no
    // handle.
    for (; w; w = w->parentWidget()) {
        QVariant v = w->property(kHwndProperty);
        if (v.isValid())
            return static_cast<HWND>(v.toULongLong());
    }
    return 0;
}

QWidget* widgetOf(HWND hwnd)
{
    auto w = findWindow(hwnd);
    return w ? w->widget.data() : nullptr;
}

QWidget* childAreaOf(HWND hwnd)
{
    auto w = findWindow(hwnd);
    if (!w)
        return nullptr;
    return w->childArea ? w->childArea.data() : w->widget.data();
}

MRESULT callProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    PFNWP proc = nullptr;
    {
        // Only the lookup is locked. The procedure runs without the lock, so it can wait for
        // another thread that needs the table.
        std::lock_guard<std::recursive_mutex> guard(windowLock());
        auto it = table().windows.find(hwnd);
        if (it != table().windows.end())
            proc = it->second->proc;
    }
    if (!proc)
        return 0;
    MRESULT r = proc(hwnd, msg, mp1, mp2);
    noteHandled(hwnd, msg);
    return r;
}

bool isUiThread()
{
    auto* app = QCoreApplication::instance();
    // False on every thread until the application object exists.
    return app && QThread::currentThread() == app->thread();
}

namespace {

MRESULT callOn(const std::shared_ptr<ThreadQueue>& target, HWND hwnd, ULONG msg, MPARAM mp1,
               MPARAM mp2, const std::function<MRESULT()>* fn)
{
    auto self = ThreadQueue::current();
    if (!target)
        return 0;
    // On the owning thread the work runs directly; waiting on its own queue would never end.
    if (target == self)
        return fn ? (*fn)() : callProc(hwnd, msg, mp1, mp2);
    auto call = std::make_shared<SentCall>();
    // The function is copied into the call record, which both threads share until the result has
    // been read.
    if (fn)
        call->fn = *fn;
    call->waiter = self;
    // If the queue refuses the call nobody will answer it, so give up instead of waiting.
    if (!target->postSent(QueueItem{hwnd, msg, mp1, mp2, call}))
        return 0;
    // Sent messages are handled during the wait, so two threads that send to each other do not
    // block for ever.
    self->waitUntil([&call] { return call->done; });
    return call->result;
}

}  // namespace

MRESULT sendMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    auto w = findWindow(hwnd);
    if (!w)
        return 0;
    return callOn(w->queue, hwnd, msg, mp1, mp2, nullptr);
}

MRESULT onWindowThread(HWND hwnd, const std::function<MRESULT()>& fn)
{
    auto w = findWindow(hwnd);
    if (!w)
        return 0;
    return callOn(w->queue, hwnd, 0, 0, 0, &fn);
}

MRESULT onUiThread(const std::function<MRESULT()>& fn)
{
    return callOn(uiQueue(), 0, 0, 0, 0, &fn);
}

}  // namespace pm::detail
