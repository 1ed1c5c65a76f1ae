// The search with read-ahead against the sequential search on the same trees: the store, the
// list, the counters, the status text and every call of the sink must be the same, also when the
// list fills (704), the store fills, FirstOnly holds or the search is stopped. The number of trees
// comes from VANDREL_PARALLEL_TREES (default 3); see tests/engine/README.md for the long run.
#include "enginefixture.h"
#include "pathspec.h"
#include "readahead.h"
#include "searchrun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace {

int countFromEnvironment(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

// Everything a search leaves behind that a user or a caller can see.
struct Outcome {
    std::vector<std::string> records;
    std::vector<std::string> progress;
    std::vector<std::string> calls;
    std::string status;
    std::string counters;
    // Of each file with matches: its matches and the lines they are on, from its records and,
    // in a tallying search, what moreMatches added.
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> perFile;
    std::string lastPath;   // the file of the last match record
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o)
{
    os << o.counters << " | " << o.status << " | " << o.records.size() << " records";
    return os;
}

// The first entry where two lists part, for a readable failure.
std::string firstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i)
        if (i >= a.size() || i >= b.size() || a[i] != b[i])
            return "at " + std::to_string(i) + ": " + (i < a.size() ? a[i] : "(none)") + " / " +
                   (i < b.size() ? b[i] : "(none)");
    return "";
}

class Parallel : public EngineFixture {
protected:
    // Writes a tree of text and binary files: needles in every case, runs of needles, files past
    // the block size with needles across it, files with more matches than a reader keeps, empty
    // and short files, hidden directories.
    void generate(unsigned seed)
    {
        std::mt19937 random(seed);
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        const char* needles[] = {"needle", "NEEDLE", "NeEdLe", "needleneedle", "neeneedle", "needl"};
        const char* ends[] = {"\n", "\r\n", "\r"};
        const char* words[] = {"hay", "stack", "a", "needless", "noodle", "\t", "NEED", "le"};
        const int files = 60 + pick(60);
        for (int i = 0; i < files; ++i) {
            std::string dir = "P";
            for (int depth = pick(4); depth > 0; --depth)
                dir += pick(6) == 0 ? "/.h" + std::to_string(pick(2)) : "/d" + std::to_string(pick(4));
            const bool binary = pick(6) == 0;
            std::string bytes;
            const int kind = pick(12);
            const int lines = kind == 0 ? 0 : kind == 1 ? 1500 : 1 + pick(60);
            for (int l = 0; l < lines; ++l) {
                for (int w = pick(12); w > 0; --w) {
                    bytes += pick(kind == 1 ? 2 : 5) == 0 ? needles[pick(6)] : words[pick(8)];
                    bytes += ' ';
                    if (binary && pick(9) == 0)
                        bytes += std::string(1, static_cast<char>(pick(32)));
                }
                bytes += ends[pick(3)];
            }
            if (kind == 2) {
                bytes.resize(70000 + static_cast<std::size_t>(pick(70000)), 'x');
                for (std::size_t at : {65529u, 65532u, 65529u + 64u, 131060u})
                    if (at + 6 <= bytes.size())
                        bytes.replace(at, 6, "needle");
            }
            file(dir + "/f" + std::to_string(1000 + i) + (binary ? ".bin" : ".txt"), bytes);
        }
    }

