// Stands in for PM's menu windows; relies on QMenu and QMenuBar.
// Internal to the port.
#pragma once

#include "pmdef.h"

#include <QMenuBar>

namespace pm::detail {

MRESULT menuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// The menu bar that shows the menu window's items (made on first use, owned by the caller's
// frame once set there).
QMenuBar* menuBarOf(HWND menu);
// Creates the system menu of a frame (id FID_SYSMENU): its items stand for the window manager's
// functions, and removing one takes that function from the frame.
HWND createSystemMenu(HWND frame);

}  // namespace pm::detail
