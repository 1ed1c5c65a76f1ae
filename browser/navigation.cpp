// Moving a browser between matches and files, finding text in it, and its title.
#include "browserids.h"
#include "browserrecord.h"

#include "blockscan.h"
#include "dos.h"
#include "formatline.h"
#include "matcher.h"
#include "matchstore.h"
#include "sharedrecords.h"
#include "visiblename.h"

#include "pm.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Steps a browser through the match records and shows each match, either by searching the text
// already loaded or by having the frame load another file. navigate changes CurrentRecord first,
// because both showCurrent and the load command work from it. findInBrowser then selects the text
// and sends the title command to the frame. "Find other" takes the same search path but starts at
// the cursor, and at the end of a part it may go on to the next. Dialogs and message boxes can
// outlast the browser, so stillOpen must be asked before the record is used again.
constexpr std::size_t kMaxTitle = 255;

// There is no bounds check: r must lie in 0..App.RecordCount - 1.
const MatchRecord& record(int r)
{
    return MatchTable[static_cast<std::size_t>(r)];
}

bool isDirectory(int r)
{
    return record(r).value == kDirectoryRecord;
}

// One step over the records, skipping one directory record; may leave 0..count-1 (the caller
// tests the bounds before the record is looked at).
int stepBack(int r)
{
    --r;
    // With a directory record at 0, a step back from 1 gives -1, which navigate takes as the
    // beginning.
    if (r >= 0 && isDirectory(r))
        --r;
    return r;
}

int stepForward(int r, int count)
{
    ++r;
    // With a count of 5, a step from 4 gives 5, and the bound is tested first so that record 5 is
    // not read.
    if (r < count && isDirectory(r))
        ++r;
    return r;
}

