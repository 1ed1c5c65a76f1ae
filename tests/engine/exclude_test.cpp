// The exclude list: its rules, and a walk that never opens what it leaves out.
#include "enginefixture.h"
#include "exclude.h"
#include "readahead.h"
#include "searchrun.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// One row of the table behind ExcludeRules: a pattern list as the user would type it, one
// directory entry, and whether the list must leave that entry out.
struct Rule {
    const char* name;
    const char* pattern;
    const char* directory;   // the entry's directory; the start directory is D:\WORK\ .
    const char* entry;
    bool excluded;
};

// googletest finds this overload by argument lookup and shows the row's name in a failure instead
// of its raw bytes.
void PrintTo(const Rule& r, std::ostream* os)
{
    *os << r.name;
}

class ExcludeRules : public ::testing::TestWithParam<Rule> {
protected:
    // setExcludes fills a global list, so it is emptied here to keep one row's patterns out of the
    // next test.
    void TearDown() override { ExcludePatterns.clear(); }
};

TEST_P(ExcludeRules, LeftOutOrNot)
{
    const Rule& r = GetParam();
    setExcludes(r.pattern);
    EXPECT_EQ(isExcluded(r.directory, std::strlen("D:\\WORK\\"), r.entry), r.excluded);
}

const Rule kRules[] = {
    {"NameAtTheTop", ".git", "D:\\WORK\\", ".git", true},
    {"NameAtAnyDepth", "node_modules", "D:\\WORK\\A\\B\\", "node_modules", true},
    {"NameIsCaseBlind", "NODE_MODULES", "D:\\WORK\\", "node_modules", true},
    {"NameIsWholeNotPart", "git", "D:\\WORK\\", ".git", false},
    {"WildcardName", "*.o", "D:\\WORK\\SRC\\", "main.o", true},
    {"WildcardNameMissesOthers", "*.o", "D:\\WORK\\SRC\\", "main.obj", false},
    {"QuestionMarkIsOneCharacter", "?.log", "D:\\WORK\\", "ab.log", false},
    {"AnchoredAtTheStart", "build\\out", "D:\\WORK\\BUILD\\", "out", true},
    {"AnchoredNotBelowTheStart", "build\\out", "D:\\WORK\\SRC\\BUILD\\", "out", false},
    {"AnchoredWithForwardSlash", "build/out", "D:\\WORK\\build\\", "OUT", true},
    {"LeadingSeparatorAnchorsTheTop", "\\dist", "D:\\WORK\\", "dist", true},
    {"LeadingSeparatorOnlyAtTheTop", "\\dist", "D:\\WORK\\PKG\\", "dist", false},
    {"AnchoredWildcardComponents", "src\\*\\gen", "D:\\WORK\\src\\lib\\", "gen", true},
    {"AnchoredIsNotAName", "build\\out", "D:\\WORK\\", "out", false},
    {"SecondOfAList", "*.tmp; .git ;", "D:\\WORK\\X\\", ".git", true},
    {"EmptyListLeavesAll", " ; ", "D:\\WORK\\", "x", false},
};

INSTANTIATE_TEST_SUITE_P(Table, ExcludeRules, ::testing::ValuesIn(kRules),
                         [](const ::testing::TestParamInfo<Rule>& info) { return std::string(info.param.name); });

TEST(ExcludeList, JoinsAsItSplits)
{
    // The blank before .git and the one after node_modules are trimmed, and the empty item between
    // the two semicolons is dropped, so three patterns remain.
    setExcludes(" .git;node_modules ;;*.o");
    EXPECT_EQ(ExcludePatterns, (std::vector<std::string>{".git", "node_modules", "*.o"}));
    EXPECT_EQ(joinExcludes(ExcludePatterns), ".git;node_modules;*.o");
    ExcludePatterns.clear();
}

// Records what the walk could not read.
class UnreadableSink : public RecordingSink {
public:
    void entryUnreadable(std::string_view path, bool, int) override { unreadable.emplace_back(path); }
    std::vector<std::string> unreadable;
};

// The int parameter is the value given to SearchThreads.
class Exclude : public EngineFixture, public ::testing::WithParamInterface<int> {
protected:
    void TearDown() override
    {
        ExcludePatterns.clear();
        SearchThreads = 0;
        EngineFixture::TearDown();
    }
};

// A directory left out is never opened: shut to everyone, it still yields no "could not be read",
// nor do its files count as searched; what is not left out is searched as before. Run by an
// unprivileged user, for whom the shut directory cannot be read, with and without read-ahead.
TEST_P(Exclude, ExcludedDirectoryIsNeverOpened)
{
    file("W/keep.txt", "hit");
    file("W/a.o", "hit");
    file("W/sub/deep.txt", "hit");
    file("W/node_modules/pkg/x.txt", "hit");
    file("W/sub/node_modules/y.txt", "hit");
    file("W/build/out/z.txt", "hit");
    file("W/sub/build/out/kept.txt", "hit");
    // The search may run as another user, who needs these directories open to reach the files
    // below them.
    for (const char* d : {"", "d", "d/W", "d/W/sub", "d/W/sub/build", "d/W/sub/build/out", "d/W/build"})
        chmod(tree.path(d).c_str(), 0755);
    // Only W/build/out is shut, not its namesake under W/sub: build/out is anchored at the
    // search's start, so the deeper one must still be searched.
    for (const char* d : {"d/W/node_modules", "d/W/sub/node_modules", "d/W/build/out"})
        chmod(tree.path(d).c_str(), 0);
    SearchThreads = GetParam();
    auto run = [&](const char* excludes, UnreadableSink& s) {
        setExcludes(excludes);
        s.text = "hit";
        std::strcpy(Settings.LastPath, "D:\\W");
        RequestRun.Running = true;
        runSearch(s);
    };
    // Gives a code instead of using EXPECT, because it may run in a forked child whose recorded
    // failures would not reach the parent; 0 means all three searches passed.
    auto check = [&]() {
        UnreadableSink with;
        run("node_modules;*.o;build/out", with);
        // The files searched are keep.txt, deep.txt and kept.txt, with one match each. The four
        // entries left out are a.o, both node_modules and W/build/out; a directory counts once,
        // whatever it holds.
        if (!with.unreadable.empty() || App.FileCount != 3 || App.MatchCount != 3 || ExcludedCount != 4)
            return 10;
        if (with.status != "3 files searched. 3 matches found in 3 files. 4 entries left out.")
            return 11;
        UnreadableSink one;
        run("*.o", one);
        // Only a.o matches here, which checks the singular wording.
        if (one.status.find("files. 1 entry left out.") == std::string::npos)
            return 12;
        // Without the list the shut directories are tried and told of.
        UnreadableSink without;
        run("", without);
        // The fourth file is a.o, now searched as well.
        if (without.unreadable.size() != 3 || App.FileCount != 4 || without.status.find("left out") != std::string::npos)
            return 20 + static_cast<int>(without.unreadable.size());
        return 0;
    };
    // Permission bits do not stop root, so as root the check has to run in a child that gives up
    // its privileges.
    if (geteuid() != 0) {
        EXPECT_EQ(check(), 0);
        return;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // The group goes first, since after setuid the process may no longer change it.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        dos::reinitialise();
        // _exit ends the child at once, so it runs neither TearDown nor the remaining tests.
        _exit(check());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: the list opened or counted something; 11: the status; 2x: x shut directories told of";
}

INSTANTIATE_TEST_SUITE_P(Readers, Exclude, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 1 ? std::string("Sequential") : std::string("ReadAhead");
                         });

}  // namespace
