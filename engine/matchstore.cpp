/*
 * Appends a search's records to the store's tables and tells the sink about each new list line.
 * For a file with records the order is storeName, its addRecord calls, then finishName. NameCount
 * stays on the file's slot until finishName moves on, and addRecord takes each record's path
 * pointer from that slot. App.RecordCount and App.ListCount are likewise the next free slots of
 * MatchTable and IndexTable. When memory runs out or the list is full, the running flag is cleared
 * and a code returned.
 */
#include "matchstore.h"

#include "exclude.h"

#include "dos.h"
#include "sharedrecords.h"
#include "searchsink.h"
#include "utf8.h"

#include <algorithm>
#include <cstring>
#include <new>

ChunkedTable<MatchRecord> MatchTable;
ChunkedTable<NameText> NameTable;
ChunkedTable<std::int16_t> IndexTable;
std::int32_t NameCount = 0;
std::int32_t DirRecorded = 0;
std::int32_t ListSorted = 0;
std::int64_t StreamedRecords = 0;
std::int64_t StreamedNames = 0;
std::atomic<std::int32_t> NameWidth{0};
std::atomic<std::int32_t> SizeWidth{0};

namespace {

// Growing at each multiple of 64 to count + 65 keeps the next free slot in existence. With 65
// slots, entry 63 brings the count to 64; slot 64 is still there, and the table grows to 129 at
// that point.
constexpr std::size_t kInitialRoom = 65;
constexpr std::size_t kGrowthStep = 64;

int outOfMemory()
{
    RequestRun.Running = false;
    return kOutOfMemory;
}

// Frees the slots below NameCount only. Slot NameCount may hold the path of a file still being
// searched; storeName's reset replaces whatever is left there.
void freeNames()
{
    for (std::int32_t i = 0; i < NameCount; ++i)
        NameTable[static_cast<std::size_t>(i)].reset();
}

void raiseWidth(std::atomic<std::int32_t>& widest, std::int32_t width)
{
    // A failed exchange loads the current value into `now`, so the loop ends as soon as the stored
    // width is at least `width`; the maximum is never lowered. Relaxed order is enough for a
    // number that guards no other data.
    std::int32_t now = widest.load(std::memory_order_relaxed);
    while (width > now && !widest.compare_exchange_weak(now, width, std::memory_order_relaxed)) {
    }
}

// For a sink that keeps no records, once the list is done with record n (the last): it becomes
// record 0, which the next record is compared with, and the records before it and the paths of the
// files done are dropped. The path of the file being searched, which record n points to, stays.
void dropListedRecords(std::int16_t n)
{
    if (n > 0) {
        // Swapped, not moved: the slot keeps the room of its texts for the next record.
        std::swap(MatchTable[0], MatchTable[static_cast<std::size_t>(n)]);
        // The n records before the last are counted here and RecordCount restarts at 1, so the sum
        // of both stays the search's total.
        StreamedRecords += n;
    }
    MatchTable[0].listPos = 0;
    IndexTable[0] = 0;
    App.RecordCount = 1;
    App.ListCount = 1;
    if (NameCount > 0) {
        // The finished paths go first, then the current one moves down to slot 0. Moving the
        // pointer leaves the text at its address, so the path in record 0 stays valid. With
        // NameCount 0 the path is already in its place.
        freeNames();
        NameTable[0] = std::move(NameTable[static_cast<std::size_t>(NameCount)]);
        StreamedNames += NameCount;
        NameCount = 0;
    }
}

}  // namespace

void splitEntryName(std::string_view entry, std::string* name, std::string* ext)
{
    // "a.tar.gz" gives "a.tar" and ".gz". Without a usable dot the cut is at the end, which leaves
    // the extension empty.
    std::size_t dot = entry.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        dot = entry.size();
    name->assign(entry.substr(0, dot));
    ext->assign(entry.substr(dot));
}

bool sharesListLine(int n)
{
    if (n <= 0 || FilesOnly || !Settings.OnePerLine)
        return false;
    const MatchRecord& rec = MatchTable[static_cast<std::size_t>(n)];
    const MatchRecord& prev = MatchTable[static_cast<std::size_t>(n - 1)];
    // Paths are compared as pointers, since the records of one file point to the same NameTable
    // entry. The value tests keep directory records (-1) on lines of their own.
    return rec.value >= 0 && prev.value >= 0 && prev.path == rec.path && prev.line == rec.line;
}

int createStore()
{
    freeNames();
    NameCount = 0;
    DirRecorded = 0;
    ListSorted = 0;
    NameWidth = 0;
    SizeWidth = 0;
    App.FileCount = 0;
    ExcludedCount = 0;
    App.MatchCount = 0;
    App.RecordCount = 0;
    App.ListCount = 0;
    if (!MatchTable.resize(1) || !NameTable.resize(1) || !IndexTable.resize(1))
        return kOutOfMemory;
    return 0;
}

void freeStore()
{
    // The records still hold pointers to the freed paths, so RecordCount and ListCount must drop
    // to 0 as well.
    freeNames();
    NameCount = 0;
    App.RecordCount = 0;
    App.ListCount = 0;
}

