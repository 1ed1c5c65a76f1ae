// The file browser of vdl2 as the main window and the loader worker call it. Every function but
// serveLoadRequest runs on the main thread.
//
// How it behaves where the old design left room:
// - The match is found from its byte offset (the editor maps offsets to positions as it decoded
//   the bytes), so LF line ends and UTF-8 text highlight the very match the record stands for.
// - A file the search decoded (UTF-16 by its mark, a code page when the search chose one) is
//   shown decoded by the same decoder, and a match's file offset is mapped into the decoded text
//   through its checkpoints; "Find other" searches that text. A UTF-8 mark is not shown. A part
//   of a decoded file is placed by what its text may take in the editor, at whole characters.
// - The editor takes 8 MiB of a text file and 1 MiB of a binary one (bytes make few, long lines,
//   which lay out slowly; BrowserCapacity in stretch.h). A larger file is shown by the part of
//   about that size that holds the match, beginning and ending at line ends where one is near
//   (never inside a character), and the title adds the file's own lines (or, in a binary file,
//   the bytes) of the part shown. F5 and F6 load another part only for a match outside the one
//   shown. "Find other" searches the part shown from the cursor; when the file goes on, the
//   loader searches the rest of it in one go with the search's own scanner (as the part was read:
//   decoded when it is), the progress in the title and Esc (the menu bar's "ESC=Stop") stopping
//   it, and the part that holds the hit is loaded. At the file's end one question offers to go on
//   from its start. The title then names the hit's own line (its offset in a binary file). A plain
//   text is case-blind for ASCII letters beyond the part shown, as the search is. A part is
//   placed by the file's size when it was searched, and a file that has shrunk since shows what
//   can still be read.
// - Keys that arrive while a file loads are dropped; Esc and Close still work. A browser closed
//   during a load cancels it after the block in hand; the loader frees its record.
// - A new search or sort closes every browser (closeAllBrowsers), so none steps through records
//   that were renumbered or freed.
#pragma once

#include "pmdef.h"

struct RunState;

// Command 211 (View): opens a browser on the first selected line of the result list
// (App.ListHwnd; a directory line stands for the match after it) and starts loading its file on
// the loader worker (LoaderRun.ObjectHwnd). Returns the browser's frame, or 0 when no line is
// selected or the window could not be made (an error box has then been shown). The browser owns
// its record; the caller keeps nothing.
HWND createBrowser(HWND mainWindow);

// The loader worker's handling of UM_LOADFILE (mp1 the browser frame, mp2 its record), called by
// its object window procedure: loads the file with loadBrowserFile and posts UM_REQUESTDONE
// (mp1 UM_LOADFILE, mp2 the result) to the frame. A browser closed meanwhile gets no reply; its
// record is freed here instead. Returns 0 (the object window's answer).
MRESULT serveLoadRequest(RunState* run, MPARAM mp1, MPARAM mp2);

// Destroys every open browser. Called by the main window when the program ends
// (WM_SAVEAPPLICATION, after the workers have ended) and before a search or a sort is posted:
// those empty or reorder the match store that the browsers stand on, so no browser outlives the
// records it refers to. A load still running is cancelled; its record is freed when the loader
// worker lets go of it.
void closeAllBrowsers();

// The number of open browsers.
int openBrowserCount();
