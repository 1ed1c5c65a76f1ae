// The browser's own records and routines, shared by its files (and its tests).
#pragma once

#include "blockscan.h"
#include "matcher.h"
#include "pmdef.h"
#include "stretch.h"
#include "textdecode.h"

#include <atomic>
#include <mutex>
#include <cstdint>
#include <memory>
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
    bool loadHit = false;             // the part placed around a hit of "Find other" at loadAt
    TextEncoding loadEncoding = TextEncoding::Auto;   // the files' encoding as the search read them
    // A search on through the file for "Find other" instead of a load: the text and how it is
    // searched, copied when it is posted, from loadAt (its line loadLine) up to seekEnd. The
    // editor and the part shown are left as they are; the loader answers in seekFound, seekHit,
    // seekLength and seekLine, and posts UM_PROGRESS (mp1 the percentage) to the frame.
    bool loadSeek = false;
    std::string seekText;
    bool seekRegex = false;
    bool seekWords = false;
    std::uint64_t seekEnd = 0;
    bool seekFound = false;
    std::uint64_t seekHit = 0;
    std::size_t seekLength = 0;
    std::uint64_t seekLine = 0;
    // Main thread: the search on runs from the file's start, after the question to wrap around;
    // the title to give back when it is stopped.
    bool seekWrapped = false;
    std::string titleBeforeSeek;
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
    // Main thread: the selection is a hit of "Find other", and the title names its line in the
    // file (its offset in a binary file) rather than the record's.
    bool hitShown = false;
    std::uint64_t hitLine = 0;
    std::uint64_t hitOffset = 0;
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
// On the loader worker: searches the file for rec->seekText from rec->loadAt to rec->seekEnd, as
// the part shown was read (decoded when it is), with the search's own scanner, and posts its
// progress to `frame`; stops between blocks when rec->cancelled is set. 0 or the code of a
// failed open or read.
int seekBrowserFile(RunState* run, HWND frame, BrowserRecord* rec);

// "Find other"'s text as the scanner takes it: through the search's matcher for a pattern or
// whole words, else the literal kernel, case-blind. False when the pattern is refused.
struct FindOtherPattern {
    std::unique_ptr<Matcher> matcher;
    ScanPattern scan;
};
bool makeFindOtherPattern(const std::string& text, bool regex, bool words, FindOtherPattern* out);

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
// Posts the search on through the file from `from` (its line `line`) to `to` for FindOtherText;
// the menu bar's Esc item reads "ESC=Stop" and stops it until the reply.
void postSeek(HWND frame, BrowserRecord* rec, std::uint64_t from, std::uint64_t to, std::uint64_t line);
// The reply to a search on: the part that holds the hit is loaded, or, at the file's end, the
// question whether to wrap around is asked once; a stopped search leaves the browser as it was.
void seekDone(HWND frame, BrowserRecord* rec, int rc);
// "Find other" found nothing up to the file's end: asks once whether to go on from its start,
// and searches the file before the part shown, then the part, when the user agrees.
void offerWrapAround(HWND frame, BrowserRecord* rec);
// A fresh editor and the load of the part that holds the hit the search on found; the reply
// shows it with showHit.
void loadHitPart(HWND frame, BrowserRecord* rec);
// Selects the hit loaded by loadHitPart, the title naming its line.
void showHit(HWND frame, BrowserRecord* rec);
// The title while a search on runs: its percentage done.
void setSeekTitle(HWND frame, const BrowserRecord* rec, unsigned percent);
// Runs dialog 113 owned by the frame; true after OK.
bool runFindOtherDialog(HWND frame);
// 200 Hz for 100 ms when Sound is on.
void browserBeep();
