// The commands of the main window, by the resource ids of their menu items, keys and buttons.
#pragma once

#include "pmdef.h"

// Called by wpMainDlg for every WM_COMMAND on the main thread. Commands of windows not built yet
// (the browser, the settings notebook) do nothing.
void dispatchCommand(HWND hwnd, USHORT id);
