// The auxiliary dialogs of vdl2 as the main window calls them: one entry point per command.
// Each runs on the main window's thread, modally, with the desktop as parent and owner as owner,
// and registers the dialogs' resources itself, so wiring a command is one call.
//
// A running search and the drive, directory and information dialogs. A search reads DriveList,
// StartDir and the current drive and directories, makes directories current while it walks,
// and writes the counters that the information dialog shows; nothing locks them. So these three
// commands refuse while a request of the request worker runs or winds down: they sound the warning
// alarm, open nothing and change nothing. The caller says whether that is so (busy: the main
// window passes !requestIdle()). Edit, Execute and Product information stay available: they copy
// what they take before anything runs and read nothing a search writes.
//
// In the command dispatcher (path: the selected line's full path, when a line is selected):
//   case IDM_DRIVES:      runDrivesDialog(hwnd, !requestIdle()); break;
//   case IDM_DIRECTORY:   runDirectoryDialog(hwnd, !requestIdle()); break;
//   case IDM_EDIT:        editFile(path); break;
//   case IDM_EXECUTE:     runExecuteDialog(hwnd, path); break;
//   case IDM_INFO:        runSearchInfoDialog(hwnd, !requestIdle()); break;
//   case IDM_PRODUCTINFO: runProductInfoDialog(hwnd); break;
// and in the initialisation, after parseCommandLine: if (flags & CMD_USAGE) runUsageDialog();
#pragma once

#include "pmdef.h"

#include <cstdint>

// Places a window in the middle of the screen, keeps its size, shows and activates it. Every
// dialog and the main window of the program centre themselves with it.
void centreWindow(HWND hwnd);

// Command 201, Drives: the "Select drives" dialog (107). After it ends, whichever way, the owner's
// field 241 shows StartDir. OK may change DriveList, StartDir and the current drive; Cancel
// changes nothing. 1 after OK, 0 after Cancel, -1 when busy (nothing opened, field untouched).
int runDrivesDialog(HWND owner, bool busy);

// Command 202, Directory: the "Select directory" dialog (106). After it ends, whichever way, the
// owner's field 241 shows StartDir. The dialog makes drives and directories current while it is
// open; OK keeps the result and sets DriveList to its drive, Cancel goes back to the drive and
// directory current at opening, the system menu's Close keeps what was reached. 1 after OK, 0
// otherwise, -1 when busy.
int runDirectoryDialog(HWND owner, bool busy);

// Command 212, Edit: see editFile in launch.h (path: the selected line's full path, line: its
// match's line or 0; the caller does nothing when no line is selected and may ignore the status).
std::uint32_t editFile(const char* path, std::uint64_t line);

// Command 213, Execute: the "Execute command" dialog (114) with the selected line's full path as
// the command text to start from (copied at opening; the caller does nothing when no line is
// selected). 1 after OK (the command was given to startSession, which reported any failure), 0
// after Cancel.
int runExecuteDialog(HWND owner, const char* path);

// Command 219, Info: "Info about last search" (111). 1 when shown, -1 when busy.
int runSearchInfoDialog(HWND owner, bool busy);

// Command 375, Product information: dialog 101 in its normal mode, owned by owner. 1.
int runProductInfoDialog(HWND owner);

// The /? switch: dialog 101 in its usage mode, owned by the desktop, while the main window
// initialises (after parseCommandLine returned CMD_USAGE, before the window is shown); returns
// when the user closes it. 1.
int runUsageDialog();
