// Stands in for PM's presentation parameters (colours, fonts); relies on Qt palettes and fonts.
//
// Colours are 4-byte RGB values 0x00RRGGBB; fonts are texts "points.face" such as "8.Helv"
// (Helv, Helvetica and Tms Rmn become the desktop's sans font, Courier and System Monospaced its
// fixed-pitch font). Each change sends WM_PRESPARAMCHANGED (mp1 = the id) to the window. The
// calls may be made from any thread.
#pragma once

#include "pmdef.h"

// Sets a parameter of the window (cb bytes at value). TRUE, FALSE for a window that is gone.
BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cb, const void* value);
// Copies the first of id1, id2 (0: none) that the window has, looking at its owners too unless
// flags hold QPF_NOINHERIT; *foundId tells which. Returns the bytes copied, 0 when none was found.
ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, ULONG* foundId, ULONG cbBuf, void* buffer,
                        ULONG flags);
// Removes a parameter of the window; TRUE when it had it.
BOOL WinRemovePresParam(HWND hwnd, ULONG id);
