// The program's shared run-time state: window handles, the date and size criteria and the search
// counters. One instance for the whole run, created zero-filled (no criterion active).
#pragma once

#include <cstdint>

struct AppState {
    // Handles of the main thread's windows; opaque to the engine, filled by the main window.
    void* Hab = nullptr;
    void* MainHwnd = nullptr;
    void* ParentHwnd = nullptr;
    void* TitleBarHwnd = nullptr;
    void* MenuHwnd = nullptr;
    void* PopupHwnd = nullptr;
    void* ListHwnd = nullptr;
    void* AccelTable = nullptr;

    std::uint16_t DateAfter = 0;     // packed date; passes when the file's date is this or later
    std::uint16_t DateBefore = 0;    // packed date; passes when the file's date is this or earlier
    std::uint32_t MinSize = 0;       // passes when the size is at least this
    std::uint32_t MaxSize = 0;       // passes when the size is at most this
    std::uint32_t SearchTime = 0;    // milliseconds taken by the last search
    std::uint32_t FileCount = 0;     // content search: files searched; files-only: entries listed
    std::uint32_t MatchCount = 0;    // matches found in a content search
    std::uint16_t CriteriaFlags = 0; // CRIT_* bits of the active criteria; 0 = none
    std::int16_t RecordCount = 0;    // records in MatchTable
    std::int16_t ListCount = 0;      // lines of the result list (entries of IndexTable in use)
};

// The one AppState of the program.
extern AppState App;

// National date values, filled once at start-up and read by the line formatting.
// DateOrder: 0 month-day-year, 1 day-month-year, 2 year-month-day.
extern std::int16_t DateOrder;
extern char DateSeparator[2];
