/*
 * Defines the globals the program's threads share and one routine that puts them, and the
 * exclusion and encoding globals declared elsewhere, back to their starting values. It takes no
 * lock, so no other thread may use them meanwhile.
 */
#include "sharedrecords.h"

#include "exclude.h"
#include "textdecode.h"

#include <cstring>

SearchSettings Settings;
char DriveList[27] = "";
char StartDir[256] = "";
std::int32_t EntireDrive = 0;
std::int32_t FirstOnly = 0;
std::int32_t TallyOnly = 0;
std::int32_t NamesOnly = 0;
std::int32_t FilesOnly = 0;
std::vector<std::string> MoreTexts;
std::int32_t SearchEndCode = 0;
char SearchEndDrive = 0;
SearchEnding SearchEnd;

AppState App;
std::int16_t DateOrder = 0;
char DateSeparator[2] = "/";

RunState RequestRun;
RunState LoaderRun;

namespace {

void resetRunState(RunState& run)
{
    run.ObjectHwnd = nullptr;
    run.ThreadId = 0;
    run.PriorityDelta = 0;
    run.PendingRequest = 0;
    run.Running = false;
    run.App = &App;
}

}  // namespace

void resetSharedRecords()
{
    Settings = SearchSettings{};
    // Zeroes the whole array, so no tail of a longer earlier string stays behind the terminator.
    std::memset(DriveList, 0, sizeof DriveList);
    std::memset(StartDir, 0, sizeof StartDir);
    EntireDrive = 0;
    FirstOnly = 0;
    TallyOnly = 0;
    NamesOnly = 0;
    FilesOnly = 0;
    MoreTexts.clear();
    SearchEndCode = 0;
    SearchEndDrive = 0;
    SearchEnd = SearchEnding{};
    // Assigned in place: App keeps its address, so pointers to it stay valid.
    App = AppState{};
    ExcludePatterns.clear();
    ExcludedCount = 0;
    FileEncoding = TextEncoding::Auto;
    DateOrder = 0;
    // The array holds one character and its terminator.
    DateSeparator[0] = '/';
    DateSeparator[1] = '\0';
    resetRunState(RequestRun);
    resetRunState(LoaderRun);
}
