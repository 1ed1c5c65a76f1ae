#include "commandline.h"
#include "enginefixture.h"
#include "exclude.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CommandLine : public EngineFixture {
protected:
    void SetUp() override
    {
        // Must run first: it resets the shared records and would wipe the values planted below.
        EngineFixture::SetUp();
        tree.dir("e/tools");
        tree.mapDrives({{'D', "d"}, {'E', "e"}});
        // Gives E: a current directory other than its root, which the drives test expects in
        // StartDir; setStart below makes D: current again.
        dos::setCurrentDir("E:\\tools");
        std::strcpy(Settings.LastPath, "PROFILE.SPEC");
        std::strcpy(Settings.LastSearch, "profile text");
        std::strcpy(DriveList, "D");
        setStart("D:\\");
    }

    int parse(std::vector<std::string> args)
    {
        args.insert(args.begin(), "vdl2");
        // Filled only after the insert above, which can move the strings; the pointers stay valid
        // while args lives, so through the call.
        std::vector<const char*> argv;
        for (const auto& a : args)
            argv.push_back(a.c_str());
        return parseCommandLine(static_cast<int>(argv.size()), argv.data());
    }
};

TEST_F(CommandLine, TextsFillSearchTextThenFileSpec)
{
    EXPECT_EQ(parse({"*.TXT", "hello"}), CMD_TEXT);
    EXPECT_STREQ(Settings.LastPath, "*.TXT");
    EXPECT_STREQ(Settings.LastSearch, "hello");

    std::strcpy(Settings.LastPath, "PROFILE.SPEC");
    EXPECT_EQ(parse({"hello"}), CMD_TEXT);
    EXPECT_STREQ(Settings.LastPath, "PROFILE.SPEC");   // kept from the profile

    // With three texts the first becomes the filespec and the last the search text; "b" ends up in
    // neither.
    EXPECT_EQ(parse({"a", "b", "c"}), CMD_TEXT);
    EXPECT_STREQ(Settings.LastSearch, "c");
    EXPECT_STREQ(Settings.LastPath, "a");

    // An empty text is a text too: it starts a search.
    EXPECT_EQ(parse({""}), CMD_TEXT);
    EXPECT_STREQ(Settings.LastSearch, "");
}

TEST_F(CommandLine, LeftmostSwitchDecidesAndCaseIsIgnored)
{
    Settings.Recurse = 1;
    EXPECT_EQ(parse({"/S-", "/S"}), CMD_SUBDIRS);
    EXPECT_EQ(Settings.Recurse, 0);
    EXPECT_EQ(parse({"/s"}), CMD_SUBDIRS);
    EXPECT_EQ(Settings.Recurse, 1);
    EXPECT_EQ(parse({"-i-", "/S", "/e", "-1"}), CMD_IGNORECASE | CMD_SUBDIRS | CMD_ENTIREDRIVE | CMD_FIRSTONLY);
    EXPECT_EQ(Settings.IgnoreCase, 0);
    EXPECT_EQ(Settings.Recurse, 1);
    EXPECT_EQ(EntireDrive, 1);
    EXPECT_EQ(FirstOnly, 1);
    EXPECT_EQ(parse({"/E-", "/1-"}), CMD_ENTIREDRIVE | CMD_FIRSTONLY);
    EXPECT_EQ(EntireDrive, 0);
    EXPECT_EQ(FirstOnly, 0);
}