    Outcome run(int threads, const std::string& text, bool ignoreCase, bool firstOnly, bool onePerLine,
                int refuseFrom = -1, int stopAt = -1, const char* spec = "D:\\P")
    {
        SearchThreads = threads;
        RecordingSink s;
        s.text = text;
        s.checks[RecordingSink::kIgnoreCaseCheck] = ignoreCase;
        s.checks[RecordingSink::kFirstOnlyCheck] = firstOnly;
        s.checks[RecordingSink::kRegexCheck] = regex;
        s.checks[RecordingSink::kWholeWordsCheck] = words;
        s.refuseFrom = refuseFrom;
        s.tally = tally;
        s.keeps = keeps;
        Outcome o;
        s.onMoreMatches = [&o](std::uint64_t matches, std::uint64_t lines) {
            auto& counts = o.perFile[MatchTable[static_cast<std::size_t>(App.RecordCount - 1)].path];
            counts.first += matches;
            counts.second += lines;
        };
        s.onInsert = [this, stopAt, &o](int index) {
            // A sink that keeps no records sees each once, as it is appended.
            if (!keeps)
                o.records.push_back(describe(MatchTable[static_cast<std::size_t>(IndexTable[static_cast<std::size_t>(App.ListCount - 1)])]));
            if (watch)
                watch();
            if (index == stopAt)
                RequestRun.Running = false;
        };
        Settings.OnePerLine = onePerLine;
        setStart("D:\\");
        std::strcpy(DriveList, "D");
        std::strcpy(Settings.LastPath, spec);
        RequestRun.Running = true;
        runSearch(s);
        SearchThreads = 0;

        for (int i = 0; i < App.RecordCount; ++i) {
            const MatchRecord& r = MatchTable[static_cast<std::size_t>(i)];
            if (r.value != kDirectoryRecord) {
                auto& counts = o.perFile[r.path];
                const bool sameLine = i > 0 && MatchTable[static_cast<std::size_t>(i - 1)].path == r.path &&
                                      MatchTable[static_cast<std::size_t>(i - 1)].line == r.line;
                ++counts.first;
                counts.second += sameLine ? 0 : 1;
                o.lastPath = r.path;
            }
            o.records.push_back(describe(r));
        }
        for (int k = 0; k < App.ListCount; ++k)
            o.records.push_back("list " + std::to_string(IndexTable[static_cast<std::size_t>(k)]));
        for (const auto& p : s.progress)
            o.progress.push_back(std::to_string(p.count) + " " + p.text);
        o.calls = s.calls;
        o.status = s.status;
        o.counters = "files " + std::to_string(App.FileCount) + " matches " + std::to_string(App.MatchCount) +
                     " records " + std::to_string(App.RecordCount) + " lines " + std::to_string(App.ListCount) +
                     " names " + std::to_string(NameCount) + " dir " + std::to_string(DirRecorded) + " " + CurDirText;
        return o;
    }

    static std::string describe(const MatchRecord& r)
    {
        std::ostringstream line;
        line << r.value << '+' << r.length << '|' << r.text << '|' << r.name << '|' << r.ext << '|'
             << (r.path ? r.path : "-") << '|' << r.binary << '|' << r.line << '|' << r.attr << '|' << r.date << '|'
             << r.size << '|' << r.listPos;
        return line.str();
    }

    std::function<void()> watch;   // called at each list insertion
    bool keeps = true;             // the sink keeps its records
    bool regex = false;            // the text is a regular expression
    bool words = false;            // whole words
    bool tally = false;            // the sink tallies
};

int openDescriptors()
{
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)e;
        ++n;
    }
    return n;
}

