// vdlc: the vdl2 command line on the console. Reads the settings vdl2 stored (never writing a
// profile), applies the command line over them (options.h), runs the same search and prints the
// results to stdout and the final status to stderr.
//
// Exit status: 0 something was found, 1 nothing was, 2 a bad command line or a search that ended
// early or incomplete (the list's 32,767-result bound, memory ran out, a drive was not ready or
// unknown, a filespec or its directory does not exist, an entry could not be read, a write
// error). Ctrl+C ends vdlc by SIGINT once the statistics are out. A reader that closes the pipe
// ends the search quietly, as finding is then done.
#include "commandline.h"
#include "consolesink.h"
#include "consoletexts.h"
#include "dos.h"
#include "enginetexts.h"
#include "indexcommand.h"
#include "matchstore.h"
#include "nationalsettings.h"
#include "options.h"
#include "os2prf.h"
#include "output.h"
#include "pathspec.h"
#include "profilesettings.h"
#include "searchrun.h"
#include "sharedrecords.h"
#include "sortandrefill.h"
#include "store.h"
#include "walker.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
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

// Says on stderr why the settings file `host` is not used, when it may not be.
void warnIfNotUsed(const std::string& host)
{
    const dos::StoreFault fault = dos::settingsFileFault(host);
    if (fault == dos::StoreFault::None)
        return;
    std::string shown;
    if (dos::dosPathFromHost(host, &shown) != dos::kOk)
        shown = host;
    const int cause = IDS_STOREFAULTFIRST + static_cast<int>(fault) - 1;
    std::fprintf(stderr, "vdlc: %s\n", consoleFormat(IDS_PROFILENOTUSED, shown.c_str(), engineText(cause)).c_str());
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

// How the searches ended, for reportRun and the exit status.
struct Ending {
    bool early = false;       // stopped, cut at a bound, out of memory
    bool found = false;
    bool failed = false;      // a filespec, a drive or a directory that could not be searched
    bool closed = false;      // the reader closed the pipe: finding is done, nothing more is said
    bool writeFailed = false;
};

// Everything vdlc says at the end of one search, in its order: the output is written out (a
// closed pipe ends quietly; a write error says why), then on stderr the drive that could not be
// searched, vdl2's statistics, the count of unreadable entries and, when the list's bound cut the
// search, how to lift it. `driveCode` and `driveLetter`: the drive that was not ready or mapped.
void reportRun(ConsoleSink& sink, Output& out, const ConsoleConfig& config, bool stats, bool early, int driveCode,
               char driveLetter, Ending* e)
{
    sink.finish();
    if (config.form == OutputForm::Json && !out.failed())
        sink.writeSummary(sink.status(), !early && driveCode == 0 && SearchEndCode == 0);
    out.flush();
    sink.clearProgress();
    if (out.closed()) {
        e->closed = true;
        return;
    }
    e->early = e->early || early;
    if (out.failed()) {
        std::fprintf(stderr, "vdlc: %s\n", consoleFormat(IDS_WRITEERROR, std::strerror(out.error())).c_str());
        e->writeFailed = true;
        return;
    }
    // A drive that was not ready is named by the status itself, as in vdl2's status line.
    if (driveCode == dos::kInvalidDrive) {
        const std::string map = dos::configDirectory() + "/drives.ini";
        std::fprintf(stderr, "vdlc: %s\n", consoleFormat(IDS_NOSUCHDRIVE, driveLetter, map.c_str()).c_str());
    }
    // The forms for scripts end on their last result; the statistics follow only when asked for,
    // or when they say why the search ended early.
    const bool cut = early || driveCode != 0 || SearchEndCode != 0;
    if (!sink.status().empty() && (config.form == OutputForm::List || stats || cut) && !config.quiet)
        std::fprintf(stderr, "%s\n", sink.status().c_str());
    if (sink.unreadable() == 1)
        std::fprintf(stderr, "%s\n", consoleText(IDS_UNREADABLE1));
    else if (sink.unreadable() > 1)
        std::fprintf(stderr, "%s\n", consoleFormat(IDS_UNREADABLEN, sink.unreadable()).c_str());
    if (App.RecordCount >= kMaxRecords)
        std::fprintf(stderr, "vdlc: %s\n", consoleText(IDS_BOUNDREACHED));
    // SearchEndCode: a drive or the filespec's directory that ended the search.
    if (driveCode != 0 || SearchEndCode != 0 || sink.unreadable() > 0)
        e->failed = true;
}

// Standard input is searched as a file: the engine reads files by their paths, so it is copied
// first, into a directory of its own under $TMPDIR that is removed before vdlc ends. The results
// come once standard input has ended.
class StdinCopy {
public:
    // Copies what is left of standard input. 0 with the copy's DOS path in *dosPath, or the errno
    // of what failed (EINTR: Ctrl+C).
    int make(std::string* dosPath)
    {
        remove();
        const char* tmp = std::getenv("TMPDIR");
        std::string dir = tmp && tmp[0] == '/' ? tmp : "/tmp";
        dir += "/vdlc-XXXXXX";
        if (!::mkdtemp(dir.data()))
            return errno;
        dir_ = dir;
        file_ = dir + "/" + consoleText(IDS_STDINNAME);
        const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return errno;
        int code = copyInto(fd);
        if (::close(fd) != 0 && code == 0)
            code = errno;
        if (code == 0 && dos::dosPathFromHost(file_, dosPath) != 0)
            code = ENAMETOOLONG;   // a $TMPDIR that holds "\\"
        return code;
    }

    void remove()
    {
        if (!file_.empty())
            ::unlink(file_.c_str());
        if (!dir_.empty())
            ::rmdir(dir_.c_str());
        file_.clear();
        dir_.clear();
    }

private:
    static int copyInto(int fd)
    {
        static char buffer[1 << 16];
        for (;;) {
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got == 0)
                return 0;
            if (got < 0) {
                if (errno == EINTR && Interrupts == 0)
                    continue;
                return errno;
            }
            for (ssize_t done = 0; done < got;) {
                const ssize_t n = ::write(fd, buffer + done, static_cast<std::size_t>(got - done));
                if (n < 0 && errno == EINTR && Interrupts == 0)
                    continue;
                if (n < 0)
                    return errno;
                done += n;
            }
        }
    }

    std::string dir_, file_;
};

