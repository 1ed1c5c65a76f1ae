// The browser's own records and routines, shared by its files (and its tests).
#pragma once

#include "pmdef.h"

#include <atomic>
#include <mutex>
#include <cstdint>
#include <string>
#include <vector>

struct RunState;

// One open browser, on the heap; the frame keeps it in window word 0.
struct BrowserRecord {
    HWND FrameHwnd = 0;
    HWND EditorHwnd = 0;
    std::int16_t CurrentRecord = 0;
    const char* LoadedFile = nullptr;   // the NameTable entry of the loaded file; null after a failure

    // What the load in progress reads: copied when it is posted, so the loader never touches the
    // match store.
    std::string loadPath;
    std::uint64_t loadLimit = 0;
    // Blocks the last load imported (written by the loader before its reply).
    int loadBlocks = 0;
    // Main thread only: a load was posted and its reply has not been handled yet.
    bool awaitingReply = false;
    // Guarded by browserLoadLock(): the loader worker still uses the record; closed: the browser
    // is gone and the worker frees the record when it lets go of it.
    bool workerHolds = false;
    bool closed = false;
    std::atomic<bool> cancelled{false};
};

// The records of all open browsers; null while none is open.
extern std::vector<BrowserRecord*>* OpenBrowsers;
// Text of the last "Find other" (at most 79 characters), shared by all browsers.
extern char FindOtherText[80];

std::mutex& browserLoadLock();
// Called by the loader worker when it is done with the record: false when the browser was closed
// meanwhile (the record is then freed and must not be used again).
bool releaseLoadRecord(BrowserRecord* rec);

MRESULT wpBrowserFrame(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT wpBrowserEditor(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT wpFindOtherDlg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// On the loader worker: fills the browser's editor with its file. 0, or the system's error code
// of getting the transfer buffer (8) or of opening the file.
int loadBrowserFile(RunState* run, BrowserRecord* rec);

// Finds text in the editor from position start (case-blind), scrolls it to the ninth visible line
// and selects it with the cursor after it; sets the title (command 123) and gives the editor the
// focus. Whether it was found.
bool findInBrowser(HWND frame, HWND editor, const char* text, IPT start);
// Command 123: selects record r's line alone in the result list, sixth from the top, and sets
// the frame's title for r (found, not found, or the bare path without a search text).
void setBrowserTitle(HWND frame, bool notFound, int r);
// Commands 291-294, 296, 297 of a browser.
void navigate(HWND frame, BrowserRecord* rec, unsigned short command);
// The editor position of record r's match (from its byte offset in the loaded text).
IPT startPosition(HWND editor, int r);
// Runs dialog 113 owned by the frame; true after OK.
bool runFindOtherDialog(HWND frame);
// 200 Hz for 100 ms when Sound is on.
void browserBeep();
