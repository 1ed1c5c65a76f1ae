// vdlc: the vdl2 command line on the console. Reads the settings vdl2 stored (never writing a
// profile), applies the command line as vdl2 does, runs the same search and prints the result
// list to stdout and the final status to stderr.
//
// Exit status: 0 something was found, 1 nothing was, 2 the search ended early (the store or the
// output took no more lines, memory ran out, a drive was not ready or unknown, Ctrl+C) or there
// was nothing to search for.
#include "commandline.h"
#include "consolesink.h"
#include "consoletexts.h"
#include "dos.h"
#include "matchstore.h"
#include "nationalsettings.h"
#include "pathspec.h"
#include "profilesettings.h"
#include "searchrun.h"
#include "sharedrecords.h"
#include "sortandrefill.h"
#include "walker.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kFound = 0;
constexpr int kNothingFound = 1;
constexpr int kEndedEarly = 2;

volatile std::sig_atomic_t Interrupts = 0;

// Ctrl+C stops the search as the Stop button does; a second one ends the program at once.
extern "C" void onInterrupt(int)
{
    RequestRun.Running.store(false);
    Interrupts = Interrupts + 1;
    if (Interrupts >= 2) {
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
    }
}

void installSignals()
{
    static_assert(std::atomic<bool>::is_always_lock_free, "the handler stores the running flag");
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    // A closed pipe on stdout is a write error the sink reports, not the end of the program.
    std::signal(SIGPIPE, SIG_IGN);
}

void printUsage(std::FILE* to)
{
    for (int i = 0; i < kUsageLines; ++i)
        std::fprintf(to, "%s\n", consoleText(IDS_USAGE + i));
}

// Whether every drive the search is to cover can be read: the search run ends its drive loop at
// the first that cannot, and does not say so.
bool drivesReady(SearchSink& sink)
{
    normaliseSpec();   // as the run does first: a drive in LastPath becomes the drive list
    for (const char* d = DriveList; *d; ++d)
        if (driveReady(sink, static_cast<unsigned char>(*d) - 64) != 0)
            return false;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    readNationalSettings();
    if (readIniPath(kAppName))
        loadSettings(nullptr, kAppName, true);

    int drive = dos::kDriveC;
    dos::queryCurrentDisk(&drive, nullptr);
    DriveList[0] = static_cast<char>('A' + drive - 1);
    DriveList[1] = '\0';
    const std::string start = dos::currentDirText(0);
    copyBounded(StartDir, start.c_str(), sizeof StartDir - 1);

    const int met = argc > 0 ? parseCommandLine(argc, argv) : 0;
    if (met & CMD_USAGE) {
        printUsage(stdout);
        return std::fflush(stdout) == 0 ? 0 : kEndedEarly;
    }
    if (!(met & CMD_TEXT)) {
        std::fprintf(stderr, "%s\n", consoleText(IDS_NOSEARCH));
        printUsage(stderr);
        return kEndedEarly;
    }

    ConsoleSink sink(stdout, stderr);
    if (createStore() != 0)
        return kEndedEarly;
    installSignals();
    const bool ready = drivesReady(sink);

    RequestRun.Running = true;
    runSearch(sink);
    // The run clears the running flag only when it was cut short (704, 705) or stopped.
    bool early = !RequestRun.Running.load() || !ready;
    if (FilesOnly && Settings.SortOpts > 0) {
        // vdl2's worker sorts once the search is done, also after a stop; the files are listed
        // then. The sort is a request of its own, with the running flag set anew.
        RequestRun.Running = true;
        sortAndRefill(sink);
        early = early || !RequestRun.Running.load();
    }
    RequestRun.Running = false;

    std::fflush(stdout);
    sink.clearProgress();
    if (!sink.status().empty())
        std::fprintf(stderr, "%s\n", sink.status().c_str());
    const bool found = FilesOnly ? App.RecordCount > 0 : App.MatchCount > 0;
    freeStore();
    if (early || Interrupts > 0 || std::ferror(stdout))
        return kEndedEarly;
    return found ? kFound : kNothingFound;
}
