// The result list's drawing, line measures and colours.
#pragma once

#include "pmdef.h"
#include "pmgpi.h"

// WM_DRAWITEM of the list: formats the line of record IndexTable[item] and paints it in the
// user's colours, directory lines in red, selected lines in the highlight colours. The item
// record stays the caller's.
void drawListItem(OWNERITEM* item);

// WM_MEASUREITEM of the list: height in the low 16 bits (the font's line height), width in the
// high 16 bits (the characters the line can take, times the character width, plus 30).
MRESULT measureListItem(HWND list, int index);

// The procedure with which the main window subclasses the result list: colour changes reach
// Settings, everything goes on to the list's own procedure.
MRESULT wpResultList(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Takes the list's colour `which` (PP_FOREGROUNDCOLOR or PP_BACKGROUNDCOLOR) into Settings with
// its set flag: 1 when the list (or an owner) has one, else the system colour and 0.
void queryListColor(HWND list, ULONG which);