void reload(HWND frame)
{
    // Sent, not posted: the frame has handled the command when this returns, so CurrentRecord must
    // be set before the call.
    WinSendMsg(frame, WM_COMMAND, MPFROMSHORT(IDB_LOAD), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
}

void showCurrent(HWND frame, BrowserRecord* rec)
{
    if (stretchHolds(rec, rec->CurrentRecord))
        showRecordMatch(frame, rec);
    else
        reload(frame);
}

// The part shown is one of a larger file, read to its planned end: the file goes on after it.
bool fileGoesOn(const BrowserRecord* rec)
{
    return rec->LoadedFile && !rec->shown.whole && rec->shownEnd >= rec->shown.end && rec->shown.end < rec->loadLimit;
}

// Find other from the cursor: in the part shown, then on through the rest of the file on the
// loader, and at the file's end one question whether to go on from its start.
void findOther(HWND frame, BrowserRecord* rec)
{
    char title[300] = "";
    WinQueryWindowText(frame, sizeof title, title);
    rec->titleBeforeSeek = title;
    rec->seekWrapped = false;
    const IPT cursor = static_cast<IPT>(
        WinSendMsg(rec->EditorHwnd, MLM_QUERYSEL, MPFROMLONG(MLFQS_CURSORSEL), 0));
    if (findOtherFrom(frame, rec, cursor))
        return;
    if (fileGoesOn(rec))
        postSeek(frame, rec, rec->shownEnd, rec->loadLimit, rec->firstLine + rec->lineFeeds);
    else
        offerWrapAround(frame, rec);
}

// Selects [min, max) of the editor with the cursor after it, nine lines from the top; the title
// says whether it was found; the editor gets the focus.
void selectFound(HWND frame, HWND editor, bool found, IPT min, IPT max)
{
    if (found) {
        const auto line = static_cast<LONG>(WinSendMsg(editor, MLM_LINEFROMCHAR, MPFROMLONG(min), 0));
        const LONG first = std::max<LONG>(0, line - 8);
        const MRESULT firstChar = WinSendMsg(editor, MLM_CHARFROMLINE, MPFROMLONG(first), 0);
        WinSendMsg(editor, MLM_SETFIRSTCHAR, firstChar, 0);
        WinSendMsg(editor, MLM_SETSEL, MPFROMLONG(min), MPFROMLONG(max));
    }
    WinShowWindow(editor, TRUE);
    WinSendMsg(frame, WM_COMMAND, MPFROMSHORT(IDB_TITLE), MPFROMSHORT(found ? 0 : 1));
    WinSetFocus(HWND_DESKTOP, editor);
}

IPT charFromOffset(HWND editor, std::uint64_t offset)
{
    return static_cast<IPT>(WinSendMsg(editor, MLM_CHARFROMOFFSET, static_cast<MPARAM>(offset), 0));
}

// The first match at or after editor position `start` of the part shown, found by the search
// engine's matcher in the part's text as the search read it (decoded, as the editor holds it):
// its extent in *min and *max. Answers -1 when the bytes cannot be read again or the editor has
// no map of them (the caller then searches the editor's text).
int matchInPart(const BrowserRecord* rec, IPT start, IPT* min, IPT* max)
{
    if (!rec->LoadedFile || rec->shownEnd <= rec->shown.start || charFromOffset(rec->EditorHwnd, 0) < 0)
        return -1;
    std::string bytes;
    FindOtherPattern pattern;
    if (!loadedBytes(rec, &bytes) || !makeFindOtherPattern(FindOtherText, FindOtherRegex, FindOtherWords, &pattern))
        return -1;
    // The matches in order, as a search finds them; the first one at or after the cursor (an
    // empty one after it) is the one asked for.
    struct First {
        HWND editor;
        IPT start;
        IPT min = 0, max = 0;
        bool found = false;
    } first{rec->EditorHwnd, start};
    ScanCursor cursor;
    scanBlock(pattern.scan, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &cursor,
              [](void* context, const BlockMatch& m) {
                  auto& f = *static_cast<First*>(context);
                  const IPT at = charFromOffset(f.editor, m.pos);
                  if (at < f.start || (m.length == 0 && at == f.start))
                      return true;
                  f.found = true;
                  f.min = at;
                  f.max = charFromOffset(f.editor, m.pos + m.length);
                  return false;
              },
              &first);
    *min = first.min;
    *max = first.max;
    return first.found ? 1 : 0;
}

// The editor's own search for text from `start`, not case-sensitive: the extent found.
bool searchEditor(HWND editor, const char* text, IPT start, IPT* min, IPT* max)
{
    if (!text || !text[0])
        return false;
    WinShowWindow(editor, FALSE);
    MLE_SEARCHDATA search;
    search.pchFind = text;
    search.iptStart = start;
    search.iptStop = -1;
    const bool found = WinSendMsg(editor, MLM_SEARCH, MPFROMLONG(MLFSEARCH_SELECTMATCH), MPFROMP(&search)) != 0;
    if (found) {
        *min = static_cast<IPT>(WinSendMsg(editor, MLM_QUERYSEL, MPFROMLONG(MLFQS_MINSEL), 0));
        *max = static_cast<IPT>(WinSendMsg(editor, MLM_QUERYSEL, MPFROMLONG(MLFQS_MAXSEL), 0));
    }
    return found;
}

// The file's line (and, in a file shown as its bytes, the offset) of a hit at editor position
// `at` of the part shown, for the title.
void noteHit(BrowserRecord* rec, IPT at)
{
    rec->hitShown = false;
    const auto offset = static_cast<std::int64_t>(WinSendMsg(rec->EditorHwnd, MLM_OFFSETFROMCHAR, MPFROMLONG(at), 0));
    std::string bytes;
    if (offset < 0 || !loadedBytes(rec, &bytes))
        return;
    const auto upTo = std::min<std::size_t>(static_cast<std::size_t>(offset), bytes.size());
    rec->hitLine = rec->firstLine + static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.begin() + upTo, '\n'));
    rec->hitOffset = rec->shown.start + static_cast<std::uint64_t>(offset);
    rec->hitShown = true;
}