TEST_F(Parallel, SameStoreListCountersAndTextsAsTheSequentialRun)
{
    const int trees = countFromEnvironment("VANDREL_PARALLEL_TREES", 3);
    for (int t = 0; t < trees; ++t) {
        tree.dir("d/P");
        std::system(("rm -rf '" + tree.path("d/P") + "'").c_str());
        generate(static_cast<unsigned>(1234 + t));
        std::mt19937 random(static_cast<unsigned>(99 + t));
        struct Variant {
            const char* name;
            bool ignoreCase, firstOnly, onePerLine;
            int refuseFrom, stopAt;
            const char* spec = "D:\\P";
            const char* text = "needle";
            std::uint32_t minSize = 0;   // with a size criterion the listing examines every file
            bool regex = false, words = false, tally = false;
        };
        const int some = 1 + static_cast<int>(random() % 400);
        const Variant variants[] = {
            {"plain", false, false, false, -1, -1},
            {"ignore case", true, false, false, -1, -1},
            {"first only", true, true, false, -1, -1},
            {"one per line", true, false, true, -1, -1},
            {"list full", false, false, false, some, -1},
            {"stopped", true, false, false, -1, some},
            {"pattern", true, false, false, -1, -1, "D:\\P\\*.TXT"},
            {"files only", false, false, false, -1, -1, "D:\\P", ""},
            {"files only, list full", false, false, false, some, -1, "D:\\P", ""},
            {"size criterion", true, false, false, -1, -1, "D:\\P", "needle", 200},
            {"regex", true, false, false, -1, -1, "D:\\P", "ne+dle|st[a-z]+k", 0, true},
            {"regex, first only", false, true, false, -1, -1, "D:\\P", "ne+dle|st[a-z]+k", 0, true},
            {"regex, list full", false, false, false, some, -1, "D:\\P", "(?i)needle|x+$", 0, true},
            {"regex, stopped", true, false, false, -1, some, "D:\\P", "ne+dle|st[a-z]+k", 0, true},
            {"regex, whole words", true, false, false, -1, -1, "D:\\P", "needle|h.y", 0, true, true},
            {"whole words", false, false, false, -1, -1, "D:\\P", "needle", 0, false, true},
            {"regex, files only", false, false, false, -1, -1, "D:\\P", "", 0, true},
            {"tally", true, false, false, -1, -1, "D:\\P", "needle", 0, false, false, true},
            {"tally, first only", true, true, false, -1, -1, "D:\\P", "needle", 0, false, false, true},
            {"tally, stopped", true, false, false, -1, some, "D:\\P", "needle", 0, false, false, true},
            {"regex, tally", false, false, false, -1, -1, "D:\\P", "ne+dle|st[a-z]+k", 0, true, false, true},
        };
        for (const Variant& v : variants) {
            SCOPED_TRACE("tree " + std::to_string(t) + ", " + v.name + ", at " + std::to_string(some));
            App.CriteriaFlags = v.minSize ? CRIT_MINSIZE : 0;
            regex = v.regex;
            words = v.words;
            tally = v.tally;
            App.MinSize = v.minSize;
            const Outcome sequential =
                run(1, v.text, v.ignoreCase, v.firstOnly, v.onePerLine, v.refuseFrom, v.stopAt, v.spec);
            if (*v.text) {
                EXPECT_EQ(sequential.counters.find(" matches 0 "), std::string::npos);   // never vacuous
            }
            for (int threads : {2, 5}) {
                SCOPED_TRACE(std::to_string(threads) + " threads");
                const Outcome parallel = run(threads, v.text, v.ignoreCase, v.firstOnly, v.onePerLine, v.refuseFrom,
                                             v.stopAt, v.spec);
                ASSERT_EQ(parallel.counters, sequential.counters);
                ASSERT_EQ(parallel.status, sequential.status);
                ASSERT_EQ(firstDifference(parallel.records, sequential.records), "");
                ASSERT_EQ(parallel.progress, sequential.progress);
                ASSERT_EQ(parallel.calls, sequential.calls);
                ASSERT_EQ(parallel.perFile, sequential.perFile);
            }
            if (v.tally && v.stopAt < 0) {
                // Every match and line of each file, as a search with a record per match finds
                // them; that one may end at the store's bound, inside its last file.
                tally = false;
                const Outcome full = run(1, v.text, v.ignoreCase, v.firstOnly, v.onePerLine, -1, -1, v.spec);
                const bool cut = full.status.find("out of output space") != std::string::npos;
                std::size_t compared = 0;
                for (const auto& [path, counts] : full.perFile)
                    if (!cut || path != full.lastPath) {
                        EXPECT_EQ(counts, sequential.perFile.at(path)) << path;
                        ++compared;
                    }
                EXPECT_GT(compared, 10u);
                if (!cut) {
                    EXPECT_EQ(full.perFile.size(), sequential.perFile.size());
                    EXPECT_EQ(full.counters.substr(0, full.counters.find(" records")),
                              sequential.counters.substr(0, sequential.counters.find(" records")));
                    EXPECT_EQ(full.status, sequential.status);
                }
            }
            tally = false;
            App.CriteriaFlags = 0;
            App.MinSize = 0;
        }
    }
}

// A sink that keeps no records has every match streamed to it in walk order, as the sequential
// run finds them, however few matches the readers may keep ahead of the walk: files of many
// chunks, files the walk reaches while their readers wait for room, a stop and a refused line in
// the middle of such a file.
TEST_F(Parallel, StreamedMatchesAreTheSequentialOnesWhateverTheReadersKeep)
{
    generate(77);
    std::string dense;
    for (int i = 0; i < 700; ++i)
        dense += i % 3 ? "a needle, another needle\n" : "hay\r\n";
    for (int i = 0; i < 9; ++i)
        file("P/d" + std::to_string(i % 3) + "/dense" + std::to_string(i) + ".txt", dense);
    keeps = false;
    struct Variant {
        const char* name;
        const char* text;
        bool regex, firstOnly;
        int refuseFrom, stopAt;
    };
    const Variant variants[] = {
        {"literal", "needle", false, false, -1, -1},
        {"pattern", "ne+dle|st[a-z]+k", true, false, -1, -1},
        {"first only", "needle", false, true, -1, -1},
        {"stopped", "needle", false, false, -1, 2500},
        {"list full", "ne+dle", true, false, 3100, -1},
    };
    for (const Variant& v : variants) {
        regex = v.regex;
        const Outcome sequential = run(1, v.text, true, v.firstOnly, false, v.refuseFrom, v.stopAt);
        ASSERT_GT(sequential.records.size(), v.firstOnly ? 100u : 1000u) << v.name;
        for (std::size_t kept : {std::size_t{1}, std::size_t{700}, std::size_t{0}})
            for (int threads : {2, 5}) {
                SCOPED_TRACE(std::string(v.name) + ", " + std::to_string(threads) + " threads, keeping " +
                             std::to_string(kept));
                ReadAheadKept = kept;
                const Outcome parallel =
                    run(threads, v.text, true, v.firstOnly, false, v.refuseFrom, v.stopAt);
                ReadAheadKept = 0;
                ASSERT_EQ(parallel.counters, sequential.counters);
                ASSERT_EQ(parallel.status, sequential.status);
                ASSERT_EQ(firstDifference(parallel.records, sequential.records), "");
                ASSERT_EQ(parallel.progress, sequential.progress);
                ASSERT_EQ(parallel.calls, sequential.calls);
            }
    }
    regex = false;
    keeps = true;
}

