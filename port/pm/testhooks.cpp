// Test hooks for pumping events; relies on Qt's event processing and the port's message count.
#include "pmtest.h"

#include "application.h"
#include "pmwin.h"
#include "presparams.h"
#include "window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPalette>
#include <QStyle>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>

#include <cstdio>

namespace pm::test {

// Lets a test drive Qt's event loop by hand, switch the application's colours and look for text
// that is hard to read. The waiting functions share one loop, which processes events until a
// condition holds or time runs out. Waiting for a message uses a single watch kept in the globals
// below, so one window and message can be watched at a time.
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
        // A short rest keeps the loop from using a whole processor while nothing happens.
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

// A watch() already set for the same pair is kept, so a message handled between that call and this
// one still counts.
bool pumpUntilHandled(HWND hwnd, ULONG msg, int timeoutMs)
{
    if (!gWatching || gWatchHwnd != hwnd || gWatchMsg != msg)
        watch(hwnd, msg);
    bool ok = pumpUntil([] { return pm::detail::watchedCount() > 0; }, timeoutMs);
    // Cleared after a timeout too, so the next wait sets a new watch.
    gWatching = false;
    return ok;
}

void useDarkPalette()
{
    QPalette dark;
    const QColor text(0xE8, 0xE8, 0xE8), window(0x2B, 0x2B, 0x2B), base(0x1E, 0x1E, 0x1E);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText,
                      QPalette::BrightText, QPalette::HighlightedText})
        dark.setColor(role, text);
    for (auto role : {QPalette::Window, QPalette::Button, QPalette::ToolTipBase})
        dark.setColor(role, window);
    for (auto role : {QPalette::Base, QPalette::AlternateBase})
        dark.setColor(role, base);
    dark.setColor(QPalette::Highlight, QColor(0x3D, 0x6D, 0xB5));
    QApplication::setPalette(dark);
}

void restoreLightPalette()
{
    QApplication::setPalette(QApplication::style()->standardPalette());
}

// Lists entries such as "id 12: 1.85". An unknown window gives an empty list, just as good
// contrast does.
std::vector<std::string> poorContrast(HWND hwnd, double minimum)
{
    std::vector<std::string> poor;
    QWidget* root = pm::detail::widgetOf(hwnd);
    if (!root)
        return poor;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        // Widgets that do not fill their own background are skipped, as their palette does not
        // tell what is behind the text.
        if (!w->autoFillBackground() || !w->isVisibleTo(root))
            continue;
        const QPalette& p = w->palette();
        const double ratio = pm::detail::contrastRatio(p.color(w->backgroundRole()), p.color(w->foregroundRole()));
        if (ratio < minimum) {
            char text[64];
            std::snprintf(text, sizeof text, "id %u: %.2f", unsigned(WinQueryWindowUShort(pm::detail::windowOfWidget(w), QWS_ID)), ratio);
            poor.emplace_back(text);
        }
    }
    return poor;
}

}  // namespace pm::test