// Cuts a text to at most `most` bytes, never inside a UTF-8 sequence.
void cutTitle(std::string* t, std::size_t most = kMaxTitle)
{
    if (t->size() <= most)
        return;
    std::size_t n = most;
    // Byte n is the first one dropped; while it is a continuation byte, the cut moves back to the
    // lead byte. A two-byte character cut at 1 is dropped whole, leaving an empty text.
    while (n > 0 && (static_cast<unsigned char>((*t)[n]) & 0xC0) == 0x80)
        --n;
    t->resize(n);
}

template <typename... Args>
std::string format(const char* fmt, Args... args)
{
    const int n = std::snprintf(nullptr, 0, fmt, args...);
    if (n <= 0)
        return {};
    // One byte more than the length, because snprintf also writes a terminating zero; the resize
    // below takes it off again.
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), fmt, args...);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

HWND resultList()
{
    return static_cast<HWND>(reinterpret_cast<std::uintptr_t>(App.ListHwnd));
}

// After a dialog or a message box, which run their own loops: whether the browser is still open
// (closed, its record is gone with it).
bool stillOpen(HWND frame, const BrowserRecord* rec)
{
    // The pointer is only compared, not followed, since rec may be freed by now. The comparison
    // also rules out another window that has taken over the handle.
    return WinIsWindow(0, frame) && WinQueryWindowPtr(frame, QWL_USER) == rec;
}

// The file's own last line in the part shown.
unsigned long long lastLineShown(const BrowserRecord* rec)
{
    const std::uint64_t feeds = rec->lineFeeds - (rec->endsWithLineFeed && rec->lineFeeds > 0 ? 1 : 0);
    return rec->firstLine + feeds;
}

// What the title adds when a part of the file is shown: its lines, or the bytes of a binary file.
std::string partShown(const BrowserRecord* rec)
{
    if (!rec || rec->shown.whole || !rec->LoadedFile || rec->shownEnd <= rec->shown.start)
        return {};
    if (rec->loadBinary)
        return format(browserText(IDS_TITLEPARTBYTES), static_cast<unsigned long long>(rec->shown.start),
                      static_cast<unsigned long long>(rec->shownEnd > rec->shown.start ? rec->shownEnd - 1 : rec->shown.start));
    return format(browserText(IDS_TITLEPARTLINES), static_cast<unsigned long long>(rec->firstLine), lastLineShown(rec));
}

}  // namespace

IPT startPosition(const BrowserRecord* rec, int r)
{
    const HWND editor = rec->EditorHwnd;
    const MatchRecord& m = record(r);
    if (m.value <= 0 || static_cast<std::uint64_t>(m.value) <= rec->shown.start)
        return 0;
    const auto offset = static_cast<std::int64_t>(loadedOffsetOf(rec, static_cast<std::uint64_t>(m.value)));
    const auto pos = static_cast<IPT>(WinSendMsg(editor, MLM_CHARFROMOFFSET, static_cast<MPARAM>(offset), 0));
    if (pos >= 0)
        return pos;
    // Without the editor's map: every line before the match ended with CR LF.
    return static_cast<IPT>(std::max<std::int64_t>(0, offset - static_cast<std::int64_t>(m.line) + 1));
}

bool stretchHolds(const BrowserRecord* rec, int r)
{
    const MatchRecord& m = record(r);
    if (!rec->LoadedFile || rec->LoadedFile != m.path)
        return false;
    if (rec->shown.whole)
        return true;
    const std::uint64_t at = m.value > 0 ? static_cast<std::uint64_t>(m.value) : 0;
    return at >= rec->shown.start && at + m.length <= rec->shownEnd;
}

