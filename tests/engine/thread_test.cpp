#include "enginefixture.h"
#include "readahead.h"
#include "searchrun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <sched.h>
#include <string>
#include <thread>

namespace {

class ThreadedSearch : public EngineFixture {
protected:
    // Runs the search on a thread of its own and clears the running flag from this one once the
    // first line is listed; the search must then end.
    void runAndStopAtFirstLine()
    {
        // The worker waits at its first line until the stop has come, so a busy machine cannot
        // let it fill the list before this thread gets to run.
        sink.onInsert = [](int index) {
            while (index == 0 && RequestRun.Running.load())
                std::this_thread::yield();
        };
        RequestRun.Running = true;
        auto worker = std::async(std::launch::async, [&] { runSearch(sink); });
        while (sink.listed.load() == 0)
            std::this_thread::yield();
        RequestRun.Running = false;
        if (worker.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "search did not stop";
            std::abort();
        }
    }
};

// The list draws records on its own thread while the worker appends: every line published so far
// shows a complete record, and growing the tables never moves one under the reader.
TEST_F(ThreadedSearch, ListReadsRecordsWhileTheWorkerAppends)
{
    for (int f = 0; f < 40; ++f) {
        std::string body;
        for (int i = 0; i < 100; ++i)
            body += "line " + std::to_string(i) + " needle\n";
        file("M/f" + std::to_string(100 + f) + ".txt", body + "end\n");
    }
    sink.text = "needle";
    std::strcpy(Settings.LastPath, "D:\\M\\*.TXT");
    RequestRun.Running = true;

    std::atomic<bool> done{false};
    auto worker = std::async(std::launch::async, [&] {
        runSearch(sink);
        done = true;
    });

    long checked = 0;
    bool bad = false;
    bool reported = false;
    for (;;) {
        const bool finished = done.load();
        const int lines = sink.listed.load(std::memory_order_acquire);
        for (int k = 0; k < lines; ++k) {
            const MatchRecord& r = MatchTable[static_cast<std::size_t>(IndexTable[static_cast<std::size_t>(k)])];
            if (r.value == kDirectoryRecord) {
                bad |= r.text != "D:\\M\\";
            } else {
                bad |= r.text.find("needle") == std::string::npos || r.path == nullptr ||
                       std::strncmp(r.path, "D:\\M\\f", 6) != 0 || r.listPos != k;
            }
            if (bad && !reported) {
                reported = true;
                ADD_FAILURE() << "line " << k << ": " << r.text << " " << (r.path ? r.path : "-") << " " << r.listPos;
            }
            ++checked;
        }
        if (finished)
            break;
        std::this_thread::yield();
    }
    if (worker.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "search did not end";
        std::abort();
    }
    EXPECT_FALSE(bad);
    EXPECT_GT(checked, 0);
    EXPECT_EQ(App.RecordCount, 1 + 40 * 100);
    EXPECT_EQ(sink.listed, 1 + 40 * 100);
}

// Clearing the running flag from another thread stops the search soon; the run still ends with
// its statistics.
TEST_F(ThreadedSearch, StopFromAnotherThread)
{
    file("big.txt", std::string(3'000'000, 'a'));
    sink.text = "a";
    std::strcpy(Settings.LastPath, "D:\\*.TXT");
    Settings.OnePerLine = 1;
    runAndStopAtFirstLine();
    EXPECT_LT(App.RecordCount, kMaxRecords);
    EXPECT_EQ(sink.searchStates, (std::vector<int>{1, 0}));
    EXPECT_EQ(sink.status.rfind("Search stopped. 1 files searched. ", 0), 0u) << sink.status;
}

// The same with readers scanning files ahead of the walk: the walk does not wait for the rest of
// a long file a reader is in, and what the run leaves behind is whole.
TEST_F(ThreadedSearch, StopFromAnotherThreadWithReadAhead)
{
    file("R/a.txt", "a needle\n");
    for (int i = 0; i < 24; ++i)
        file("R/f" + std::to_string(100 + i) + ".txt", std::string(2'000'000, 'x') + "needle\n");
    sink.text = "needle";
    std::strcpy(Settings.LastPath, "D:\\R");
    SearchThreads = 4;
    runAndStopAtFirstLine();
    SearchThreads = 0;
    EXPECT_EQ(sink.searchStates, (std::vector<int>{1, 0}));
    EXPECT_LE(App.FileCount, 25u);
    // Every match listed is counted, and each file's name and directory came before it.
    int matches = 0;
    for (int k = 0; k < App.RecordCount; ++k) {
        const MatchRecord& r = MatchTable[static_cast<std::size_t>(k)];
        if (r.value != kDirectoryRecord) {
            ++matches;
            EXPECT_NE(r.path, nullptr);
        }
    }
    EXPECT_EQ(static_cast<unsigned>(matches), App.MatchCount);
    EXPECT_EQ(sink.status.rfind("Search stopped. " + std::to_string(App.FileCount) + " files searched. ", 0), 0u)
        << sink.status;
}

}  // namespace

namespace {

struct QuotaCase {
    const char* name;
    const char* quota;
    const char* period;
    int cores;
};

// Rows print as their names.
void PrintTo(const QuotaCase& c, std::ostream* os)
{
    *os << c.name;
}

class CpuQuota : public ::testing::TestWithParam<QuotaCase> {};

TEST_P(CpuQuota, RoundsUpAndReadsNoneAsZero)
{
    EXPECT_EQ(coresOfQuota(GetParam().quota, GetParam().period), GetParam().cores);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CpuQuota,
    ::testing::Values(QuotaCase{"TwoCores", "200000", "100000\n", 2},
                      QuotaCase{"HalfACoreIsOne", "50000", "100000", 1},
                      QuotaCase{"OneAndAHalfIsTwo", "150000\n", "100000\n", 2},
                      QuotaCase{"V2Unlimited", "max", "100000\n", 0},
                      QuotaCase{"V1Unlimited", "-1\n", "100000\n", 0},
                      QuotaCase{"Unreadable", "", "", 0},
                      QuotaCase{"Garbage", "12x", "100000", 0},
                      QuotaCase{"ZeroPeriod", "100000", "0", 0}),
    [](const ::testing::TestParamInfo<QuotaCase>& info) { return std::string(info.param.name); });

// Confined to two cores (as by taskset), a search starts three readers, not one per core of the
// machine.
TEST(ReaderCount, FollowsTheAffinityMask)
{
    cpu_set_t old;
    ASSERT_EQ(sched_getaffinity(0, sizeof old, &old), 0);
    if (CPU_COUNT(&old) < 2)
        GTEST_SKIP() << "needs two cores";
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
        if (CPU_ISSET(cpu, &old)) {
            CPU_SET(cpu, &two);
            ++taken;
        }
    const int before = SearchThreads;
    SearchThreads = 0;
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
    const int cores = usableCores();   // a CPU quota may allow fewer
    EXPECT_LE(cores, 2);
    EXPECT_EQ(searchThreadCount(), cores == 2 ? 3 : 1);
    sched_setaffinity(0, sizeof old, &old);
    SearchThreads = 3;
    EXPECT_EQ(searchThreadCount(), 3);   // -j still rules
    SearchThreads = before;
}

}  // namespace
