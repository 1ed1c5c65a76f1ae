// Bad input from the user and from files: command lines, profiles, drive maps and search texts.
// Each gives the behaviour the program documents, never a crash, a hang or an overflowing field.
#include "commandline.h"
#include "enginefixture.h"
#include "hostile.h"
#include "os2prf.h"
#include "profilesettings.h"
#include "searchrun.h"
#include "sortandrefill.h"

#include "store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <pty.h>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

// Reads in binary so that before and after can be compared byte for byte. A file that cannot be
// opened gives an empty string.
std::string readBytes(const std::string& host)
{
    std::ifstream in(host, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class BadInput : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // The counts expected below rest on these lines: "hello" stands once in each case, and the
        // last line holds 0xE4 and 0xC4, which differ by 0x20 just as the two cases of an ASCII
        // letter do.
        file("notes.txt", "say hello\nHELLO again\n\xe4pfel \xc4PFEL\n");
    }

    // Parses a command line after the program name, as the main window does once it has set
    // DriveList and StartDir from the current drive.
    int parse(const Strings& args)
    {
        // The pointers refer to the strings in args, which outlive the call. The count covers the
        // program name but no closing null.
        std::vector<const char*> argv{"vdl2"};
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        return parseCommandLine(static_cast<int>(argv.size()), argv.data());
    }

    hostile::Watchdog watchdog{120};
};

