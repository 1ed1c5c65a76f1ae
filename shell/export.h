// The clipboard copy and saving the result lines to a file; run on the request worker.
#pragma once

#include "pmdef.h"

#include <vector>

// Sent by the export requests to the main window: mp1 a std::vector<int>* that receives the
// selected lines of the result list in list order. One send for the whole selection: a query per
// line across threads made copying 32,767 lines take seconds.
constexpr ULONG UM_QUERYSELECTIONS = WM_USER + 201;

// The main window's side of UM_QUERYSELECTIONS: the selected lines of `list`. User-interface
// thread.
void collectSelection(HWND list, std::vector<int>* lines);

// UM_COPYCLIP: the selected lines on the clipboard as CF_TEXT, with the status texts 712, 713
// and 708 (with a 200 Hz beep). hab is the main thread's anchor block.
void copySelected(HWND mainHwnd, HAB hab);

// UM_SAVESELECTED (all 0) and UM_SAVEALL (all 1): asks for a file (the overwrite question may
// send the user back to the dialog), writes the lines and reports in the status line or with
// message box 709.
void saveLines(HWND mainHwnd, HAB hab, int all);

// Runs the save-as dialog owned by owner, proposing name (260 bytes) when it is not empty; the
// current drive and directory are StartDir's again afterwards. 1 with the chosen full DOS path in
// name, 0 when the user cancelled.
int chooseOutputFile(HWND owner, int all, char* name);

// Shows message id of the message table in a box owned by owner (title "Warning" for the warning
// icon), sounding the error alarm first when alarm is set. The button pressed (MBID_*), or -1
// when the message cannot be loaded.
LONG showTableMessage(HWND owner, ULONG id, ULONG style, bool alarm);
