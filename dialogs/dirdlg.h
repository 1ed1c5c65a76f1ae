// The "Select directory" dialog (106).
#pragma once

#include "pmdef.h"

// The procedure of dialog 106, run modally by runDirectoryDialog (dialogs.h) without creation
// data. It works on the platform's current drive and directories directly: a drive chosen in
// the drive list, a directory entered in the list and a path typed with Enter become current at
// once, and StartDir follows them. OK makes the path field's text (or, when it names no drive,
// the selected drive's current directory) StartDir and current, sets DriveList to its drive alone
// and ends with 1. Cancel (and Esc) makes the drive and directory current again that were current
// when the dialog opened, and ends with 0. Closing the window from its system menu ends with 0
// and keeps what the dialog reached. The dialog keeps its record in window word 0.
MRESULT wpDirDlg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The procedure that takes over the path field (232) of dialog 106 while the dialog exists: the
// main Enter key and the keypad Enter key, when they go down, make the field's text the current
// directory (a 500 Hz beep of 50 ms when it cannot be) and refill the directory list; their
// release and every other message go on to the field's own procedure.
MRESULT wpDirPathField(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Puts StartDir into the path field of dialog and refills its list listId with the directories
// of the current directory, sorted, ".." included where it exists, "." and hidden ones left out.
void fillDirList(HWND dialog, ULONG listId);
