// Stands in for PM's dialogs from templates; relies on frames over Qt and nested event loops.
//
// A dialog is a frame window whose procedure is the dialog procedure; its controls are children
// created from the template (pmresource.h) in its order, which is also the tab order. Dialog
// units: a unit across is a quarter of the dialog font's average character width, a unit up an
// eighth of its line height; the origin is the bottom left of the dialog's area.
#pragma once

#include "pmdef.h"

// Creates dialog id (hidden unless its template has WS_VISIBLE) owned by owner, with proc as its
// procedure, which gets WM_INITDLG (mp1: the first control with WS_TABSTOP, mp2: createParams)
// before this returns; answering FALSE puts the focus on that control. Returns the dialog, 0
// when the template is unknown. The caller destroys it with WinDestroyWindow.
HWND WinLoadDlg(HWND parent, HWND owner, PFNWP proc, HMODULE module, ULONG id, void* createParams);
// Shows the dialog and runs a modal loop until WinDismissDlg (returns its result) or until
// WM_QUIT reaches the thread (the dialog is then sent WM_SAVEAPPLICATION; returns 0). The owner
// cannot be used meanwhile; other windows can.
ULONG WinProcessDlg(HWND dialog);
// WinLoadDlg, WinProcessDlg and WinDestroyWindow; DID_ERROR when the template is unknown.
ULONG WinDlgBox(HWND parent, HWND owner, PFNWP proc, HMODULE module, ULONG id, void* createParams);
// Ends the dialog's modal loop with result and hides the dialog. TRUE.
BOOL WinDismissDlg(HWND dialog, ULONG result);
// The default for dialog procedures: WM_COMMAND dismisses the dialog with the command's id;
// WM_CLOSE posts WM_COMMAND DID_CANCEL; Enter (WM_CHAR VK_NEWLINE / VK_ENTER) presses the focused
// push button or else the default one (BS_DEFAULT); Esc posts WM_COMMAND DID_CANCEL; the rest is
// the frame's default.
MRESULT WinDefDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
// Turns count points from dialog units into pixels (toDialogUnits FALSE) or back.
BOOL WinMapDlgPoints(HWND dialog, POINTL* points, ULONG count, BOOL calcWindowCoords);
