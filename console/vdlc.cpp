// vdlc: the vdl2 command line on the console. Reads the settings vdl2 stored (never writing a
// profile), applies the command line over them (options.h), runs the same search and prints the
// results to stdout and the final status to stderr.
//
// Exit status: 0 something was found, 1 nothing was, 2 a bad command line or a search that ended
// early (the 32,767-result bound, memory ran out, a drive was not ready or unknown, the filespec's
// directory does not exist, a write error, Ctrl+C). A reader that closes the pipe ends the search
// quietly, as finding is then done.
#include "commandline.h"
#include "consolesink.h"
#include "consoletexts.h"
#include "dos.h"
#include "matchstore.h"
#include "nationalsettings.h"
#include "options.h"
#include "output.h"
#include "pathspec.h"
#include "profilesettings.h"
#include "searchrun.h"
#include "sharedrecords.h"
#include "sortandrefill.h"
#include "walker.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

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
    // A closed pipe on stdout is a failed write the sink sees, not the end of the program.
    std::signal(SIGPIPE, SIG_IGN);
}

void printUsage(std::FILE* to)
{
    for (int i = 0; i < kUsageLines; ++i)
        std::fprintf(to, "%s\n", consoleText(IDS_USAGE + i));
}

// The end of a text printed through stdio (help, usage): a write error says why, a closed pipe
// is quiet.
int flushStdout()
{
    // A text longer than the stream's buffer goes out in part while it is printed: a failure then
    // shows only in the stream's error flag, and errno still says why.
    if ((std::fflush(stdout) == 0 && !std::ferror(stdout)) || errno == EPIPE)
        return 0;
    std::fprintf(stderr, "vdlc: %s\n", consoleFormat(IDS_WRITEERROR, std::strerror(errno)).c_str());
    return kEndedEarly;
}

int usageError(const std::string& message)
{
    std::fprintf(stderr, "vdlc: %s\n%s\n", message.c_str(), consoleText(IDS_OPTIONHINT));
    return kEndedEarly;
}

// The first drive of the search that cannot be read, with its code (0: every one can). The search
// run ends its drive loop there and names it in its status; vdlc knows it first, for its exit
// status and the hint for a drive that is not mapped.
int firstDriveNotReady(SearchSink& sink, char* letter)
{
    normaliseSpec();   // as the run does first: a drive in LastPath becomes the drive list
    for (const char* d = DriveList; *d; ++d)
        if (const int rc = driveReady(sink, static_cast<unsigned char>(*d) - 64); rc != 0) {
            *letter = *d;
            return rc;
        }
    return 0;
}

// How a search ended, for reportEnding.
struct Ending {
    bool early = false;       // stopped, cut at a bound, out of memory
    bool found = false;
    int driveCode = 0;        // the drive that was not ready or not mapped, and its letter
    char driveLetter = 0;
    bool boundReached = false;
};

// Everything vdlc says at the end of a search, in its order, and the exit status: the output is
// written out (a closed pipe ends quietly; a write error says why), then on stderr the drive that
// could not be searched, vdl2's statistics, the count of unreadable entries and, when the list's
// bound cut the search, how to lift it.
int reportEnding(ConsoleSink& sink, Output& out, const ConsoleConfig& config, const Ending& e)
{
    sink.finish();
    if (config.form == OutputForm::Json && !out.failed())
        sink.writeSummary(sink.status(), !e.early && e.driveCode == 0 && SearchEndCode == 0);
    out.flush();
    sink.clearProgress();
    if (out.closed())
        return e.found ? kFound : kNothingFound;
    if (out.failed()) {
        std::fprintf(stderr, "vdlc: %s\n", consoleFormat(IDS_WRITEERROR, std::strerror(out.error())).c_str());
        return kEndedEarly;
    }
    // A drive that was not ready is named by the status itself, as in vdl2's status line.
    if (e.driveCode == dos::kInvalidDrive) {
        const std::string map = dos::configDirectory() + "/drives.ini";
        std::fprintf(stderr, "vdlc: %s\n", consoleFormat(IDS_NOSUCHDRIVE, e.driveLetter, map.c_str()).c_str());
    }
    if (!sink.status().empty())
        std::fprintf(stderr, "%s\n", sink.status().c_str());
    if (sink.unreadable() == 1)
        std::fprintf(stderr, "%s\n", consoleText(IDS_UNREADABLE1));
    else if (sink.unreadable() > 1)
        std::fprintf(stderr, "%s\n", consoleFormat(IDS_UNREADABLEN, sink.unreadable()).c_str());
    if (e.boundReached)
        std::fprintf(stderr, "vdlc: %s\n", consoleText(IDS_BOUNDREACHED));
    // SearchEndCode: a drive or the filespec's directory that ended the search.
    if (e.early || e.driveCode != 0 || SearchEndCode != 0 || Interrupts > 0)
        return kEndedEarly;
    return e.found ? kFound : kNothingFound;
}