void offerWrapAround(HWND frame, BrowserRecord* rec)
{
    const std::string text = format(browserText(IDS_WRAPAROUND), FindOtherText);
    const ULONG answer = WinMessageBox(HWND_DESKTOP, frame, text.c_str(), browserText(IDS_BROWSERPROGRAM), 0,
                                       MB_YESNO | MB_QUERY | MB_MOVEABLE);
    if (answer != MBID_YES || !stillOpen(frame, rec))
        return;
    rec->seekWrapped = true;
    // The file before the part shown on the loader, then the part itself from its top.
    if (rec->LoadedFile && !rec->shown.whole && rec->shown.start > 0)
        postSeek(frame, rec, 0, rec->shown.start, 1);
    else
        findOtherFrom(frame, rec, 0);
}

void seekDone(HWND frame, BrowserRecord* rec, int rc)
{
    if (rec->cancelled) {
        WinSetWindowText(frame, rec->titleBeforeSeek.c_str());
        WinSetFocus(HWND_DESKTOP, rec->EditorHwnd);
        return;
    }
    if (rc == 0 && rec->seekFound) {
        loadHitPart(frame, rec);
        return;
    }
    if (rc != 0) {
        browserBeep();
        WinSendMsg(frame, WM_COMMAND, MPFROMSHORT(IDB_TITLE), MPFROMSHORT(1));
        return;
    }
    if (rec->seekWrapped)
        findOtherFrom(frame, rec, 0);
    else
        offerWrapAround(frame, rec);
}

void showHit(HWND frame, BrowserRecord* rec)
{
    const HWND editor = rec->EditorHwnd;
    rec->hitShown = true;
    rec->hitLine = rec->seekLine;
    rec->hitOffset = rec->seekHit;
    selectFound(frame, editor, true, charFromOffset(editor, loadedOffsetOf(rec, rec->seekHit)),
                charFromOffset(editor, loadedOffsetOf(rec, rec->seekHit + rec->seekLength)));
}

void setSeekTitle(HWND frame, const BrowserRecord* rec, unsigned percent)
{
    std::string title = format(browserText(IDS_SEEKING), visibleName(shownPath(rec->loadPath)).c_str(),
                               rec->seekText.c_str(), percent);
    cutTitle(&title);
    WinSetWindowText(frame, title.c_str());
}

bool findInBrowser(HWND frame, HWND editor, const char* text, IPT start)
{
    IPT min = 0, max = 0;
    const bool found = searchEditor(editor, text, start, &min, &max);
    selectFound(frame, editor, found, min, max);
    return found;
}

bool findOtherFrom(HWND frame, BrowserRecord* rec, IPT start)
{
    IPT min = 0, max = 0;
    int found = FindOtherRegex || FindOtherWords ? matchInPart(rec, start, &min, &max) : -1;
    if (found < 0)
        found = searchEditor(rec->EditorHwnd, FindOtherText, start, &min, &max) ? 1 : 0;
    if (found == 1)
        noteHit(rec, min);
    selectFound(frame, rec->EditorHwnd, found == 1, min, max);
    return found == 1;
}

void showRecordMatch(HWND frame, BrowserRecord* rec)
{
    rec->hitShown = false;
    const int r = rec->CurrentRecord;
    const MatchRecord& m = record(r);
    if (!Settings.RegularExpression || m.value < 0 || charFromOffset(rec->EditorHwnd, 0) < 0) {
        findInBrowser(frame, rec->EditorHwnd, Settings.LastSearch, startPosition(rec, r));
        return;
    }
    // A pattern's match is where and as long as the search found it: the same matcher found it.
    const auto at = static_cast<std::uint64_t>(m.value);
    selectFound(frame, rec->EditorHwnd, true, charFromOffset(rec->EditorHwnd, loadedOffsetOf(rec, at)),
                charFromOffset(rec->EditorHwnd, loadedOffsetOf(rec, at + m.length)));
}