// vdl2 takes texts and paths as vdlc does: an argument beginning with "/" that is not exactly a
// switch is a text, and as the filespec a host path becomes its DOS path; an unknown "-x" asks
// for the usage and starts no search (the main window reads CMD_BADSWITCH).
TEST_F(CommandLine, OnlyExactSwitchesAreSwitches)
{
    struct Row {
        const char* name;
        std::vector<std::string> args;
        int flags;
        const char* search;
        const char* path;
    };
    const Row rows[] = {
        {"HostPathIsTheFilespec", {"/usr/include/std*.h", "size_t"}, CMD_TEXT, "size_t", "C:\\usr\\include\\std*.h"},
        {"HostPathOfAMappedDrive", {"@/tools/", "x"}, CMD_TEXT, "x", "E:\\tools\\"},
        {"UnknownSlashLetterIsAPath", {"/X", "x"}, CMD_TEXT, "x", "C:\\X"},
        {"SwitchWithATailIsAPath", {"/Sx", "x"}, CMD_TEXT, "x", "C:\\Sx"},
        {"BareSlashAloneIsTheSearchText", {"/"}, CMD_TEXT, "/", "PROFILE.SPEC"},
        {"UnknownDashLetterAsksForTheUsage", {"-x", "y"}, CMD_TEXT | CMD_USAGE | CMD_BADSWITCH, "y", "PROFILE.SPEC"},
        {"DashSwitchWithATailAsksForTheUsage", {"-Sx"}, CMD_USAGE | CMD_BADSWITCH, "profile text", "PROFILE.SPEC"},
        {"DashFormsOfSwitchesStay", {"-S-", "y"}, CMD_TEXT | CMD_SUBDIRS, "y", "PROFILE.SPEC"},
        {"BareDashChangesNothing", {"-"}, 0, "profile text", "PROFILE.SPEC"},
        {"UsageStill", {"/?"}, CMD_USAGE, "profile text", "PROFILE.SPEC"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::strcpy(Settings.LastPath, "PROFILE.SPEC");
        std::strcpy(Settings.LastSearch, "profile text");
        std::vector<std::string> args;
        for (std::string a : row.args) {
            if (a[0] == '@')
                a = tree.path("e") + a.substr(1);
            args.push_back(a);
        }
        EXPECT_EQ(parse(args), row.flags);
        EXPECT_STREQ(Settings.LastSearch, row.search);
        EXPECT_STREQ(Settings.LastPath, row.path);
    }
}

// Each /X: adds to the profile's list, in the order typed; a list of its own is split.
TEST_F(CommandLine, ExcludeSwitchesAddToTheListInTheOrderTyped)
{
    setExcludes("*.bak");
    EXPECT_EQ(parse({"/X:.git", "/x:build\\out;*.o", "/X:", "*.c", "t"}), CMD_EXCLUDE | CMD_TEXT);
    EXPECT_EQ(ExcludePatterns, (std::vector<std::string>{"*.bak", ".git", "build\\out", "*.o"}));
    EXPECT_STREQ(Settings.LastPath, "*.c");
}

TEST_F(CommandLine, DrivesSwitchSetsDriveListCurrentDriveAndStartDir)
{
    // Letters after the switch are upper-cased in the order given, and the first becomes the
    // current drive: E is 5, counting A as 1.
    EXPECT_EQ(parse({"/ded"}), CMD_DRIVES);
    EXPECT_STREQ(DriveList, "ED");
    int drive = 0;
    std::uint32_t map = 0;
    dos::queryCurrentDisk(&drive, &map);
    EXPECT_EQ(drive, 5);
    EXPECT_STREQ(StartDir, "E:\\tools");

    // A letter that names no drive is kept, and the current drive stays.
    EXPECT_EQ(parse({"/Dq"}), CMD_DRIVES);
    EXPECT_STREQ(DriveList, "Q");
    dos::queryCurrentDisk(&drive, &map);
    EXPECT_EQ(drive, 5);
}

// A text that fits its field is taken whole; a longer one is refused and flagged, never cut (a
// cut filespec could name a parent directory, a cut search text find what was not asked for).
TEST_F(CommandLine, OverLongTextsAreRefusedNotCut)
{
    struct Row {
        // Lengths in characters; spec includes the three of "D:\".
        const char* name;
        std::size_t spec, text;
        int flags;
    };
    const Row rows[] = {
        {"BothFit", kMaxFilespec, 79, CMD_TEXT},
        {"TextOneOver", 10, 80, CMD_TEXT | CMD_TEXTTOOLONG},
        {"SpecOneOver", kMaxFilespec + 1, 5, CMD_TEXT | CMD_SPECTOOLONG},
        {"SpecLongerThanTheOldBuffer", 300, 5, CMD_TEXT},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        resetSharedRecords();
        std::strcpy(Settings.LastSearch, "before");
        std::strcpy(Settings.LastPath, "D:\\BEFORE");
        const std::string spec = "D:\\" + std::string(row.spec - 3, 's'), text(row.text, 't');
        EXPECT_EQ(parse({spec, text}), row.flags);
        EXPECT_EQ(std::string(Settings.LastSearch), row.flags & CMD_TEXTTOOLONG ? "before" : text);
        EXPECT_EQ(std::string(Settings.LastPath), row.flags & CMD_SPECTOOLONG ? "D:\\BEFORE" : spec);
    }
    // Unlike texts, an over-long drive list is cut: of 40 letters 26 stay, repeats included.
    parse({"/D" + std::string(40, 'd')});
    EXPECT_EQ(std::string(DriveList), std::string(26, 'D'));
}

}  // namespace
