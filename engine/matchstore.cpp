#include "matchstore.h"

#include "exclude.h"

#include "dos.h"
#include "sharedrecords.h"
#include "searchsink.h"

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

constexpr std::size_t kInitialRoom = 65;
constexpr std::size_t kGrowthStep = 64;

int outOfMemory()
{
    RequestRun.Running = false;
    return kOutOfMemory;
}

void freeNames()
{
    for (std::int32_t i = 0; i < NameCount; ++i)
        NameTable[static_cast<std::size_t>(i)].reset();
}

}  // namespace

std::size_t utf8Length(std::string_view text, std::size_t i)
{
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = at(i);
    std::size_t n;
    unsigned char low = 0x80, high = 0xBF;   // allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF)
        n = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0)
            low = 0xA0;
        else if (b == 0xED)
            high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0)
            low = 0x90;
        else if (b == 0xF4)
            high = 0x8F;
    } else
        return 0;
    if (i + n > text.size() || at(i + 1) < low || at(i + 1) > high)
        return 0;
    for (std::size_t k = 2; k < n; ++k)
        if ((at(i + k) & 0xC0) != 0x80)
            return 0;
    return n;
}

namespace {

void raiseWidth(std::atomic<std::int32_t>& widest, std::int32_t width)
{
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
        StreamedRecords += n;
    }
    MatchTable[0].listPos = 0;
    IndexTable[0] = 0;
    App.RecordCount = 1;
    App.ListCount = 1;
    if (NameCount > 0) {
        freeNames();
        NameTable[0] = std::move(NameTable[static_cast<std::size_t>(NameCount)]);
        StreamedNames += NameCount;
        NameCount = 0;
    }
}

}  // namespace

namespace {

// The code point of the valid sequence of n (2 to 4) bytes at text[i].
char32_t codePoint(std::string_view text, std::size_t i, std::size_t n)
{
    const auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(text[i + k])); };
    char32_t cp = b(0) & (0x7Fu >> n);
    for (std::size_t k = 1; k < n; ++k)
        cp = cp << 6 | (b(k) & 0x3Fu);
    return cp;
}

// Cells of a character in a fixed-pitch font: 0 for combining marks, 2 for the East Asian wide
// and full-width ranges and the wide pictographs, else 1.
unsigned cellsOf(char32_t cp)
{
    struct Range {
        char32_t first, last;
    };
    static constexpr Range zero[] = {
        {0x0300, 0x036F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x20D0, 0x20FF},
        {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
    };
    static constexpr Range wide[] = {
        {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
        {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},
        {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},
        {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD},
        {0x30000, 0x3FFFD},
    };
    if (cp < 0x0300)
        return 1;
    for (const Range& r : zero)
        if (cp >= r.first && cp <= r.last)
            return 0;
    for (const Range& r : wide)
        if (cp >= r.first && cp <= r.last)
            return 2;
    return 1;
}

}  // namespace

std::size_t displayWidth(std::string_view text)
{
    // The list counts the characters of every line it measures: runs of ASCII, most of any name
    // or text, are counted eight bytes at a time.
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) {
        std::uint64_t word;
        if (i + sizeof word <= text.size()) {
            std::memcpy(&word, text.data() + i, sizeof word);
            if ((word & kHighBits) == 0) {
                i += sizeof word;
                count += sizeof word - 1;
                continue;
            }
        }
        const std::size_t n = utf8Length(text, i);
        if (n >= 2) {
            const unsigned cells = cellsOf(codePoint(text, i, n));
            count += cells;
            count -= 1;   // the loop counts one
        }
        i += n ? n : 1;
    }
    return count;
}

void splitEntryName(std::string_view entry, std::string* name, std::string* ext)
{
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
    freeNames();
    NameCount = 0;
    App.RecordCount = 0;
    App.ListCount = 0;
}

int resetStore()
{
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
    const bool sameEntry = entry && !FilesOnly && value >= 0 && prev && prev->value >= 0 && prev->path == rec.path &&
                           prev->size == entry->size && prev->date == entry->date && prev->attr == entry->attr &&
                           std::string_view(entry->name).starts_with(prev->name) &&
                           std::string_view(entry->name).substr(prev->name.size()) == prev->ext;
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
        raiseWidth(NameWidth, static_cast<std::int32_t>(std::min<std::size_t>(displayWidth(entry->name), INT32_MAX)));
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
    if (App.RecordCount % kGrowthStep == 0) {
        const std::size_t room = static_cast<std::size_t>(App.RecordCount) + kInitialRoom;
        if (!MatchTable.resize(room) || !IndexTable.resize(room))
            return outOfMemory();
    }

    const bool keep = sink.keepsRecords();
    if (ownLine && (!FilesOnly || Settings.SortOpts <= 0 || !keep)) {
        if (sink.insertListItem() == SearchSink::LIT_MEMERROR) {
            RequestRun.Running = false;
            return kOutOfOutputSpace;
        }
    }
    if (!keep)
        dropListedRecords(n);
    return 0;
}