void setBrowserTitle(HWND frame, bool notFound, int r)
{
    if (r < 0 || r >= App.RecordCount)
        return;
    const MatchRecord& m = record(r);
    const HWND list = resultList();
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(LIT_NONE), MPFROMSHORT(FALSE));
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(m.listPos), MPFROMSHORT(TRUE));
    WinSendMsg(list, LM_SETTOPINDEX, MPFROMSHORT(std::max(0, static_cast<int>(m.listPos) - 5)), 0);

    // The name as the list shows it: one line, and never looking like another name.
    const std::string shown = visibleName(shownPath(m.path ? m.path : ""));
    const char* path = shown.c_str();
    const auto* rec = static_cast<const BrowserRecord*>(WinQueryWindowPtr(frame, QWL_USER));
    const std::string part = partShown(rec);
    std::string title;
    if (!notFound) {
        // The place of what is highlighted: a hit of Find other, or the record's match.
        const bool hit = rec && rec->hitShown;
        title = format(browserText(IDS_TITLEMATCH), path, r, App.RecordCount - 1);
        if (m.binary == 1)
            title += format(browserText(IDS_TITLEOFFSET),
                            static_cast<unsigned long long>(hit ? rec->hitOffset : static_cast<std::uint64_t>(m.value)));
        else
            title += format(browserText(IDS_TITLELINE), static_cast<unsigned long long>(hit ? rec->hitLine : m.line));
    } else if (Settings.LastSearch[0]) {
        title = format(browserText(IDS_TITLENOTFOUND), path);
    } else {
        title = path;
    }
    // The part shown stays readable beside a long path.
    cutTitle(&title, kMaxTitle - std::min(part.size(), kMaxTitle));
    title += part;
    WinSetWindowText(frame, title.c_str());
}

void navigate(HWND frame, BrowserRecord* rec, unsigned short command)
{
    const int count = App.RecordCount;
    if (count <= 0)
        return;
    switch (command) {
    case IDB_PREVIOUS: {
        const int r = stepBack(rec->CurrentRecord);
        if (r < 0) {
            browserBeep();
            // Stays on the first match: record 1 when record 0 is a directory. The editor and
            // title are left as they are.
            rec->CurrentRecord = static_cast<std::int16_t>(isDirectory(0) && count > 1 ? 1 : 0);
            return;
        }
        rec->CurrentRecord = static_cast<std::int16_t>(r);
        showCurrent(frame, rec);
        return;
    }
    case IDB_NEXT: {
        const int r = stepForward(rec->CurrentRecord, count);
        if (r > count - 1) {
            browserBeep();
            rec->CurrentRecord = static_cast<std::int16_t>(count - 1);
            return;
        }
        rec->CurrentRecord = static_cast<std::int16_t>(r);
        showCurrent(frame, rec);
        return;
    }
    case IDB_PREVFILE:
    case IDB_NEXTFILE: {
        const bool back = command == IDB_PREVFILE;
        int r = rec->CurrentRecord;
        // Steps until the path differs, so going back lands on the last match of the file before.
        // After a failed load LoadedFile is null, the loop ends at once, and the current record's
        // file is tried again.
        while (record(r).path == rec->LoadedFile) {
            r = back ? stepBack(r) : stepForward(r, count);
            if (r < 0 || r > count - 1) {
                // CurrentRecord has not been changed yet, so the browser stays on its match when
                // there is no further file.
                browserBeep();
                return;
            }
        }
        rec->CurrentRecord = static_cast<std::int16_t>(r);
        reload(frame);
        return;
    }
    case IDB_FINDOTHER:
        if (runFindOtherDialog(frame) && stillOpen(frame, rec))
            findOther(frame, rec);
        return;
    case IDB_FINDNEXT:
        // The dialog comes up only while no text has been entered in this run; after that F3
        // searches at once.
        if (FindOtherText[0] == '\0' && !(runFindOtherDialog(frame) && stillOpen(frame, rec)))
            return;
        findOther(frame, rec);
        return;
    default: return;
    }
}
