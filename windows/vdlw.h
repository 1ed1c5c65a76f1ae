// The routines of vdlw, the small edition: its search, result list, main window and dialogs.
//
// Where Linux differs from the platform this edition was made for:
// - Names are not 8.3: a list entry keeps the whole name, and the 13-column name field of a
//   text-mode line simply grows for a longer name.
// - Paths built while walking have no length limit: the directory table grows without bound
//   (no 512-slot ceiling), a filespec whose absolute form is long is searched as given, and
//   the texts of the current directory are not cut.
// - The counts of a search are 64 bits wide and shown whole.
// - A typed filespec keeps its case but for a wildcard pattern, upper-cased in ASCII (the letters
//   the file system folds), so "Sub" and "sub" stay two directories, the one typed is searched and
//   a typed accented name is still found; for the same reason the current-directory text keeps
//   the directory's real case.
// - The viewer's command line puts a path that holds a blank in double quotes.
// - A drive letter that names no drive is passed over instead of searching the current drive.
#pragma once

#include "dos.h"
#include "win16.h"
#include "winsearchstate.h"
#include "winsettings.h"

#include <cstdint>
#include <string>

namespace vdlw {

using win16::HDC;
using win16::HBRUSH;
using win16::HFONT;
using win16::HICON;
using win16::HINSTANCE;
using win16::HWND;
using win16::LPARAM;
using win16::LRESULT;
using win16::UINT;
using win16::WPARAM;

// Status codes of the search routines; 1000 or more ends a search at once.
constexpr int kGoOn = 0;
constexpr int kListFull = 1000;
constexpr int kOutOfMemory = 1001;

// Program-wide values, set by WinMain.
extern HINSTANCE Instance;
extern int DialogBase;        // kLibraryDialogBase with the control library, else 0
extern HFONT ListFont;
extern int ListFontHeight;
extern HICON MainIcon;

// ---- search (the main window's Find command) ----

// Command 213: starts a search and returns when it ends, or stops the running one.
void doFind(HWND hwnd);
// True within half a second of the end of the last search: a click on Stop that lands then was
// aimed at the search just ended.
bool searchJustEnded();
// Walks the filespec the user typed (resolved as a path; only a wildcard pattern is upper-cased,
// in place): the files of each level, then, with subdirectories, each subdirectory in turn, depth
// first. Every level is opened relative to its parent's descriptor, never through a link, so host
// paths of any length are walked; the chain of levels lives on the walk's own stack, so a tree
// of any depth costs memory linear in its depth and a bounded number of descriptors. Returns
// kGoOn, kListFull or kOutOfMemory.
int walkDirectory(HWND hwnd, std::string& spec);
// Scans one file for the search text; true when it holds a match, adding the matches to counter.
// A file that cannot be opened is passed over uncounted. With listed and hostPath (an entry of
// the walk's listing and its host path) the file is opened without resolving its DOS path, by its
// name in `directory` (the listing's open directory) when that is given.
bool scanFile(HWND hwnd, const std::string& path, std::uint64_t* counter, dos::FindEntry* listed = nullptr,
              const std::string* hostPath = nullptr, int directory = -1);
// Appends an entry and (except a files-only directory entry) its list line; *length gets the
// length of its line text in characters (0 for a files-only directory entry). Returns kGoOn, kListFull or kOutOfMemory.
int addListEntry(HWND hwnd, const std::string& text, int kind, std::size_t* length);
// "Searching " and the text in status field 219.
void showProgress(HWND hwnd, const std::string& text);
// The final text of field 219 for a search that ended with status; prefix (the drives that could
// not be searched) follows the out-of-space or out-of-memory text and precedes the counts.
void showFinalStatus(HWND hwnd, int status, const std::string& prefix = std::string());
// Called between buffers, files and directory entries of a search: at most every 20 ms it shows
// the latest progress text and hands every waiting message on; otherwise it returns at once.
void drainMessageQueue();
// Called when a search starts: its first drain comes at its first chance.
void startDraining();

// ---- result list ----

// The text of list line index (its ListEntry); "" for a line without an entry.
std::string listLineText(std::uint32_t index);
// Answers to WM_DRAWITEM, WM_MEASUREITEM and WM_CTLCOLOR of the result list.
LRESULT drawListItem(const win16::DRAWITEMSTRUCT* item);
void measureListItem(win16::MEASUREITEMSTRUCT* item);
HBRUSH listColors(HDC dc);

// ---- main window ----

int WinMain(HINSTANCE instance, HINSTANCE previous, char* commandLine, int show);
LRESULT MAINWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void initMainWindow(HWND hwnd);
// Starts BrowserName with the selected file line's path; nothing for a directory line or none.
void showText(HWND hwnd);
// The viewer's argument vector for a list entry: BrowserName split once by the quoting rule (the
// program and its options), then the file's host path as one more argument, whatever the name
// holds and whether or not the file is still there.
std::vector<std::string> viewerCommand(const ListEntry& entry);

// ---- dialogs ----

// Runs dialog template number with proc, owned by owner; the dialog's result, or 0 after the
// "Unable to display dialog" box when it cannot be created.
int runDialog(HINSTANCE instance, int templateNumber, HWND owner, win16::DLGPROC proc);
void centreDialog(HWND hwnd);
// The current drive (letter in lower case) and its current directory, as in c:\home\me; 1 when
// the directory could not be read (text holds the drive part), else 0.
int makeCurrentDirText(std::string* text);
void fillDrivesBox(HWND list, bool multiple);
void fillDirsBox(HWND dialog, int listId, const std::string& text);

LRESULT DRIVESDLGPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DIRSDLGPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CONFIGDLGPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT LISTOPTSDLGPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ABOUTDLGPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// What a dialog with nothing but OK and Cancel does: centred on opening, OK ends with 1, Cancel,
// Esc and the system menu's Close with 0. Both dialogs above are this.
LRESULT okCancelDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The program's resources: dialog templates of both series, menu 100, strings, icon 1001.
extern const win16::ResourceTable Resources;

}  // namespace vdlw
