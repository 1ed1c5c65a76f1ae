// Starting programs from the result list: startSession, the editor and the "Execute command"
// dialog (114). Everything runs on the main window's thread; nothing waits for what it started.
#pragma once

#include "pmdef.h"

#include <cstdint>
#include <string>
#include <vector>

// Starts program (a name, found along PATH, or a path) as an independent session in the
// foreground, titled title (null: none), with the arguments one by one (null: no arguments). Each
// argument reaches the program as it is: nothing is quoted or split again, and no shell sees it.
// 0 when the program was started; else the platform's code (191 or 192: not a program; the
// lookup's code, 2 for a name found nowhere; or the start's code), or 8 when the arguments could
// not be copied. Every failure is shown once with reportError. The caller keeps its strings; they
// are copied before the start. keepOpen: a text program's terminal stays open until Enter after it
// ends, and with no terminal emulator nothing starts (dos::kNoTerminal, said with its hint).
std::uint32_t startSession(const char* title, const char* program, const std::vector<std::string>* arguments,
                           bool keepOpen = false);

// Opens the file path in the editor of Settings.Editor (a program, found along PATH or by its
// path, and options, split once by the quoting rule): started by the full path it was found at
// (the name as it stands when it is found nowhere), with the session title "Editor", the options,
// and the file's host path as one more argument, whatever the name holds; with a line (from 1)
// the file opens there when the editor's line option is known (dos::fileAtLine). The status of
// startSession. Called by the main window for command 212 with the selected line's full path; the
// string is the caller's.
std::uint32_t editFile(const char* path, std::uint64_t line = 0);

// The procedure of dialog 114, run modally by runExecuteDialog (dialogs.h) with a pointer to the
// selected file's full path as creation data (copied when the dialog opens, in double quotes when
// it holds a blank or a quote). OK splits the typed command once by the quoting rule (the first
// word the program, each further word one argument) for startSession, with the text program's
// window kept open, and ends with 1 once it started; a failure is shown and keeps the dialog and
// its text. A program name that is a data file asks whether to open it with the desktop's
// application for it instead (Yes opens it and ends with 1). Cancel and Esc end with 0. OK is
// enabled exactly while the field holds text; OK on a text of blanks only starts nothing and
// keeps the dialog open.
MRESULT wpExecuteDlg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