// Standard input is searched without a filespec when it is a pipe or a file, not a terminal.
bool stdinIsInput()
{
    struct stat st {};
    return ::fstat(STDIN_FILENO, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISREG(st.st_mode) || S_ISSOCK(st.st_mode));
}

// A filespec named on the command line as a file or directory that is neither (a FIFO, a
// device) is said to be skipped here rather than passed over by the walk, which would seem to find
// no match in it; an absolute host path that does not exist is an error with the system's reason,
// never a name searched for from its parent down. Any other name keeps vdl2's meaning (with /S a
// name that is not here is looked for in the subdirectories), as do DOS paths. True when `given`
// is searched.
bool checkNamedEntry(const std::string& given)
{
    if (given.empty() || dos::hasWildcards(given) || given[0] == '~' || given.find('\\') != std::string::npos ||
        (given.size() > 1 && given[1] == ':'))
        return true;
    struct stat st {};
    if (::stat(given.c_str(), &st) != 0) {
        if (given[0] != '/')
            return true;
        std::fprintf(stderr, "vdlc: %s\n", consoleFormat(IDS_PATHERROR, given.c_str(), std::strerror(errno)).c_str());
        return false;
    }
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "vdlc: %s\n", consoleFormat(IDS_SKIPPED, given.c_str()).c_str());
        return false;
    }
    return true;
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
    if (!options.noProfile) {
        // A profile that may not be used leaves the defaults, as in vdl2, which says so in a box:
        // said here, so that a search run with other settings than the user's is never silent.
        warnIfNotUsed(os2::userProfilePath());
        if (readIniPath(kAppName)) {
            std::string host;
            if (dos::hostPath(ProfilePath, &host) == dos::kOk)
                warnIfNotUsed(host);
            loadSettings(nullptr, kAppName, true);
        }
    }

    int drive = dos::kDriveC;
    dos::queryCurrentDisk(&drive, nullptr);
    DriveList[0] = static_cast<char>('A' + drive - 1);
    DriveList[1] = '\0';
    const std::string start = dos::currentDirText(0);
    copyBounded(StartDir, start.c_str(), sizeof StartDir - 1);

    const int met = applyOptions(options, &error);
    if (met < 0)
        return usageError(error);
    if (!options.indexCommand.empty())
        return runIndexCommand(options);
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
    if ((options.before > 0 || options.after > 0) && options.form != OutputForm::Vimgrep &&
        options.form != OutputForm::Json)
        return usageError(consoleFormat(IDS_CONTEXTFORMS, "-A, -B and -C"));
    if (options.onlyMatching && options.form != OutputForm::Vimgrep)
        return usageError(consoleFormat(IDS_VIMGREPONLY, "-o"));
    if (filesOnly && (options.form == OutputForm::Vimgrep || options.form == OutputForm::Count))
        return usageError(consoleFormat(IDS_NEEDSTEXT, options.form == OutputForm::Vimgrep ? "--vimgrep" : "--count"));
    // The forms for scripts and editors give every match; one line per line is the list's way.
    if (options.form != OutputForm::List)
        Settings.OnePerLine = 0;

    ConsoleConfig config;
    config.form = options.form;
    config.paths = options.paths.value_or(Settings.PathStyle == 0 ? PathForm::Dos : PathForm::Host);
    config.null = options.null;
    // Only the list keeps vdl2's bound, as it is drawn from the store: the other forms print each
    // result as it comes and keep none.
    config.all = options.all || options.form != OutputForm::List;
    config.verbose = options.verbose;
    config.quiet = options.quiet;
    config.onlyMatching = options.onlyMatching;
    config.maxCount = options.maxCount;
    config.before = static_cast<std::uint64_t>(options.before);
    config.after = static_cast<std::uint64_t>(options.after);
    if (options.quiet)
        config.all = true;
    Output out(STDOUT_FILENO);
    // Colour by default on a terminal only; NO_COLOR (set and not empty) and TERM=dumb turn that off.
    const char* noColour = std::getenv("NO_COLOR");
    const char* term = std::getenv("TERM");
    config.colour = options.colour == Colour::Always ||
                    (options.colour == Colour::Auto && out.terminal() && !(noColour && *noColour) &&
                     !(term && std::strcmp(term, "dumb") == 0));
    if (createStore() != 0)
        return kEndedEarly;

    // Without a filespec: standard input when it is a pipe or a file, else the current directory,
    // whatever filespec the profile holds.
    std::vector<std::string> specs = filespecs(options);
    if (specs.empty())
        specs.emplace_back(stdinIsInput() ? "-" : "");
    StdinCopy stdinCopy;
    const std::string savedDrives = DriveList;
    Ending ending;
    for (const std::string& given : specs) {
        if (Interrupts > 0 || ending.closed || ending.writeFailed)
            break;
        copyBounded(DriveList, savedDrives.c_str(), sizeof DriveList - 1);
        ConsoleConfig runConfig = config;
        std::string spec = given;
        if (given == "-") {
            if (const int code = stdinCopy.make(&runConfig.stdinPath); code != 0) {
                if (Interrupts == 0)
                    std::fprintf(stderr, "vdlc: %s\n", consoleFormat(IDS_PATHERROR, "-", std::strerror(code)).c_str());
                ending.failed = true;
                continue;
            }
            spec = runConfig.stdinPath;
        }
        if (applyFilespec(spec, &error) != 0) {
            std::fprintf(stderr, "vdlc: %s\n", error.c_str());
            ending.failed = true;
            continue;
        }
        if (given != "-" && !checkNamedEntry(given)) {
            ending.failed = true;
            continue;
        }
        ConsoleSink sink(out, stderr, runConfig);
        char driveLetter = 0;
        const int driveCode = firstDriveNotReady(sink, &driveLetter);

        RequestRun.Running = true;
        runSearch(sink);
        if (options.verbose && SearchEnd.indexUsed) {
            const std::uint64_t full =
                App.FileCount > SearchEnd.indexAnswered ? App.FileCount - SearchEnd.indexAnswered : 0;
            std::fprintf(stderr, "%s\n", formatIndexCounts(SearchEnd.indexAnswered, full).c_str());
        }
        // The run clears the running flag only when it was cut short (704, 705) or stopped.
        bool early = !RequestRun.Running.load();
        if (FilesOnly && Settings.SortOpts > 0 && !config.all) {
            // vdl2's worker sorts once the search is done, also after a stop; the files are listed
            // then. The sort is a request of its own, with the running flag set anew.
            RequestRun.Running = true;
            sortAndRefill(sink);
            early = early || !RequestRun.Running.load();
        }
        RequestRun.Running = false;
        ending.found = ending.found || (FilesOnly ? App.RecordCount + StreamedRecords > 0 : App.MatchCount > 0);
        if (options.quiet) {
            early = false;   // the first result stopped it
            if (ending.found)
                break;
        }
        reportRun(sink, out, runConfig, options.stats, early, driveCode, driveLetter, &ending);
    }
    stdinCopy.remove();

    if (Interrupts > 0) {
        // Ended by the signal itself, so that a shell loop around vdlc stops too.
        std::fflush(nullptr);
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
    }
    int status = ending.found ? kFound : kNothingFound;
    if (!ending.closed && (ending.early || ending.failed || ending.writeFailed) && !(options.quiet && ending.found))
        status = kEndedEarly;
    endProcess(status);
}
