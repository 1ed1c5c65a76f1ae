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
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr std::size_t kTransferSize = 65535;
constexpr int kNotEnoughMemory = 8;
// File bytes decoded at a time: their UTF-8 (at most three bytes for each) fits the transfer buffer.
constexpr std::size_t kDecodeSize = (kTransferSize - 4) / 3 & ~std::size_t{3};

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
    std::uint64_t total = rec->shown.start;
    while (run->Running && !rec->cancelled) {
        std::size_t got = 0;
        const int readRc = dos::readAt(file, total, buffer, kTransferSize, &got);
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
        if (pos < rec->loadAt) {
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
    rec->firstLine = rec->loadLine > beforeMatch ? rec->loadLine - beforeMatch : 1;
}

bool isUtf16(TextForm form)
{
    return form == TextForm::Utf16LE || form == TextForm::Utf16BE;
}

// The form the file is read in, as the search read it (a binary file is shown as its bytes), and
// the bytes of its mark.
TextForm formOf(const BrowserRecord* rec, dos::HFILE file, std::size_t* mark)
{
    unsigned char head[4];
    std::size_t got = 0;
    *mark = 0;
    if (rec->loadBinary || dos::readAt(file, 0, head, sizeof head, &got) != 0)
        return TextForm::Raw;
    const TextForm form = textFormOf(rec->loadEncoding, head, got, mark);
    if (form == TextForm::Raw)
        *mark = 0;
    return form;
}

bool isRaw(TextForm form)
{
    return form == TextForm::Raw || form == TextForm::Utf8Mark;
}

// A part begins after the mark and, in UTF-16, at a unit: a line feed found by its byte leaves
// the part one byte into the unit after it in UTF-16LE. It ends at a unit too.
void alignToForm(BrowserRecord* rec, std::size_t mark)
{
    Stretch& s = rec->shown;
    s.start = std::max<std::uint64_t>(s.start, mark);
    s.end = std::max(s.end, s.start);
    if (!isUtf16(rec->loadedForm))
        return;
    if ((s.start - mark) % 2 != 0)
        ++s.start;
    if (!s.whole && (s.end - mark) % 2 != 0 && s.end < rec->loadLimit)
        ++s.end;
}

// The part placed, or the whole file, decoded a stretch at a time with the search's decoder; the
// decoded text and its checkpoints stay in the record for the offsets and for "Find other".
void importDecoded(RunState* run, BrowserRecord* rec, dos::HFILE file, unsigned char* buffer)
{
    const HWND editor = rec->EditorHwnd;
    const TextDecoder decoder(rec->loadedForm, rec->loadEncoding);
    const std::uint64_t end = rec->shown.whole ? rec->loadLimit : rec->shown.end;
    std::unique_ptr<unsigned char[]> raw(new (std::nothrow) unsigned char[kDecodeSize]);
    if (!raw)
        return;
    IPT at = 0;
    std::uint64_t pos = rec->shown.start;
    bool first = true;
    while (pos < end && run->Running && !rec->cancelled) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kDecodeSize, end - pos));
        std::size_t got = 0;
        const int readRc = dos::readAt(file, pos, raw.get(), want, &got);
        // A part that begins with the second half of a surrogate pair begins after it.
        if (first && !rec->shown.whole && isUtf16(rec->loadedForm) && got >= 2) {
            const unsigned unit = rec->loadedForm == TextForm::Utf16LE ? raw[1] : raw[0];
            if (unit >= 0xDC && unit < 0xE0) {
                pos += 2;
                rec->shown.start = pos;
                continue;
            }
        }
        first = false;
        // The file's end (or where a read stopped short) ends the last character; a part's end
        // leaves a character it cuts unread.
        const bool last = readRc != 0 || got < want || (pos + got >= rec->loadLimit);
        std::size_t consumed = 0;
        const std::size_t base = rec->decodedText.size();
        const std::size_t n = decoder.decode(raw.get(), got, pos, last, buffer, base, &rec->checkpoints, &consumed);
        const auto taken = static_cast<std::size_t>(WinSendMsg(editor, MLM_IMPORT, MPFROMP(&at), MPFROMLONG(n)));
        rec->decodedText.append(reinterpret_cast<const char*>(buffer), taken);
        ++rec->loadBlocks;
        if (taken < n) {
            // A full editor: the part ends with the text it took.
            while (!rec->checkpoints.empty() && rec->checkpoints.back().decoded > base + taken)
                rec->checkpoints.pop_back();
            if (!rec->checkpoints.empty())
                pos = decoder.fileOffsetOf(reinterpret_cast<const unsigned char*>(rec->decodedText.data()),
                                           rec->checkpoints.back(), base + taken);
            break;
        }
        pos += consumed;
        if (readRc != 0 || got < want || consumed == 0)
            break;
    }
    rec->shownEnd = pos;
    const std::string& text = rec->decodedText;
    rec->lineFeeds = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
    rec->endsWithLineFeed = !text.empty() && text.back() == '\n';
    if (rec->shown.whole) {
        rec->firstLine = 1;
    } else {
        const auto upTo = static_cast<std::ptrdiff_t>(loadedOffsetOf(rec, rec->loadAt));
        const auto beforeMatch = static_cast<std::uint64_t>(std::count(text.begin(), text.begin() + upTo, '\n'));
        rec->firstLine = rec->loadLine > beforeMatch ? rec->loadLine - beforeMatch : 1;
    }
}

}  // namespace

