// Stands in for PM's user-interface session; relies on QApplication and its event loop.
// Internal to the port.
#pragma once

#include "pmdef.h"

#include <memory>

class QEventLoop;

namespace pm::detail {

class ThreadQueue;

// Creates the QApplication when the program has none, installs the beep handler. Called by the
// first WinInitialize on the thread that runs (or will run) the application.
void startApplication();
// The user-interface thread's queue (null before startApplication).
std::shared_ptr<ThreadQueue> uiQueue();
// Asks Qt's event loop to handle one item of the user-interface queue.
void postDrain();

// Runs a loop of the user-interface thread until it is ended: by endLoop(dialog) for a dialog's
// loop, by WM_QUIT for the innermost loop. Returns true when WM_QUIT ended it.
bool runLoop(HWND dialog);
void endLoop(HWND dialog);
// WM_QUIT reached the user-interface thread: it ends the innermost loop.
void uiQuit();
// The session ends (SIGTERM, the desktop's logout): every loop ends, innermost first, and a
// message box or file dialog of the toolkit is cancelled; each loop's dialog is then sent
// WM_SAVEAPPLICATION as with WM_QUIT. The request stays pending until the outermost modal dialog
// has returned, so a loop that starts meanwhile (the main window's, after a dialog shown while it
// initialises) ends at once.
void uiShutdown();
// Brackets a modal dialog from its loading to its end (WinDlgBox, WinProcessDlg).
struct ModalScope {
    ModalScope();
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};

// Test hook support: counts handled messages of a watched kind.
void noteHandled(HWND hwnd, ULONG msg);
// Starts counting handled messages msg for hwnd (0: any window), from zero.
void watchMessage(HWND hwnd, ULONG msg);
unsigned watchedCount();

}  // namespace pm::detail