// Ends vdlc once everything is said. The store and its tables are left to the system, which takes
// them back at once: freeing a full store record by record took a tenth of a search with many
// matches. A build that checks for leaks ends as a program normally does, so its check sees
// everything freed.
[[noreturn]] void endProcess(int status)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    freeStore();
    std::exit(status);
#else
    std::fflush(nullptr);
    _exit(status);
#endif
}

}  // namespace

int main(int argc, char** argv)
{
    installSignals();
    VdlcOptions options;
    std::string error;
    if (parseOptions(argc, argv, &options, &error) != 0)
        return usageError(error);
    if (options.help) {
        std::printf("%s\n", consoleText(IDS_HELP));
        return flushStdout();
    }
    if (options.version) {
        std::printf("%s\n", consoleText(IDS_VERSION));
        return flushStdout();
    }

    readNationalSettings();
    if (readIniPath(kAppName))
        loadSettings(nullptr, kAppName, true);

    int drive = dos::kDriveC;
    dos::queryCurrentDisk(&drive, nullptr);
    DriveList[0] = static_cast<char>('A' + drive - 1);
    DriveList[1] = '\0';
    const std::string start = dos::currentDirText(0);
    copyBounded(StartDir, start.c_str(), sizeof StartDir - 1);

    const int met = applyOptions(options, &error);
    if (met < 0)
        return usageError(error);
    if (met & CMD_USAGE) {
        printUsage(stdout);
        return flushStdout();
    }
    if (!(met & CMD_TEXT)) {
        std::fprintf(stderr, "%s\n", consoleText(IDS_NOSEARCH));
        printUsage(stderr);
        return kEndedEarly;
    }
    const bool filesOnly = Settings.LastSearch[0] == '\0';
    if (!filesOnly) {
        // A pattern RE2 refuses ends vdlc before anything is searched, with RE2's reason.
        std::string refused;
        makeMatcher(searchRequest(Settings.LastSearch), &refused);
        if (!refused.empty()) {
            std::fprintf(stderr, "vdlc: %s\n", patternErrorText(refused).c_str());
            return kEndedEarly;
        }
    }
    if (filesOnly && (options.form == OutputForm::Vimgrep || options.form == OutputForm::Count))
        return usageError(consoleFormat(IDS_NEEDSTEXT, options.form == OutputForm::Vimgrep ? "--vimgrep" : "--count"));
    // The forms for scripts and editors give every match; one line per line is the list's way.
    if (options.form != OutputForm::List)
        Settings.OnePerLine = 0;

    ConsoleConfig config;
    config.form = options.form;
    config.paths = options.paths.value_or(Settings.PathStyle == 0 ? PathForm::Dos : PathForm::Host);
    config.null = options.null;
    config.all = options.all;
    config.verbose = options.verbose;
    Output out(STDOUT_FILENO);
    ConsoleSink sink(out, stderr, config);
    if (createStore() != 0)
        return kEndedEarly;
    Ending ending;
    ending.driveCode = firstDriveNotReady(sink, &ending.driveLetter);

    RequestRun.Running = true;
    runSearch(sink);
    // The run clears the running flag only when it was cut short (704, 705) or stopped.
    ending.early = !RequestRun.Running.load();
    ending.boundReached = App.RecordCount >= kMaxRecords && !out.failed();
    if (FilesOnly && Settings.SortOpts > 0 && !options.all) {
        // vdl2's worker sorts once the search is done, also after a stop; the files are listed
        // then. The sort is a request of its own, with the running flag set anew.
        RequestRun.Running = true;
        sortAndRefill(sink);
        ending.early = ending.early || !RequestRun.Running.load();
    }
    RequestRun.Running = false;
    ending.found = FilesOnly ? App.RecordCount + StreamedRecords > 0 : App.MatchCount > 0;

    endProcess(reportEnding(sink, out, config, ending));
}
