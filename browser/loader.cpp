// Loading a browser's file on the loader worker: the whole file, or the stretch of a larger one
// that holds the match. The editor is touched only through sent messages, so it changes on the
// main thread; the match store is not touched at all (what the load needs was copied into the
// record when it was posted).
#include "browser.h"
#include "browserrecord.h"

#include "dos.h"
#include "messagecodes.h"
#include "runstate.h"

#include "pm.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

constexpr std::size_t kTransferSize = 65535;
constexpr int kNotEnoughMemory = 8;

}  // namespace

std::mutex& browserLoadLock()
{
    static std::mutex m;
    return m;
}

namespace {

struct FileReader {
    dos::HFILE file;
};

int readPlaced(void* context, std::uint64_t offset, unsigned char* buffer, std::size_t n, std::size_t* got)
{
    return dos::readAt(static_cast<FileReader*>(context)->file, offset, buffer, n, got);
}

// The whole file, a block at a time from its start: cut after the first full block that reaches
// the size it had when it was searched, or by the editor when it is full.
void importWhole(RunState* run, BrowserRecord* rec, dos::HFILE file, unsigned char* buffer)
{
    const HWND editor = rec->EditorHwnd;
    IPT at = 0;
    std::uint64_t total = 0;
    while (run->Running && !rec->cancelled) {
        std::size_t got = 0;
        const int readRc = dos::readToEnd(file, buffer, kTransferSize, &got);
        const auto taken = static_cast<std::size_t>(WinSendMsg(editor, MLM_IMPORT, MPFROMP(&at), MPFROMLONG(got)));
        total += got;
        ++rec->loadBlocks;
        // A read error ends the load with what was read; a full editor takes no more.
        if (readRc != 0 || got < kTransferSize || total >= rec->loadLimit || taken < got)
            break;
    }
    rec->shownEnd = total;
}

// The stretch placed, a block at a time; the line feeds before the match give the file's own line
// at the stretch's start.
void importStretch(RunState* run, BrowserRecord* rec, dos::HFILE file, unsigned char* buffer)
{
    const HWND editor = rec->EditorHwnd;
    const Stretch& s = rec->shown;
    IPT at = 0;
    std::uint64_t pos = s.start, beforeMatch = 0, feeds = 0;
    bool lastFeed = false;
    while (pos < s.end && run->Running && !rec->cancelled) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kTransferSize, s.end - pos));
        std::size_t got = 0;
        const int readRc = dos::readAt(file, pos, buffer, want, &got);
        const auto taken = static_cast<std::size_t>(WinSendMsg(editor, MLM_IMPORT, MPFROMP(&at), MPFROMLONG(got)));
        unsigned char* const end = buffer + taken;
        feeds += static_cast<std::uint64_t>(std::count(buffer, end, '\n'));
        if (!rec->loadNextPart && pos < rec->loadAt) {
            const auto upTo = static_cast<std::size_t>(std::min<std::uint64_t>(taken, rec->loadAt - pos));
            beforeMatch += static_cast<std::uint64_t>(std::count(buffer, buffer + upTo, '\n'));
        }
        if (taken > 0)
            lastFeed = end[-1] == '\n';
        pos += taken;
        ++rec->loadBlocks;
        // A read error or a file cut short ends the load with what was read.
        if (readRc != 0 || got < want || taken < got)
            break;
    }
    rec->shownEnd = pos;
    rec->lineFeeds = feeds;
    rec->endsWithLineFeed = lastFeed;
    if (rec->loadNextPart)
        rec->firstLine = rec->loadLine;
    else
        rec->firstLine = rec->loadLine > beforeMatch ? rec->loadLine - beforeMatch : 1;
}

}  // namespace

int loadBrowserFile(RunState* run, BrowserRecord* rec)
{
    run->Running = true;
    const HWND editor = rec->EditorHwnd;
    rec->loadBlocks = 0;
    rec->shown = {};
    rec->shownEnd = 0;
    rec->lineFeeds = 0;
    rec->endsWithLineFeed = false;
    int rc = 0;
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kTransferSize]);
    if (!buffer) {
        rc = kNotEnoughMemory;
    } else {
        WinSendMsg(editor, MLM_SETIMPORTEXPORT, MPFROMP(buffer.get()), MPFROMLONG(kTransferSize));
        dos::HFILE file = dos::kNoFile;
        rc = dos::openFile(rec->loadPath, &file);
        if (rc == 0) {
            FileReader reader{file};
            const int placed =
                rec->loadNextPart
                    ? placeNextStretch(readPlaced, &reader, rec->loadLimit, rec->loadAt, rec->loadCapacity,
                                       rec->loadBinary, buffer.get(), kTransferSize, &rec->shown)
                    : placeStretch(readPlaced, &reader, rec->loadLimit, rec->loadAt, rec->loadLength,
                                   rec->loadCapacity, rec->loadBinary, buffer.get(), kTransferSize, &rec->shown);
            WinShowWindow(editor, FALSE);
            // A read that fails while the stretch is placed is a read error: nothing is shown.
            if (placed != 0)
                rec->shown = {rec->loadAt, rec->loadAt, false};
            else if (rec->shown.whole)
                importWhole(run, rec, file, buffer.get());
            else
                importStretch(run, rec, file, buffer.get());
            dos::closeFile(file);
        }
    }
    buffer.reset();
    WinShowWindow(editor, TRUE);
    run->Running = false;
    return rc;
}

MRESULT serveLoadRequest(RunState* run, MPARAM mp1, MPARAM mp2)
{
    const HWND frame = HWNDFROMMP(mp1);
    auto* rec = static_cast<BrowserRecord*>(PVOIDFROMMP(mp2));
    if (!rec)
        return 0;
    const int rc = loadBrowserFile(run, rec);
    if (!releaseLoadRecord(rec))
        return 0;
    WinPostMsg(frame, UM_REQUESTDONE, MPFROMLONG(UM_LOADFILE), MPFROMLONG(rc));
    return 0;
}