std::uint64_t loadedOffsetOf(const BrowserRecord* rec, std::uint64_t offset)
{
    if (offset <= rec->shown.start)
        return 0;
    if (isRaw(rec->loadedForm))
        return offset - rec->shown.start;
    const auto& cps = rec->checkpoints;
    const auto after = std::upper_bound(cps.begin(), cps.end(), offset,
                                        [](std::uint64_t at, const DecodeCheckpoint& c) { return at < c.file; });
    if (after == cps.begin())
        return 0;
    const TextDecoder decoder(rec->loadedForm, rec->loadEncoding);
    const auto* text = reinterpret_cast<const unsigned char*>(rec->decodedText.data());
    return decoder.decodedPositionOf(text, rec->decodedText.size(), *(after - 1), offset);
}

bool loadedBytes(const BrowserRecord* rec, std::string* bytes)
{
    if (!isRaw(rec->loadedForm)) {
        *bytes = rec->decodedText;
        return true;
    }
    bytes->assign(static_cast<std::size_t>(rec->shownEnd - rec->shown.start), '\0');
    dos::HFILE file = dos::kNoFile;
    std::size_t got = 0;
    if (!rec->LoadedFile || dos::openFile(rec->LoadedFile, &file) != 0)
        return false;
    const int rc = dos::readAt(file, rec->shown.start, bytes->data(), bytes->size(), &got);
    dos::closeFile(file);
    bytes->resize(got);
    return rc == 0;
}

