// The browser's own records and routines, shared by its files (and its tests).
#pragma once

#include "pmdef.h"
#include "stretch.h"
#include "textdecode.h"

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
    std::uint64_t loadLimit = 0;      // the file's size when it was searched
    std::uint64_t loadAt = 0;         // the match to show (its byte offset), or where the next part begins
    std::size_t loadLength = 0;       // bytes of that match
    std::uint64_t loadLine = 0;       // its line; or, for the next part, the line at loadAt
    std::uint64_t loadCapacity = 0;   // most bytes the editor takes
    bool loadBinary = false;          // shown as bytes
    bool loadNextPart = false;        // the part of the file that follows the one shown
    TextEncoding loadEncoding = TextEncoding::Auto;   // the files' encoding as the search read them
    // Written by the loader before its reply: the blocks imported, the part placed and how far it
    // was read, and the file's own line at its start with the line feeds it holds.
    int loadBlocks = 0;
    Stretch shown;
    std::uint64_t shownEnd = 0;
    std::uint64_t firstLine = 1;
    std::uint64_t lineFeeds = 0;
    bool endsWithLineFeed = false;
    // How the part shown was read: a file of its own bytes (or UTF-8 after its mark) is loaded as
    // bytes from shown.start on; a decoded one keeps its text, with checkpoints that map it to the
    // file's offsets.
    TextForm loadedForm = TextForm::Raw;
    std::string decodedText;
    std::vector<DecodeCheckpoint> checkpoints;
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
// Text of the last "Find other" (at most 79 characters), shared by all browsers, and how it is
// searched: as a regular expression, as whole words (the main window's two boxes, in the dialog).
extern char FindOtherText[80];
extern bool FindOtherRegex;
extern bool FindOtherWords;

std::mutex& browserLoadLock();
// Called by the loader worker when it is done with the record: false when the browser was closed
// meanwhile (the record is then freed and must not be used again).
bool releaseLoadRecord(BrowserRecord* rec);

// The place in the loaded text (its byte offset, as the editor imported it) of the file offset
// `offset`; 0 before the part shown, its end after it. Every file offset a browser shows goes
// through it.
std::uint64_t loadedOffsetOf(const BrowserRecord* rec, std::uint64_t offset);
// The loaded text's bytes as the editor holds them: the decoded text, or the file's bytes of the
// part shown read again. False when they cannot be read.
bool loadedBytes(const BrowserRecord* rec, std::string* bytes);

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
// "Find other" from position start: FindOtherText as the dialog's boxes say, through the search's
// own matcher when a box is ticked (else as findInBrowser). Whether it was found.
bool findOtherFrom(HWND frame, BrowserRecord* rec, IPT start);
// Shows the current record's match: its own extent selected, as the search found it.
void showRecordMatch(HWND frame, BrowserRecord* rec);
// Command 123: selects record r's line alone in the result list, sixth from the top, and sets
// the frame's title for r (found, not found, or the bare path without a search text).
void setBrowserTitle(HWND frame, bool notFound, int r);
// Commands 291-294, 296, 297 of a browser.
void navigate(HWND frame, BrowserRecord* rec, unsigned short command);
// The editor position of record r's match (from its file offset, mapped to the loaded text).
IPT startPosition(const BrowserRecord* rec, int r);
// Whether the loaded text holds the whole match of record r (of the loaded file).
bool stretchHolds(const BrowserRecord* rec, int r);
// Command 124 for the part of the loaded file after the one shown: a fresh editor, the load posted;
// the reply goes on with "Find other" from the part's start.
void loadNextPart(HWND frame, BrowserRecord* rec);
// Called when "Find other" found nothing up to the end of a part that is not the file's end:
// offers to search on in the next part and loads it when the user agrees.
void offerNextPart(HWND frame, BrowserRecord* rec);
// Runs dialog 113 owned by the frame; true after OK.
bool runFindOtherDialog(HWND frame);
// 200 Hz for 100 ms when Sound is on.
void browserBeep();
