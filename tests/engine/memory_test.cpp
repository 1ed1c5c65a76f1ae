// Searches under a real address-space limit, each in a child process: with read-ahead, nothing a
// reader does may end the process, and every run ends with a status line. A limit set before the
// search leaves room for the search itself, which then completes (the read-ahead gives way); a
// limit lowered to what the process already holds while the readers run leaves them, and maybe
// the walk, without memory, and the search ends with its statistics all the same.
#include "enginefixture.h"
#include "readahead.h"
#include "searchrun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VDL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VDL_SANITIZED 1
#endif
#endif

namespace {

// The process's address space in bytes.
std::uint64_t addressSpaceInUse()
{
    unsigned long long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%llu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

struct Child {
    bool exited = false;   // ended by its own exit, not by a signal
    int code = -1;
    std::string status;    // the status line it wrote
    int readers = 0;       // the readers that started
};

class Memory : public EngineFixture {
protected:
    void SetUp() override
    {
#ifdef VDL_SANITIZED
        GTEST_SKIP() << "the sanitizers' shadow memory does not fit an address-space limit";
#endif
        EngineFixture::SetUp();
        // Enough for the search to need memory and the readers to run ahead: many levels, each
        // with files with matches in every one.
        for (int dir = 0; dir < kDirs; ++dir)
            for (int f = 0; f < kFiles; ++f) {
                std::string text;
                for (int line = 0; line < 3 + f % 4; ++line)
                    text += line % 3 ? "some text around here\n" : "the needle sits here\n";
                file("TREE/D" + std::to_string(dir / 20) + "/E" + std::to_string(dir) + "/F" + std::to_string(f) + ".TXT",
                     text);
            }
    }
    void TearDown() override
    {
        SearchThreads = 0;
        if (!IsSkipped())
            EngineFixture::TearDown();
    }

    // Runs a search for "needle" with `threads` readers in a child process whose address space is
    // limited to `before` bytes from the start (0: no limit), or limited to what it holds plus
    // `squeeze` bytes once `squeezeAfter` list lines are in.
    static constexpr int kDirs = 300, kFiles = 30;
    // The status of the search without a limit: every third line a match.
    static std::string complete()
    {
        int matches = 0;
        for (int f = 0; f < kFiles; ++f)
            matches += (3 + f % 4 + 2) / 3;
        const std::string files = std::to_string(kDirs * kFiles);
        return files + " files searched. " + std::to_string(kDirs * matches) + " matches found in " + files + " files.";
    }

    // `shareArenas`: the child fits its threads to the limit first, as vdl2 does at its start.
    Child searchInChild(int threads, std::uint64_t before, std::uint64_t squeeze = 0, int squeezeAfter = 0,
                        bool shareArenas = false)
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return {};
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            close(pipeFds[0]);
            SearchThreads = threads;
            if (before > 0) {
                const rlimit limit{before, before};
                setrlimit(RLIMIT_AS, &limit);
            }
            if (shareArenas)
                fitThreadsToAddressSpace(0);
            if (squeeze > 0)
                sink.onInsert = [&](int index) {
                    if (index == squeezeAfter) {
                        const rlim_t to = addressSpaceInUse() + squeeze;
                        const rlimit limit{to, to};
                        setrlimit(RLIMIT_AS, &limit);
                    }
                };
            sink.text = "needle";
            std::strcpy(Settings.LastPath, "D:\\TREE");
            RequestRun.Running = true;
            runSearch(sink);
            // The readers that started, on a line of its own before the status.
            const std::string status =
                std::to_string(SearchEnd.readersWanted ? SearchEnd.readers : threads) + "\n" + sink.status;
            const bool written = write(pipeFds[1], status.data(), status.size()) == static_cast<ssize_t>(status.size());
            close(pipeFds[1]);
            _exit(written ? 0 : 3);
        }
        close(pipeFds[1]);
        Child child;
        char buffer[512];
        for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            child.status.append(buffer, static_cast<std::size_t>(n));
        close(pipeFds[0]);
        if (const std::size_t eol = child.status.find('\n'); eol != std::string::npos) {
            child.readers = std::atoi(child.status.c_str());
            child.status.erase(0, eol + 1);
        }
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
            child.exited = true;
            child.code = WEXITSTATUS(status);
        }
        return child;
    }
};

const char* const kOutOfMemory = "Search terminated: out of memory. ";

TEST_F(Memory, ReadAheadGivesWayUnderAnAddressSpaceLimit)
{
    const Child free = searchInChild(8, 0);
    ASSERT_TRUE(free.exited);
    ASSERT_EQ(free.status, complete());
    // From a little above what the process holds to room for every reader: the search completes.
    const std::uint64_t base = addressSpaceInUse();
    for (std::uint64_t mib : {12, 20, 32, 48, 96, 400, 800})
        for (int run = 0; run < 3; ++run) {
            const std::uint64_t extra = mib << 20;
            SCOPED_TRACE(std::to_string(mib) + " MiB above the start, run " + std::to_string(run));
            const Child c = searchInChild(8, base + extra);
            EXPECT_TRUE(c.exited) << "ended by a signal";
            EXPECT_EQ(c.code, 0);
            // A search with fewer readers than asked for says so behind its statistics.
            const std::string fewer = " Only " + std::to_string(c.readers) + " of 8 search threads could start.";
            EXPECT_EQ(c.status, complete() + (c.readers < 8 ? fewer : std::string())) << c.readers;
        }
}

// With the heap's arenas shared a reader costs its stack alone: all of them fit a limit that had
// room for none (each reader's own arena, 64 MiB of addresses).
TEST_F(Memory, ReadersSharingTheHeapArenasFitATightLimit)
{
    const std::uint64_t base = addressSpaceInUse();
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "arenas shared" : "an arena each");
        const Child c = searchInChild(8, base + (std::uint64_t{96} << 20), 0, 0, shared);
        EXPECT_TRUE(c.exited) << "ended by a signal";
        EXPECT_EQ(c.code, 0);
        EXPECT_EQ(c.readers, shared ? 8 : 0);
        EXPECT_EQ(c.status.substr(0, complete().size()), complete());
    }
}

TEST_F(Memory, ReadersThatRunOutOfMemoryNeverEndTheProcess)
{
    // The limit falls to what the process holds while the readers are ahead of the walk: they
    // meet bad_alloc in their listings and matches; the walk takes their work over, or itself
    // runs out and ends the search with 705. (The platform's listing answers a directory it has
    // no memory to open as one that cannot be listed, so the count may come out short.)
    const std::regex statusLine("(Search terminated: out of memory\\. )?[0-9]+ files searched\\. "
                                "([0-9]+ matches found in [0-9]+ files\\.|No matches found\\.)");
    for (std::uint64_t squeeze : {std::uint64_t{0}, std::uint64_t{1} << 20, std::uint64_t{4} << 20})
        for (int run = 0; run < 4; ++run) {
            SCOPED_TRACE(std::to_string(squeeze >> 20) + " MiB left, run " + std::to_string(run));
            const Child c = searchInChild(8, 0, squeeze + 1, 20 + 60 * run);
            EXPECT_TRUE(c.exited) << "ended by a signal";
            EXPECT_EQ(c.code, 0);
            EXPECT_TRUE(std::regex_match(c.status, statusLine)) << c.status;
        }
}

}  // namespace
