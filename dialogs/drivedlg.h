// The "Select drives" dialog (107) and the drive routines the directory dialog shares.
#pragma once

#include "pmdef.h"

#include <cstddef>

// The procedure of dialog 107, run modally by runDrivesDialog (dialogs.h) without creation data.
// A successful OK sets DriveList to the chosen drives in list order, makes the first of them the
// current drive and StartDir its current-directory text, and ends the dialog with 1; OK while the
// first chosen drive is not ready shows the reason in red and keeps the dialog open; OK with no
// drive chosen does nothing; Cancel ends with 0 and changes nothing. Undo brings back the
// selection the dialog opened with.
MRESULT wpDrivesDlg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Fills list with one item "[-X-]" per existing drive, A to Z, and selects: with multiple, the
// current drive and every drive named in DriveList; without, the current drive alone. Shows the
// wait pointer meanwhile. The selection reaches the list's owner as LN_SELECT.
void fillDriveList(HWND list, bool multiple);

// Writes the current drive's letter, ":\" and that drive's current directory into buffer (size
// bytes, at least 4), for example "C:\home\me" or "C:\" at the root. 0 when the directory was read
// and fits; 1 when the platform answered an error or the text had to be cut (the buffer then
// holds the letter, ":\" and what fits).
int queryCurrentDir(char* buffer, std::size_t size);

// Puts the text for a drive error code into the status field (283) of dialog: "Drive not ready."
// for 21, else "Drive open error: %d" with the code.
void showDriveError(HWND dialog, int code);

// The drive letter of a list item "[-X-]" (its third character); 0 when the item is too short.
char driveLetterOfItem(HWND list, int index);