int loadBrowserFile(RunState* run, BrowserRecord* rec)
{
    run->Running = true;
    const HWND editor = rec->EditorHwnd;
    rec->loadBlocks = 0;
    rec->shown = {};
    rec->shownEnd = 0;
    rec->lineFeeds = 0;
    rec->endsWithLineFeed = false;
    rec->loadedForm = TextForm::Raw;
    rec->decodedText.clear();
    rec->checkpoints.clear();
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
            std::size_t mark = 0;
            rec->loadedForm = formOf(rec, file, &mark);
            // A decoded character takes up to three bytes of the editor for one of a code page,
            // for two of UTF-16: the part is placed by what its text may take.
            const std::uint64_t capacity = rec->loadedForm == TextForm::CodePage ? rec->loadCapacity / 3
                                           : isUtf16(rec->loadedForm)            ? rec->loadCapacity / 3 * 2
                                                                                  : rec->loadCapacity;
            const int placed = placeStretch(readPlaced, &reader, rec->loadLimit, rec->loadAt, rec->loadLength,
                                            capacity, rec->loadBinary, buffer.get(), kTransferSize, &rec->shown);
            alignToForm(rec, mark);
            WinShowWindow(editor, FALSE);
            // A read that fails while the stretch is placed is a read error: nothing is shown.
            if (placed != 0)
                rec->shown = {rec->loadAt, rec->loadAt, false};
            else if (!isRaw(rec->loadedForm))
                importDecoded(run, rec, file, buffer.get());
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

namespace {

// File bytes a search on reads at a time.
constexpr std::size_t kSeekBlock = std::size_t{1} << 20;

struct FirstHit {
    bool found = false;
    std::size_t pos = 0;
    std::size_t length = 0;
};

bool takeFirst(void* context, const BlockMatch& m)
{
    auto& hit = *static_cast<FirstHit*>(context);
    hit.found = true;
    hit.pos = m.pos;
    hit.length = m.length;
    return false;
}

// The file offset of position `pos` of a decoded text, through the last checkpoint at or before it.
std::uint64_t fileOffsetIn(const TextDecoder& decoder, const std::vector<unsigned char>& text,
                           const std::vector<DecodeCheckpoint>& cps, std::uint64_t start, std::size_t pos)
{
    const auto after = std::upper_bound(cps.begin(), cps.end(), pos,
                                        [](std::size_t at, const DecodeCheckpoint& c) { return at < c.decoded; });
    if (after == cps.begin())
        return start;
    return decoder.fileOffsetOf(text.data(), *(after - 1), pos);
}

}  // namespace

int seekBrowserFile(RunState* run, HWND frame, BrowserRecord* rec)
{
    run->Running = true;
    rec->seekFound = false;
    FindOtherPattern pattern;
    dos::HFILE file = dos::kNoFile;
    int rc = 0;
    if (!makeFindOtherPattern(rec->seekText, rec->seekRegex, rec->seekWords, &pattern)) {
        run->Running = false;
        return 0;
    }
    if ((rc = dos::openFile(rec->loadPath, &file)) != 0) {
        run->Running = false;
        return rc;
    }
    std::size_t mark = 0;
    const TextForm form = formOf(rec, file, &mark);
    const TextDecoder decoder(form, rec->loadEncoding);
    std::uint64_t from = std::max<std::uint64_t>(rec->loadAt, mark);
    if (isUtf16(form) && (from - mark) % 2 != 0)
        ++from;
    const std::uint64_t begin = from, end = std::min(rec->seekEnd, rec->loadLimit);
    std::uint64_t line = rec->loadLine;
    std::vector<unsigned char> raw(kSeekBlock), decoded(isRaw(form) ? 0 : 3 * kSeekBlock + 4);
    std::vector<DecodeCheckpoint> cps;
    unsigned shownPercent = 0;
    while (from < end && run->Running && !rec->cancelled) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kSeekBlock, end - from));
        std::size_t got = 0;
        if ((rc = dos::readAt(file, from, raw.data(), want, &got)) != 0 || got == 0)
            break;
        const bool last = got < want || from + got >= end;
        // The text as the part shown holds it: the file's bytes, or decoded by the search's decoder.
        const unsigned char* text = raw.data();
        std::size_t n = got, consumed = got;
        if (!isRaw(form)) {
            cps.clear();
            n = decoder.decode(raw.data(), got, from, from + got >= rec->loadLimit, decoded.data(), 0, &cps, &consumed);
            text = decoded.data();
        }
        // Up to the last line end, so that no match is cut between two blocks; a block of one
        // long line is scanned whole and the next begins where it could not test.
        std::size_t upTo = n;
        if (!last)
            if (const void* lf = memrchr(text, '\n', n))
                upTo = static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - text) + 1;
        FirstHit hit;
        ScanCursor cursor;
        const BlockScan scanned = scanBlock(pattern.scan, text, upTo, &cursor, takeFirst, &hit);
        auto fileAt = [&](std::size_t pos) {
            return isRaw(form) ? from + pos : fileOffsetIn(decoder, decoded, cps, from, pos);
        };
        if (hit.found) {
            rec->seekFound = true;
            rec->seekHit = fileAt(hit.pos);
            rec->seekLength = static_cast<std::size_t>(fileAt(hit.pos + hit.length) - rec->seekHit);
            rec->seekLine = line + static_cast<std::uint64_t>(std::count(text, text + hit.pos, '\n'));
            break;
        }
        if (last)
            break;
        std::size_t next = upTo;
        if (upTo == n && scanned == BlockScan::Tested && cursor.pos > 0 && cursor.pos < n)
            next = cursor.pos;
        line += static_cast<std::uint64_t>(std::count(text, text + next, '\n'));
        const std::uint64_t was = from;
        from = next == n ? from + consumed : fileAt(next);
        if (from <= was)
            break;   // nothing more that could be decoded: the rest is a cut character
        if (end > begin) {
            const auto percent = static_cast<unsigned>((from - begin) * 100 / (end - begin));
            if (percent != shownPercent) {
                shownPercent = percent;
                WinPostMsg(frame, UM_PROGRESS, MPFROMLONG(percent), 0);
            }
        }
    }
    dos::closeFile(file);
    run->Running = false;
    return rc;
}

MRESULT serveLoadRequest(RunState* run, MPARAM mp1, MPARAM mp2)
{
    const HWND frame = HWNDFROMMP(mp1);
    auto* rec = static_cast<BrowserRecord*>(PVOIDFROMMP(mp2));
    if (!rec)
        return 0;
    const int rc = rec->loadSeek ? seekBrowserFile(run, frame, rec) : loadBrowserFile(run, rec);
    if (!releaseLoadRecord(rec))
        return 0;
    WinPostMsg(frame, UM_REQUESTDONE, MPFROMLONG(UM_LOADFILE), MPFROMLONG(rc));
    return 0;
}