int resetStore()
{
    // Must come before NameCount is zeroed, because freeNames takes from it how many paths to
    // free.
    freeNames();
    App.FileCount = 0;
    ExcludedCount = 0;
    App.MatchCount = 0;
    App.RecordCount = 0;
    NameCount = 0;
    App.ListCount = 0;
    ListSorted = 0;
    StreamedRecords = 0;
    StreamedNames = 0;
    NameWidth = 0;
    SizeWidth = 0;
    if (!MatchTable.resize(kInitialRoom) || !NameTable.resize(kInitialRoom) ||
        !IndexTable.resize(kInitialRoom))
        return kOutOfMemory;
    return 0;
}

int storeName(std::string_view path)
{
    char* copy = new (std::nothrow) char[path.size() + 1];
    if (!copy)
        return outOfMemory();
    std::memcpy(copy, path.data(), path.size());
    copy[path.size()] = '\0';
    NameTable[static_cast<std::size_t>(NameCount)].reset(copy);
    return 0;
}

int finishName()
{
    ++NameCount;
    if (NameCount % kGrowthStep == 0 && !NameTable.resize(static_cast<std::size_t>(NameCount) + kInitialRoom))
        return outOfMemory();
    return 0;
}

int addRecord(SearchSink& sink, std::string_view text, std::int64_t value, const dos::FindEntry* entry)
{
    const std::int16_t n = App.RecordCount;
    if (n >= kMaxRecords) {
        // The counters are 16-bit: a search that would pass them ends as if the list were full.
        RequestRun.Running = false;
        return kOutOfOutputSpace;
    }
    MatchRecord& rec = MatchTable[static_cast<std::size_t>(n)];
    rec.path = NameTable[static_cast<std::size_t>(NameCount)].get();
    // A file's later matches have its first one's entry: its name is cut and measured once.
    const MatchRecord* const prev = n > 0 ? &MatchTable[static_cast<std::size_t>(n - 1)] : nullptr;
    // The order of the tests matters: starts_with ensures that the name is long enough for the
    // substr after it, which would throw otherwise. For "foo.txt" the previous record must hold
    // "foo" and the rest must equal ".txt".
    const bool sameEntry = entry && !FilesOnly && value >= 0 && prev && prev->value >= 0 && prev->path == rec.path &&
                           prev->size == entry->size && prev->date == entry->date && prev->attr == entry->attr &&
                           std::string_view(entry->name).starts_with(prev->name) &&
                           std::string_view(entry->name).substr(prev->name.size()) == prev->ext;
    // The text copies can throw. No counter has moved yet, so a half-filled slot stays outside the
    // store and is overwritten by a later record.
    try {
        if (sameEntry) {
            rec.name = prev->name;
            rec.ext = prev->ext;
            rec.size = prev->size;
            rec.date = prev->date;
            rec.attr = prev->attr;
        } else if (entry) {
            splitEntryName(entry->name, &rec.name, &rec.ext);
            rec.size = entry->size;
            rec.date = entry->date;
            rec.attr = entry->attr;
        } else {
            rec.name.clear();
            rec.ext.clear();
            rec.size = 0;
            rec.date = 0;
            rec.attr = 0;
        }
        rec.text.assign(text);
    } catch (const std::bad_alloc&) {
        return outOfMemory();
    }
    // Only a match record's line, length and binary flag are set by the caller.
    if (!entry || FilesOnly) {
        rec.line = 0;
        rec.length = 0;
        rec.binary = 0;
        rec.lineStart = kUnknownLineStart;
    }
    if (entry && !sameEntry) {
        // Measured in display cells, not bytes, and clamped before the cast to 32 bits. The size
        // column counts decimal digits: 1048576 needs 7.
        raiseWidth(NameWidth, static_cast<std::int32_t>(std::min<std::size_t>(utf8::displayWidth(entry->name), INT32_MAX)));
        raiseWidth(SizeWidth, static_cast<std::int32_t>(std::to_string(entry->size).size()));
    }
    rec.value = value;
    rec.listPos = static_cast<std::uint16_t>(App.ListCount);

    const bool ownLine = !sharesListLine(n);
    if (ownLine) {
        IndexTable[static_cast<std::size_t>(App.ListCount)] = n;
        ++App.ListCount;
    } else {
        rec.listPos = static_cast<std::uint16_t>(App.ListCount - 1);
    }

    ++App.RecordCount;
    // Both tables grow before the sink hears of the line, so a failure here returns without
    // appending it.
    if (App.RecordCount % kGrowthStep == 0) {
        const std::size_t room = static_cast<std::size_t>(App.RecordCount) + kInitialRoom;
        if (!MatchTable.resize(room) || !IndexTable.resize(room))
            return outOfMemory();
    }

    const bool keep = sink.keepsRecords();
    // A files-only search that will be sorted holds its lines back, though ListCount has counted
    // them. A sink that keeps no records cannot wait for a sort, so it gets each line now.
    if (ownLine && (!FilesOnly || Settings.SortOpts <= 0 || !keep)) {
        if (sink.insertListItem() == SearchSink::LIT_MEMERROR) {
            RequestRun.Running = false;
            return kOutOfOutputSpace;
        }
    }
    // Only after insertListItem, since this moves record n to slot 0 and resets the line numbers.
    if (!keep)
        dropListedRecords(n);
    return 0;
}