TEST_F(BadInput, CommandLines)
{
    const std::string huge(10000, 'q');
    struct Case {
        const char* what;
        Strings args;
        int flags;
        std::int32_t recurse, ignoreCase, entireDrive, firstOnly;
        const char* search;
        const char* path;
        const char* drives;
    };
    // Settings start at their defaults: Recurse 1, IgnoreCase 1, the switches off, drive D.
    const Case cases[] = {
        {"nothing", {}, 0, 1, 1, 0, 0, "", "", "D"},
        {"every switch off", {"/S-", "/I-", "/E-", "/1-"}, 0x1B, 0, 0, 0, 0, "", "", "D"},
        {"every switch on, lower case", {"/s", "/i", "/e", "/1"}, 0x1B, 1, 1, 1, 1, "", "", "D"},
        {"dash for slash", {"-S-", "-e"}, 0x09, 0, 1, 1, 0, "", "", "D"},
        // Only an exact switch is one; any other "/..." is a text, a host path as the filespec.
        {"a switch with more after it is a text", {"/S-xyz", "/Ex"}, 0x20, 1, 1, 0, 0, "/Ex", "C:\\S-xyz", "D"},
        {"leftmost decides", {"/S-", "/S", "/S"}, 0x01, 0, 1, 0, 0, "", "", "D"},
        {"a bare slash, a bare dash, unknown letters", {"/", "-", "/X", "/%", "/\xff"}, 0x20, 1, 1, 0, 0, "/\xff", "C:\\", "D"},
        {"an unknown dash letter asks for the usage", {"-x", "y"}, 0x860, 1, 1, 0, 0, "y", "", "D"},
        {"usage", {"/?"}, 0x40, 1, 1, 0, 0, "", "", "D"},
        {"an empty quoted text is a text", {""}, 0x20, 1, 1, 0, 0, "", "", "D"},
        {"two empty texts", {"", ""}, 0x20, 1, 1, 0, 0, "", "", "D"},
        {"three texts: the leftmost is the path", {"a", "b", "c"}, 0x20, 1, 1, 0, 0, "c", "a", "D"},
        {"a 10,000-character search text is refused", {huge}, 0xA0, 1, 1, 0, 0, "", "", "D"},
        {"a 10,000-character path is refused", {huge, "x"}, 0x120, 1, 1, 0, 0, "x", "", "D"},
        {"a 10,000-character switch is a text, refused", {"/S-" + huge}, 0xA0, 1, 1, 0, 0, "", "", "D"},
        {"/D alone empties the drive list", {"/D"}, 0x04, 1, 1, 0, 0, "", "", ""},
        {"/D upper-cases", {"/dcd"}, 0x04, 1, 1, 0, 0, "", "", "CD"},
        {"/D with a digit or high bytes is a text", {"/D1\xe4"}, 0x20, 1, 1, 0, 0, "/D1\xe4", "", "D"},
        {"/D with 30 letters keeps 26", {"/DABCDEFGHIJKLMNOPQRSTUVWXYZABCD"}, 0x04, 1, 1, 0, 0, "", "",
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {"/D with 10,000 letters", {"/D" + huge}, 0x04, 1, 1, 0, 0, "", "", "QQQQQQQQQQQQQQQQQQQQQQQQQQ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetSharedRecords();
        setStart("D:\\");
        std::strcpy(DriveList, "D");
        const int flags = parse(c.args);
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(Settings.Recurse, c.recurse);
        EXPECT_EQ(Settings.IgnoreCase, c.ignoreCase);
        EXPECT_EQ(EntireDrive, c.entireDrive);
        EXPECT_EQ(FirstOnly, c.firstOnly);
        EXPECT_STREQ(Settings.LastSearch, c.search);
        EXPECT_STREQ(Settings.LastPath, c.path);
        EXPECT_EQ(DriveList, std::string(c.drives));
        if (c.drives[0] != 'C') {
            EXPECT_STREQ(StartDir, "D:\\") << "an unknown first drive leaves the current drive";
        }
    }
    // A null in the argument vector is passed over.
    const char* argv[] = {"vdl2", nullptr, "text"};
    EXPECT_EQ(parseCommandLine(3, argv), 0x20);
}

// vdlc on the same lines: each ends with its documented status and never by a signal. A text
// longer than the field is refused, and an argument that is no strict vdl2 switch is a path or an
// unknown option.
TEST_F(BadInput, CommandLinesOfVdlc)
{
    const std::string huge(10000, 'q');
    struct Case {
        Strings args;
        int status;
        const char* err;   // the start of stderr
    };
    const Case cases[] = {
        {{}, 2, "No search: "},
        {{"/S", "/I-"}, 2, "No search: "},
        {{"", ""}, 0, "1 files found. "},
        {{"/S-", "", "hello"}, 0, "1 files searched. 2 matches found in 1 files."},
        {{huge, huge}, 2, "vdlc: the search text is longer than 79 characters"},
        {{"/S-", "*.txt", huge}, 2, "vdlc: the search text is longer than 79 characters"},
        {{"/D", "*.txt", "hello"}, 1, "0 files searched. No matches found."},
        {{"/DABCDEFGHIJKLMNOPQRSTUVWXYZABCD", "*.txt", "hello"}, 2, "vdlc: A: no such drive"},
        // Every text before the search text is a filespec, searched in turn; a host path that
        // does not exist is said first, and still makes the status 2.
        {{"/DD1", "*.txt", "hello"}, 2, "vdlc: /DD1: No such file or directory\n1 files searched. 2 matches"},
        {{"/X", "*.txt", "hello"}, 2, "vdlc: /X: No such file or directory\n1 files searched. 2 matches"},
        // "-" is standard input, here empty.
        {{"-", "*.txt", "hello"}, 0, "1 files searched. No matches found.\n1 files searched. 2 matches"},
        {{"/I", "*.txt", "h"}, 0, "1 files searched. 2 matches found in 1 files."},
    };
    for (const Case& c : cases) {
        const ProgramResult r = hostile::vdlc(tree, c.args);
        SCOPED_TRACE(c.args.empty() ? "" : c.args.back().substr(0, 40));
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.err.substr(0, std::strlen(c.err)), c.err);
    }
}

// Drives runSearch directly through the recording sink, which stands in for the window: the typed
// text and the ignore-case box are read from it, and the status line is written to it.
TEST_F(BadInput, SearchTexts)
{
    const std::string longest(79, 'z');
    // This line holds 80 times z. The 79-character text fits at two overlapping places yet counts
    // as one match, and the 80-character text does occur, so its count of 0 can only come from the
    // refusal.
    file("long.txt", "a" + longest + "z\n");
    struct Case {
        const char* what;
        std::string typed;
        bool ignoreCase;
        std::uint32_t matches;
    };
    const Case cases[] = {
        {"one character", "h", false, 1},
        {"one character, case ignored", "h", true, 2},
        {"79 characters", longest, false, 1},
        {"80 typed: refused, nothing searched", longest + "z", false, 0},
        {"bytes from 0x80 match only themselves", "\xe4", true, 1},
        {"upper bytes are not folded", "\xc4PFEL", true, 1},
        {"a UTF-8 sequence", "\xc3\xa4", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The sink carries over from row to row, so the box and the text are both set again before
        // each run.
        sink.checks[RecordingSink::kIgnoreCaseCheck] = c.ignoreCase;
        sink.text = c.typed;
        std::strcpy(Settings.LastPath, "D:\\*.TXT");
        RequestRun.Running = true;
        runSearch(sink);
        EXPECT_EQ(App.MatchCount, c.matches);
        // The row before this one searched files and found a match, so the zeros also show that a
        // refused search does not keep the old counts. An accepted text must arrive in LastSearch
        // whole, even at 79 characters.
        if (c.typed.size() > 79) {
            EXPECT_EQ(sink.status, "Search text too long (at most 79 characters).");
            EXPECT_EQ(App.FileCount, 0u);
        } else {
            EXPECT_EQ(Settings.LastSearch, c.typed);
        }
    }
}

// A filespec whose directory does not exist ends the search with a message naming it, before
// anything is walked: as a name pattern from the parent down, a typo walked the whole drive.
// "~" at the start is the home directory. vdl2's engine and vdlc alike.
TEST_F(BadInput, FilespecsWhoseDirectoryDoesNotExist)
{
    file("sub/deep.txt", "hello there\n");
    tree.setHome("d/sub");   // vdlc inherits it
    const std::string nothing = "0 files searched. No matches found.";
    struct Row {
        const char* what;
        const char* typed;
        std::string status;
    };
    const Row rows[] = {
        {"a missing directory with a pattern", "D:\\inclde\\*.h", "Directory not found: D:\\inclde. " + nothing},
        {"a missing directory alone", "D:/nonexistent/", "Directory not found: D:\\nonexistent. " + nothing},
        {"relative, in its real case", "SUB\\nope\\*.*", "Directory not found: D:\\sub\\nope. " + nothing},
        {"a file as a directory", "notes.txt\\*.*", "Directory not found: D:\\notes.txt. " + nothing},
        {"a missing name is a name search", "D:\\nonexistent", nothing},
        {"~ is the home directory", "~", "1 files searched. 1 matches found in 1 files."},
        {"~ and a pattern", "~/*.txt", "1 files searched. 1 matches found in 1 files."},
        {"~ and a missing directory", "~\\x\\*.txt", "Directory not found: D:\\sub\\x. " + nothing},
        {"~ within a name is a name", "~x\\*.txt", "Directory not found: D:\\~x. " + nothing},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        resetStore();
        sink.progress.clear();
        sink.text = "hello";
        std::strcpy(DriveList, "D");
        std::strcpy(Settings.LastPath, row.typed);
        RequestRun.Running = true;
        runSearch(sink);
        EXPECT_EQ(sink.status, row.status);
        EXPECT_EQ(dos::currentDirText(0), "D:\\");
        if (row.status.rfind("Directory", 0) == 0) {
            EXPECT_EQ(App.FileCount, 0u);
            EXPECT_TRUE(sink.progress.empty());   // nothing walked
        }

        const ProgramResult r = hostile::vdlc(tree, {"/S", row.typed, "hello"});
        EXPECT_EQ(r.err, row.status + "\n");
        EXPECT_EQ(r.status, row.status.rfind("Directory", 0) == 0 ? 2 : row.status == nothing ? 1 : 0);
    }
    // vdlc's host paths: one that does not exist is said as the system says it, never searched for
    // as a name; the directory of a pattern is the engine's to refuse.
    for (const std::string& host : {tree.path("d/nope/"), tree.path("d/nope")}) {
        const ProgramResult r = hostile::vdlc(tree, {"/S", host, "hello"});
        EXPECT_EQ(r.err, "vdlc: " + host + ": No such file or directory\n");
        EXPECT_EQ(r.status, 2);
    }
    const ProgramResult pattern = hostile::vdlc(tree, {"/S", tree.path("d/nope") + "/*.txt", "hello"});
    EXPECT_EQ(pattern.err, "Directory not found: D:\\nope. " + nothing + "\n");
    EXPECT_EQ(pattern.status, 2);
}

// A stopped search reads as stopped, whatever it was doing, with the statistics of what it found;
// so does the status the refill of its list writes again.
TEST_F(BadInput, AStoppedSearchSaysSoBeforeItsStatistics)
{
    for (int i = 0; i < 20; ++i)
        file("many/f" + std::to_string(100 + i) + ".txt", "hello\nhello\n");
    struct Row {
        const char* what;
        const char* text;
        int stopAt;   // the list line at which Stop is pressed; -1 never
        const char* status;
    };
    const Row rows[] = {
        {"content search", "hello", 4, "Search stopped. 2 files searched. 3 matches found in 2 files."},
        {"files-only search", "", 3, "Search stopped. 4 files found. "},
        {"not stopped", "hello", -1, "21 files searched. 41 matches found in 21 files."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        resetStore();
        sink.text = row.text;
        sink.onInsert = [&row](int index) {
            if (index == row.stopAt)
                RequestRun.Running = false;
        };
        std::strcpy(Settings.LastPath, "D:\\*.TXT");
        RequestRun.Running = true;
        runSearch(sink);
        EXPECT_EQ(sink.status, row.status);
        sink.onInsert = nullptr;
        sink.status.clear();
        RequestRun.Running = true;
        Settings.SortOpts = 1;
        sortAndRefill(sink);
        Settings.SortOpts = 0;
        EXPECT_EQ(sink.status, row.status);
    }
}

// Each row writes a drive map, has it read again, and checks which drives exist and where they
// lead. Whatever the map says, C stays present and its root stays "/".
TEST_F(BadInput, DriveMaps)
{
    tree.dir("one");
    tree.dir("two");
    const std::string one = tree.path("one"), two = tree.path("two");
    std::string everyLetter;
    for (char l = 'A'; l <= 'Z'; ++l)
        everyLetter += std::string(1, l) + "=" + one + "\n";
    // A fixed seed gives the same bytes on every run, so the expected result for the garbage row
    // is stable.
    std::mt19937 random(7);
    std::string garbage;
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>(random());
    struct Case {
        const char* what;
        std::string map;
        // Bits count from 0 but drive numbers from 1: H is bit 7 here and drive 8 in roots.
        std::uint32_t drives;   // bit 0 = A
        std::vector<std::pair<int, std::string>> roots;
    };
    const std::uint32_t C = 1u << 2;
    // In the second row only H survives, as the blank before its path is skipped while relative
    // and empty paths are dropped. In the CR LF row the trailing slashes and the CR are removed,
    // so D leads to the plain directory. After the megabyte line, E must still be read.
    const Case cases[] = {
        {"unknown letters", "1=" + one + "\n\xe4=" + one + "\nDD=" + one + "\n[=" + one + "\n==" + one + "\n", C, {}},
        {"relative and empty paths", "E=rel/path\nF=\nG=./x\nH= " + one + "\n", C | 1u << 7, {{8, one}}},
        {"the first line for a letter wins", "F=" + one + "\nf:=" + two + "\n", C | 1u << 5, {{6, one}}},
        {"C cannot be moved", "C=" + one + "\n", C, {{3, "/"}}},
        {"no equals sign, comments, blanks, CR LF", "garbage\n; D=" + one + "\n\r\n  \nD:=" + one + "//\r\n",
         C | 1u << 3, {{4, one}}},
        {"every letter", everyLetter, 0x03FFFFFF, {{1, one}, {26, one}, {3, "/"}}},
        {"binary garbage", garbage, C, {}},
        {"a line of a megabyte", "D=" + one + std::string(1 << 20, 'x') + "\nE=" + one + "\n", C | 1u << 3 | 1u << 4,
         {{5, one}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tree.file(".config-home/vandrel/drives.ini", c.map);
        // The map is held in memory, so a new file has no effect until this call.
        dos::reinitialise();
        std::uint32_t map = 0;
        int current = 0;
        dos::queryCurrentDisk(&current, &map);
        EXPECT_EQ(map, c.drives);
        for (auto& [drive, root] : c.roots)
            EXPECT_EQ(dos::driveRoot(drive), root) << drive;
    }
    // A directory in place of the map: drive C alone.
    fs::remove(tree.path(".config-home/vandrel/drives.ini"));
    // The file had to go first, since a directory cannot be made under a name in use.
    tree.dir(".config-home/vandrel/drives.ini");
    dos::reinitialise();
    std::uint32_t map = 0;
    dos::queryCurrentDisk(nullptr, &map);
    // The last row left C, D and E, so C alone also proves that the old map was dropped.
    EXPECT_EQ(map, C);
}

// A FIFO in place of the drive map must not stop the program at its start.
TEST_F(BadInput, FifoInPlaceOfTheDriveMap)
{
    fs::remove(tree.path(".config-home/vandrel/drives.ini"));
    ASSERT_EQ(mkfifo(tree.path(".config-home/vandrel/drives.ini").c_str(), 0644), 0);
    // Opening a FIFO for reading waits for a writer, and none comes here. The attempt is made in a
    // child so that a block costs five seconds and not the whole test program.
    const pid_t pid = fork();
    if (pid == 0) {
        // fork clears the parent's pending alarm but keeps its handler, so the child needs its own
        // timer. If it fires, the watchdog handler ends the child with 99, which fails the check
        // below.
        alarm(5);
        dos::reinitialise();
        // _exit skips the destructors, so the child does not remove the tree the parent is still
        // using.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "reading the drive map blocked";
}

// Points ProfilePath at a file in a fresh tree. The program reaches it by its DOS path, while the
// tests write and read it through host().
class BadProfile : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetSharedRecords();
        SaveSettingsAtStart = SaveSettingsInProfile = 0;
        std::strcpy(ProfilePath, (tree.dosPath("prof") + "\\VDL2.INI").c_str());
        tree.dir("prof");
    }
    // The records are global and outlive the fixture; values from a damaged profile would leak
    // into the next test.
    void TearDown() override { resetSharedRecords(); }
    std::string host() const { return tree.path("prof/VDL2.INI"); }

    // Every field holds a NUL within its size: nothing a profile holds can overflow one.
    static void expectFieldsBounded()
    {
        EXPECT_LT(std::strlen(Settings.LastSearch), sizeof Settings.LastSearch);
        EXPECT_LT(std::strlen(Settings.LastPath), sizeof Settings.LastPath);
        EXPECT_LT(std::strlen(Settings.Editor), sizeof Settings.Editor);
    }

    testsupport::TempTree tree;
    hostile::Watchdog watchdog{120};
};

// Each row goes through load, store and load again. The first load must keep the fields in bounds
// and pass the row's own check; the store must either write keys or leave the file untouched; the
// second load must give the same settings as the first.
TEST_F(BadProfile, DamagedProfilesLoadAndStoreWithoutLoss)
{
    std::mt19937 random(11);
    std::string garbage;
    for (int i = 0; i < 20000; ++i)
        garbage += static_cast<char>(random());
    // Used for four values in one row, which makes a profile of about a million bytes.
    const std::string huge(250000, 'h');
    struct Case {
        const char* what;
        std::string body;
        // Runs after the first load and before the store, while Settings still shows what the
        // damaged file gave. Rows with an empty check are judged by the common steps alone.
        std::function<void()> check;
    };
    // A last line without a line end is still taken, cut as it is. A binary colour of 2, 3 or 5
    // bytes is not taken, so its Set field stays 0. Numbers without digits leave the default, as
    // with Recurse at 1 and ListFlags at 11.
    const Case cases[] = {
        {"cut in the middle of a line", "[Vandrel]\nRecurse=0\nLastPath=C:\\WO", [] {
             EXPECT_EQ(Settings.Recurse, 0);
             EXPECT_STREQ(Settings.LastPath, "C:\\WO");
         }},
        {"cut in a binary value", "[Vandrel]\nBackgroundColor:hex=1234", [] {
             EXPECT_EQ(Settings.BackgroundColorSet, 0);
             EXPECT_EQ(Settings.BackgroundColor, 0xFFFFFFu);
         }},
        {"binary garbage", garbage, [] {}},
        {"garbage around good lines", garbage.substr(0, 500) + "\n[Vandrel]\nSound=0\n" + garbage.substr(500, 500),
         [] { EXPECT_EQ(Settings.Sound, 0); }},
        {"huge values", "[Vandrel]\nLastSearch=" + huge + "\nLastPath=" + huge + "\nEditor=" + huge + "\nListFlags=" + huge,
         [&] {
             EXPECT_STREQ(Settings.LastSearch, "") << "too long for the field: not taken, never cut";
             EXPECT_STREQ(Settings.LastPath, "");
             EXPECT_EQ(Settings.ListFlags, 11) << "no digits: the default";
         }},
        {"huge numbers", "[Vandrel]\nIncFlags=99999999999999999999999\nRecurse=-99999999999999999999\n", [] {}},
        {"texts where numbers belong", "[Vandrel]\nRecurse=yes\nSortOpts=five\nSortOrder= \n", [] {
             EXPECT_EQ(Settings.Recurse, 1);
             EXPECT_EQ(Settings.SortOpts, 0);
             EXPECT_EQ(Settings.SortOrder, 0);
         }},
        {"colours of 3 and 5 bytes, and as text", "[Vandrel]\nBackgroundColor:hex=010203\nForegroundColor:hex=0102030405\n",
         [] {
             EXPECT_EQ(Settings.BackgroundColorSet, 0);
             EXPECT_EQ(Settings.ForegroundColorSet, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from the defaults, so a key that is not taken shows its default and not the value
        // of the row before.
        resetSharedRecords();
        tree.file("prof/VDL2.INI", c.body);
        loadSettings(nullptr, kAppName);
        expectFieldsBounded();
        c.check();
        // Storing keeps every byte that was not a key it wrote; a file that does not read as a
        // profile is not written at all.
        const SearchSettings loaded = Settings;
        storeSettings(nullptr, kAppName, true);
        const std::string after = readBytes(host());
        // The original body decides which result is due. A readable one must now contain
        // SortOrder, even where it had no such key; an unreadable one must be unchanged to the
        // byte.
        if (dos::readsAsSettings(c.body))
            EXPECT_NE(after.find("SortOrder="), std::string::npos);
        else
            EXPECT_EQ(after, c.body);
        // Clears memory so that the values compared next can only come from the file. For the huge
        // numbers this means that whatever value the first load made of them must survive being
        // written and read.
        resetSharedRecords();
        loadSettings(nullptr, kAppName);
        EXPECT_EQ(Settings.Recurse, loaded.Recurse);
        EXPECT_STREQ(Settings.LastPath, loaded.LastPath);
        EXPECT_EQ(Settings.IncFlags, loaded.IncFlags);
    }
}

// A profile that cannot be written, or is not a file at all: settings load as far as they can,
// storing changes nothing, and nothing blocks.
TEST_F(BadProfile, ProfilesThatCannotBeWritten)
{
    tree.file("prof/VDL2.INI", "[Vandrel]\nSound=0\n");
    hostile::openToAll(tree);
    const std::string before = readBytes(host());
    // Run as root, the body works in a child, so its changes to Settings never reach this process
    // and only the file can show whether the store wrote anything.
    EXPECT_TRUE(hostile::asUnprivileged([&] {
        loadSettings(nullptr, kAppName);
        if (Settings.Sound != 0)
            return false;
        // Gives the store a real difference to write; a store that got through would show in the
        // comparison below.
        Settings.Sound = 1;
        storeSettings(nullptr, kAppName, true);
        return true;
    }));
    EXPECT_EQ(readBytes(host()), before);
    for (auto& e : fs::directory_iterator(tree.path("prof")))
        EXPECT_EQ(e.path().filename(), "VDL2.INI") << "no temporary file is left";

    struct Case {
        const char* what;
        std::function<void()> make;
    };
    // Each row would trap a plain open and read in its own way: a FIFO waits for a writer, and
    // /dev/zero never ends. In the last row the parent is a file, so the profile's path cannot
    // exist at all.
    const Case cases[] = {
        {"a directory", [&] { fs::create_directory(host()); }},
        {"a FIFO", [&] { mkfifo(host().c_str(), 0644); }},
        {"a link to a device", [&] { fs::create_symlink("/dev/zero", host()); }},
        {"a directory in place of the profile's directory", [&] {
             fs::remove_all(tree.path("prof"));
             tree.file("prof", "not a directory");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears whatever the row before left, be it a directory or the plain file named prof. A
        // link is removed itself, not its target.
        fs::remove_all(tree.path("prof"));
        tree.dir("prof");
        c.make();
        resetSharedRecords();
        // Set by hand after the reset: the load finds nothing to read and must leave this value
        // alone.
        Settings.Sound = 0;
        loadSettings(nullptr, kAppName);
        EXPECT_EQ(Settings.Sound, 0) << "nothing read";
        storeSettings(nullptr, kAppName, true);
        // The order matters, because file_size throws for a directory or a missing file.
        // is_regular_file follows the link to the device and gives false, and it is also false
        // where the path does not exist.
        EXPECT_FALSE(fs::is_regular_file(host()) && fs::file_size(host()) > 0);
    }
}

// vdlc with a damaged profile named by the system profile, and a damaged system profile.
TEST_F(BadProfile, VdlcWithDamagedProfiles)
{
    tree.file("d/a.txt", "hello\n");
    tree.mapDrives({{'D', "d"}});
    // Mixes control bytes in a number, values far out of range and a broken last line; none of it
    // may change the result of a plain search.
    tree.file("prof/VDL2.INI", "[Vandrel]\nListFlags=huge\x01\x02\nSortOpts=99\nOnePerLine=7\n\xff\xfe[\n");
    // vdlc is a separate process and does not see this one's ProfilePath, so it has to find the
    // damaged file through the system profile.
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Vandrel", "IniPath", ProfilePath));
    ProgramResult r = hostile::vdlc(tree, {"/S-", "*.txt", "hello"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "1 files searched. 1 matches found in 1 files.\n");
    // An empty text lists files by name instead of searching in them, which takes the damaged list
    // settings through another kind of output.
    r = hostile::vdlc(tree, {"/S-", "*.txt", ""});
    EXPECT_EQ(r.status, 0) << r.err;

    std::string garbage;
    std::mt19937 random(3);
    for (int i = 0; i < 3000; ++i)
        garbage += static_cast<char>(random());
    // Now the system profile itself is replaced: an overlong path, a date format out of range, an
    // empty separator, then random bytes. The search must still end with 0.
    tree.file(".config-home/vandrel/OS2.INI", "[Vandrel]\nIniPath=" + std::string(5000, 'p') + "\n[PM_National]\niDate=77\nsDate=\n" + garbage);
    r = hostile::vdlc(tree, {"/S-", "*.txt", "hello"});
    EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace

namespace {

// Runs vdlc with stdout and stderr on a pseudo-terminal and returns what the terminal received.
std::string vdlcOnTerminal(const testsupport::TempTree& tree, const Strings& args)
{
    int master = -1;
    // The child gets the terminal as stdin, stdout and stderr, so vdlc sees a real terminal, which
    // a pipe could not offer.
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (chdir(tree.path("d").c_str()) != 0)
            _exit(126);
        // The same settings hostile::vdlc passes. NO_COLOR keeps vdlc's own colour sequences out
        // of a screen that is searched for escape bytes.
        setenv("LC_ALL", "C", 1);
        setenv("NO_COLOR", "1", 1);
        std::vector<char*> argv{const_cast<char*>(VDLC_PATH)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        // execv needs the closing null. It returns only on failure, and then the child ends with
        // 127.
        argv.push_back(nullptr);
        execv(VDLC_PATH, argv.data());
        _exit(127);
    }
    std::string screen;
    char buffer[4096];
    // Reading comes before waitpid: a child that fills the terminal's buffer would block and never
    // end. Once the child is gone, Linux reports an error here rather than an end of file, and
    // either one stops the loop.
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
        screen.append(buffer, static_cast<std::size_t>(n));
    close(master);
    waitpid(pid, nullptr, 0);
    return screen;
}

}  // namespace

// A name or a found text can hold escape sequences; on a terminal they are shown, not obeyed.
TEST_F(BadInput, TerminalGetsNoControlBytesFromNamesOrTexts)
{
    // The name holds a sequence that sets a window title, the text one that clears the screen.
    file("\x1b]0;owned\x07.txt", "hello \x1b[2J there\n");
    const std::string screen = vdlcOnTerminal(tree, {"/S-", "*.txt", "hello"});
    EXPECT_EQ(screen.find("\x1b]0;owned"), std::string::npos);
    EXPECT_EQ(screen.find("\x1b[2J"), std::string::npos);
    // The missing raw bytes alone would also fit an empty screen, so the replaced forms must be
    // there too: ESC and BEL each become one question mark, and the rest stays readable.
    EXPECT_NE(screen.find("?]0;owned?.txt"), std::string::npos) << screen;
    EXPECT_NE(screen.find("hello ?[2J there"), std::string::npos) << screen;
    // Into a file or a pipe the bytes go as found.
    const ProgramResult piped = hostile::vdlc(tree, {"/S-", "*.txt", "hello"});
    EXPECT_NE(piped.out.find("hello \x1b[2J there"), std::string::npos);
}
