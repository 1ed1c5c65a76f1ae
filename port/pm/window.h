// Stands in for PM's window records; relies on Qt widgets for what is visible.
// Internal to the port.
#pragma once

#include "pmdef.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pm::detail {

class ThreadQueue;

// One window. Fields other than the widget are guarded by windowLock(); the widget is touched
// only on the user-interface thread.
class Window {
public:
    HWND handle = 0;
    std::string className;
    PFNWP proc = nullptr;
    ULONG style = 0;
    USHORT id = 0;
    HWND parent = 0;   // HWND_DESKTOP, HWND_OBJECT or a window
    HWND owner = 0;
    std::vector<HWND> children;   // in creation order (z-order top first is not kept)
    std::vector<std::uintptr_t> words;
    std::shared_ptr<ThreadQueue> queue;
    HAB hab = 0;
    std::string text;
    std::map<ULONG, std::vector<unsigned char>> presParams;
    // The font a dialog and its controls were laid out with (their template's): the window's font
    // when its own font parameter is removed. Empty: the font of the parent.
    std::string layoutFont;
    QPointer<QWidget> widget;
    // The widget that holds the window's children (a frame's client area); the widget when 0.
    QPointer<QWidget> childArea;
    bool destroying = false;

    // Dialog state.
    bool isDialog = false;
    bool dismissed = false;
    ULONG result = 0;

    // A frame's parts and icon.
    ULONG frameFlags = 0;
    HPOINTER icon = 0;
    HWND menuBar = 0;   // the menu laid out as the frame's menu bar
    HACCEL accel = 0;
    std::uintptr_t kindData = 0;   // owned by the control kind (menus keep their model here)
};

std::recursive_mutex& windowLock();

// The window, or null when the handle names none (or one that is gone).
std::shared_ptr<Window> findWindow(HWND hwnd);
// Adds a window and gives it its handle.
HWND addWindow(const std::shared_ptr<Window>& window);
void removeWindow(HWND hwnd);
// The window whose widget (or an ancestor widget of it) is w.
HWND windowOfWidget(const QWidget* w);
void setWidget(const std::shared_ptr<Window>& window, QWidget* widget);

// The widget of a window on the user-interface thread; null when there is none.
QWidget* widgetOf(HWND hwnd);
// The widget that children of hwnd are placed in.
QWidget* childAreaOf(HWND hwnd);

// Calls the window's current procedure on the calling thread; 0 when the window is gone.
MRESULT callProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Runs fn on the thread that owns hwnd and returns its result (directly on that thread; across
// threads as a sent call, handling sent messages while waiting). 0 when the window is gone.
MRESULT onWindowThread(HWND hwnd, const std::function<MRESULT()>& fn);

// WinSendMsg.
MRESULT sendMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Runs fn on the user-interface thread, the same way.
MRESULT onUiThread(const std::function<MRESULT()>& fn);
bool isUiThread();

}  // namespace pm::detail
