// Test hooks for pumping events; relies on Qt's event processing and the port's message count.
#include "pmtest.h"

#include "application.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace pm::test {

void pumpEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::sendPostedEvents();
}

// The condition is tested before the clock, so one that already holds succeeds even with a timeout
// of 0.
bool pumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents();
        // processEvents does not wait when nothing is pending, so this 0.2 ms pause keeps the loop
        // from spinning on the processor.
        QThread::usleep(200);
    }
    return true;
}

namespace {
HWND gWatchHwnd = 0;
ULONG gWatchMsg = 0;
bool gWatching = false;
}  // namespace

void watch(HWND hwnd, ULONG msg)
{
    gWatchHwnd = hwnd;
    gWatchMsg = msg;
    gWatching = true;
    pm::detail::watchMessage(hwnd, msg);
}

bool pumpUntilHandled(HWND hwnd, ULONG msg, int timeoutMs)
{
    // A matching watch made earlier is kept, so a message handled between watch() and this call
    // can count.
    if (!gWatching || gWatchHwnd != hwnd || gWatchMsg != msg)
        watch(hwnd, msg);
    bool ok = pumpUntil([] { return pm::detail::watchedCount() > 0; }, timeoutMs);
    gWatching = false;
    return ok;
}

}  // namespace pm::test
