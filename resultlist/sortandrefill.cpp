/*
 * Empties the visible list, sorts the stored records if a key applies, and then walks the store
 * once to insert the list items again. During the walk IndexTable maps each list line to its first
 * record, and listPos maps each record back to its line. The loop ends early when
 * RequestRun.Running is cleared or the sink reports LIT_MEMERROR.
 */
#include "sortandrefill.h"

#include "comparators.h"
#include "matchstore.h"
#include "os2sound.h"
#include "resultlisttexts.h"
#include "searchrun.h"
#include "searchsink.h"
#include "sharedrecords.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>
#include <vector>

namespace {

// Sorts the records of MatchTable by a key. The table is chunked, so the records move out into
// one array, are sorted there and move back; without memory for that array nothing is sorted.
bool sortRecords(RecordComparator compare)
{
    const std::size_t count = static_cast<std::size_t>(App.RecordCount);
    try {
        std::vector<MatchRecord> records;
        // Reserved before any record moves, so running out of memory here leaves MatchTable as it
        // was.
        records.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            records.push_back(std::move(MatchTable[i]));
        std::sort(records.begin(), records.end(),
                  [compare](const MatchRecord& a, const MatchRecord& b) { return compare(a, b) < 0; });
        for (std::size_t i = 0; i < count; ++i)
            MatchTable[i] = std::move(records[i]);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace

void sortAndRefill(SearchSink& sink)
{
    RecordComparator compare = FilesOnly ? comparatorFor(Settings.SortOpts) : nullptr;

    sink.postSearchState(1);
    sink.setStatusText(resultListText(IDS_REFILLING));
    sink.clearResultList();
    App.ListCount = 0;

    if (compare && sortRecords(compare))
        ListSorted = 1;

    bool full = false;
    for (int i = 0; i < App.RecordCount && RequestRun.Running; ++i) {
        MatchRecord& rec = MatchTable[static_cast<std::size_t>(i)];
        rec.listPos = static_cast<std::uint16_t>(App.ListCount);
        // A record that shares a line points at the item inserted last. If record 1 shares the
        // line of record 0, records 0 to 2 get listPos 0, 0, 1 and IndexTable starts 0, 2.
        if (sharesListLine(i)) {
            rec.listPos = static_cast<std::uint16_t>(App.ListCount - 1);
            continue;
        }
        IndexTable[static_cast<std::size_t>(App.ListCount)] = static_cast<std::int16_t>(i);
        ++App.ListCount;
        if (sink.insertListItem() == SearchSink::LIT_MEMERROR) {
            if (Settings.Sound)
                DosBeep(200, 100);
            char text[160];
            std::snprintf(text, sizeof text, resultListText(IDS_REFILLFULL), static_cast<unsigned>(i),
                          static_cast<unsigned long>(App.RecordCount));
            sink.setStatusText(text);
            full = true;
            break;
        }
    }

    sink.postSearchState(0);
    // showLastStatus would overwrite the message about the full list.
    if (!full)
        showLastStatus(sink);
}