// A failed read ends the file (counted) and the listing of its directory; subdirectories are
// still searched. The same with read-ahead, where the files behind it were read already.
TEST_F(Parallel, ReadErrorEndsTheListingAsInTheSequentialRun)
{
    std::string big;
    while (big.size() < 150000)
        big += "a needle in a line\n";
    for (const char* dir : {"P/", "P/sub/", "P/sub/deep/"}) {
        file(std::string(dir) + "a.txt", "needle\n");
        file(std::string(dir) + "bad.txt", big);
        for (int i = 0; i < 20; ++i)
            file(std::string(dir) + "c" + std::to_string(10 + i) + ".txt", "needle\n");
    }
    dos::test::failReads("bad.txt", 60000);   // the first block reads, the second fails
    const Outcome sequential = run(1, "needle", false, false, false);
    EXPECT_EQ(App.FileCount, 6u);   // a.txt and bad.txt of each directory
    for (int threads : {2, 5}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        EXPECT_EQ(run(threads, "needle", false, false, false), sequential);
    }
    dos::test::failReads("", 0);
}

// A search that fills the store ends with 704 at the same record with and without read-ahead.
TEST_F(Parallel, FullStoreEndsAtTheSameRecord)
{
    for (int i = 0; i < 6; ++i)
        file("P/f" + std::to_string(i) + ".txt", std::string(12000, 'x'));
    const Outcome sequential = run(1, "x", false, false, true);
    ASSERT_EQ(App.RecordCount, kMaxRecords);
    EXPECT_EQ(run(4, "x", false, false, true), sequential);
}

}  // namespace

// Readers run far ahead of a slow list. The walk scans the rest of a file with more matches than
// a reader keeps from where the reader paused; paused files hold no descriptor, so descriptors
// never run out, and the results stay those of the sequential run.
TEST_F(Parallel, FilesWithManyMatchesDoNotExhaustDescriptors)
{
    std::string many, some;
    for (int i = 0; i < 4200; ++i)
        many += "needle\n";
    for (int i = 0; i < 8; ++i)
        some += "needle\n";
    for (int i = 0; i < 407; ++i)
        file("P/d" + std::to_string(i % 7) + "/f" + std::to_string(1000 + i) + ".txt", i % 60 == 0 ? many : some);
    const Outcome sequential = run(1, "needle", false, false, false);
    ASSERT_EQ(App.MatchCount, 7 * 4200u + 400 * 8u);
    int most = 0;
    watch = [&] { most = std::max(most, openDescriptors()); };
    EXPECT_EQ(run(5, "needle", false, false, false), sequential);
    watch = nullptr;
    EXPECT_LT(most, 300);
}

// Readers have descriptor tables of their own, without copies of what the program had open when
// the search began: a pipe the program closes while a search runs ends at the other side at
// once, not when the search is over.
TEST_F(Parallel, APipeClosedWhileASearchRunsEndsAtOnce)
{
    for (int i = 0; i < 200; ++i)
        file("P/d" + std::to_string(i % 7) + "/f" + std::to_string(1000 + i) + ".txt", "needle\n");
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    bool closed = false, ended = false;
    watch = [&] {
        if (closed)
            return;
        closed = true;
        close(ends[1]);
        pollfd p{ends[0], POLLIN, 0};
        char c;
        ended = poll(&p, 1, 5000) == 1 && read(ends[0], &c, 1) == 0;
    };
    run(4, "needle", false, false, false);
    watch = nullptr;
    close(ends[0]);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(ended);
}
