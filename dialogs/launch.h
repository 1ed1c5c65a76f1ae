// Starting programs from the result list: startSession, the editor and the "Execute command"
// dialog (114). Everything runs on the main window's thread; nothing waits for what it started.
#pragma once

#include "pmdef.h"

#include <cstdint>

// Starts program (a name, found as written or along PATH, or a path) as an independent session
// in the foreground, titled title (null: none), with the argument text arguments (null: no
// arguments). An argument text that holds a blank is passed in one pair of double quotes, so it
// reaches the program as one argument; the text is split by the platform's quoting rule and never
// seen by a shell. 0 when the program was started; else the platform's code (191 or 192: not a
// program; the lookup's code, 2 for a name found nowhere; or the start's code), or 8 when the
// argument copy could not be had. Every failure is shown once with reportError. The caller keeps
// its strings; they are copied before the start.
std::uint32_t startSession(const char* title, const char* program, const char* arguments);

// Opens the file path in the editor of Settings.Editor: found as written or along PATH, started by
// the full path it was found at (the setting as it stands when it is found nowhere), with the
// session title "Editor" and the path as its one argument. The status of startSession. Called by
// the main window for command 212 with the selected line's full path; the string is the caller's.
std::uint32_t editFile(const char* path);

// The procedure of dialog 114, run modally by runExecuteDialog (dialogs.h) with a pointer to the
// selected file's full path as creation data (copied when the dialog opens). OK starts the typed
// command (its first word the program, a first word in double quotes may hold blanks; the rest
// the argument text) with startSession and ends with 1; Cancel and Esc end with 0. OK is enabled
// exactly while the field holds text; OK on a text of blanks only starts nothing and keeps the
// dialog open.
MRESULT wpExecuteDlg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
