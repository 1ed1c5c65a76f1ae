/*
 * Carries out one index command from the parsed options and returns the exit status. The tree is
 * first resolved to a real directory, then the index file is chosen, and both serve every command.
 * Drop and status finish in their own branches; build and update fill the same IndexData and share
 * the end, where the index is written only after the work has succeeded. Failures leave through
 * fail, which prints the reason and gives status 1.
 */
#include "indexcommand.h"

#include "consoletexts.h"
#include "dos.h"
#include "indexbuild.h"
#include "indexfile.h"
#include "readahead.h"
#include "sharedrecords.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

// The tree's real host path: a DOS path is taken as the port resolves it.
std::string treePath(const std::string& given)
{
    // Anything without a drive letter and colon is taken as a host path already.
    std::string host = given;
    if (given.size() >= 2 && given[1] == ':') {
        if (dos::hostPath(given, &host) != 0)
            return {};
    }
    // realpath makes the path absolute and resolves links, so different spellings of one tree lead
    // to the same path for indexFileFor. It allocates the result, which is freed once copied; it
    // fails when the path does not exist.
    char* real = realpath(host.c_str(), nullptr);
    if (!real)
        return {};
    std::string s = real;
    std::free(real);
    struct stat st;
    // A path that exists but is no directory gives an empty string too, the one sign of failure
    // the caller tests.
    return stat(s.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? s : std::string();
}

std::string fileFor(const VdlcOptions& o, const std::string& tree)
{
    // A file named by the user wins; otherwise the place follows from the tree's path and its
    // device number.
    if (o.indexFile)
        return *o.indexFile;
    struct stat st;
    return stat(tree.c_str(), &st) == 0 ? vindex::indexFileFor(tree, st.st_dev) : std::string();
}

std::string age(std::int64_t builtNs)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // Whole seconds since the build, held at 0 when the clock has been set back since. A unit is
    // used from two of it on: 119 gives "119 seconds", 120 "2 minutes", 7200 "2 hours" and 172800
    // "2 days".
    const long long s = std::max<long long>(0, (static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec - builtNs) / 1'000'000'000);
    char text[64];
    if (s < 120)
        std::snprintf(text, sizeof text, "%lld seconds", s);
    else if (s < 7200)
        std::snprintf(text, sizeof text, "%lld minutes", s / 60);
    else if (s < 172800)
        std::snprintf(text, sizeof text, "%lld hours", s / 3600);
    else
        std::snprintf(text, sizeof text, "%lld days", s / 86400);
    return text;
}

// Returns the status as well, so a caller can report and leave in one statement.
int fail(const std::string& message)
{
    std::fprintf(stderr, "vdlc: %s\n", message.c_str());
    return 1;
}

}  // namespace

int runIndexCommand(const VdlcOptions& o)
{
    const std::string tree = treePath(o.indexTree);
    if (tree.empty())
        return fail(consoleFormat(IDS_INDEXNOTREE, o.indexTree.c_str()));
    const std::string file = fileFor(o, tree);
    std::string why;
    vindex::IndexData data;
    if (o.indexCommand == "index-drop") {
        // An index that is not there counts as dropped, so the command can be repeated.
        if (unlink(file.c_str()) != 0 && errno != ENOENT)
            return fail(consoleFormat(IDS_INDEXFAILED, file.c_str(), std::strerror(errno)));
        std::printf("%s\n", consoleFormat(IDS_INDEXDROPPED, tree.c_str()).c_str());
        return 0;
    }
    if (o.indexCommand == "index-status") {
        if (const int rc = vindex::readIndexFile(file, &data, &why); rc != 0)
            return fail(rc == dos::kFileNotFound ? consoleFormat(IDS_INDEXNONE, tree.c_str())
                                                 : consoleFormat(IDS_INDEXFAILED, file.c_str(), why.c_str()));
        struct stat st;
        const unsigned long long size = stat(file.c_str(), &st) == 0 ? static_cast<unsigned long long>(st.st_size) : 0;
        unsigned long long files = 0, always = 0;
        for (const vindex::IndexedFile& f : data.files)
            if (!(f.flags & vindex::kGone)) {
                ++files;
                always += (f.flags & vindex::kAlwaysScan) != 0;
            }
        std::uint64_t full = 0, total = 0;
        const int rc = vindex::filesSearchedInFull(data, &full, &total);
        std::printf("%s\n", consoleFormat(IDS_INDEXSTATUS, file.c_str(), data.root.c_str(), size, files, always,
                                          age(data.builtNs).c_str())
                                .c_str());
        // When the tree cannot be compared with the index, the second line is left out and the
        // status stays 0.
        if (rc == 0)
            std::printf("%s\n", consoleFormat(IDS_INDEXSTALE, static_cast<unsigned long long>(full),
                                              static_cast<unsigned long long>(total))
                                    .c_str());
        return 0;
    }
    const bool update = o.indexCommand == "index-update";
    // The build and the update both get the address of this flag, so it has to be set before
    // either starts.
    RequestRun.Running = true;
    vindex::BuildReport report;
    int rc;
    if (update) {
        // An update starts from the stored index and changes data in place, so without a readable
        // one it ends here.
        rc = vindex::readIndexFile(file, &data, &why);
        if (rc == dos::kFileNotFound)
            return fail(consoleFormat(IDS_INDEXNONE, tree.c_str()));
        if (rc != 0)
            return fail(consoleFormat(IDS_INDEXFAILED, file.c_str(), why.c_str()));
        rc = vindex::updateIndex(&data, searchThreadCount(), &RequestRun.Running, &report);
    } else {
        rc = vindex::buildIndex(tree, &data, searchThreadCount(), &RequestRun.Running, &report);
    }
    // Leaves before writeIndexFile, so the index on disk stays as it was.
    if (rc == vindex::kBuildStopped)
        return 130;
    if (rc != 0)
        return fail(consoleFormat(IDS_INDEXNOTREE, o.indexTree.c_str()));
    if (vindex::writeIndexFile(file, data, &why) != 0)
        return fail(consoleFormat(IDS_INDEXFAILED, file.c_str(), why.c_str()));
    // One call serves both texts because their conversions agree in order and type; change the two
    // rows together.
    std::printf("%s\n", consoleFormat(update ? IDS_INDEXUPDATED : IDS_INDEXBUILT, tree.c_str(),
                                      static_cast<unsigned long long>(report.files),
                                      static_cast<unsigned long long>(report.read),
                                      static_cast<unsigned long long>(report.alwaysScan), file.c_str())
                            .c_str());
    return 0;
}
