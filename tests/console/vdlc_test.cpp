/*
 * Runs the vdlc binary as a child process on a small directory tree and compares its stdout,
 * stderr and exit status with the expected text. The fixture builds the tree with fixed contents
 * and dates before each test, so sizes and dates in the expected lines are constant. Settings
 * reach the child through its arguments or through profile files that a test writes before the
 * run. Plain command lines share one table and one test body; cases that need a pipe, a signal or
 * changed file permissions have tests of their own.
 */
#include "os2prf.h"
#include "runprogram.h"
#include "temptree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using testsupport::TempTree;

namespace {

// A file that cannot be opened reads as an empty string and raises no error, so a comparison of
// two readings says nothing about whether the file exists.
std::string readBytes(const std::string& host)
{
    std::ifstream in(host, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Two directories serve as drives D and E. The search runs in d/ unless a test names another
// directory, and an empty name means the root of the tree.
class VdlcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.file("d/notes.txt", "say hello\r\nhello hello\r\nbye\r\n");
        // The length is given because the bytes include a NUL, at which a plain literal would end.
        // Five bytes come before "hello", so its offset is 5.
        tree.file("d/data.bin", std::string("AB\0\x01\x02hello!", 11));
        tree.file("d/sub/deep.txt", "hello there\nend\n");
        tree.file("e/other.txt", "hello from e\n");
        // The dates are set after all files exist, because creating a file in d/sub would change
        // that directory's own date again.
        for (const char* p : {"d/notes.txt", "d/data.bin", "d/sub/deep.txt", "d/sub", "e/other.txt"})
            tree.setDate(p, 1995, 1, 6);
        tree.mapDrives({{'D', "d"}, {'E', "e"}, {'F', "missing"}});
    }

    // Runs vdlc in a directory of the tree, in the C locale (dates month first with "/").
    ProgramResult vdlc(const std::vector<std::string>& args, const std::string& cwd = "d")
    {
        return runProgram(VDLC_PATH, args, tree.path(cwd), {"LC_ALL=C"});
    }

    // A private profile with the given keys, named by IniPath in the system profile.
    void profile(const std::vector<std::pair<const char*, const char*>>& keys)
    {
        const std::string path = tree.dosPath("prof") + "\\VDL2.INI";
        // A failed ASSERT leaves only this function; the calling test goes on with whatever
        // profile there is.
        ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Vandrel", "IniPath", path.c_str()));
        HINI ini = PrfOpenProfile(0, path.c_str());
        ASSERT_NE(ini, 0u);
        // Only the given keys are written. Keys from an earlier call in the same test stay in the
        // file, so a test that changes a setting has to write that key again.
        for (auto& [key, value] : keys)
            PrfWriteProfileString(ini, "Vandrel", key, value);
        PrfCloseProfile(ini);
    }

    TempTree tree;
};

// The lines as the list prints them with the default flags: size, date, name, line number and
// text.
const char* const kNotes1 = "     29 01/06/1995 notes.txt    Line:         1 say hello\n";
const char* const kNotes2 = "     29 01/06/1995 notes.txt    Line:         2 hello hello\n";

TEST_F(VdlcTest, ContentSearchPrintsTheResultLines)
{
    ProgramResult r = vdlc({"/S-", "*.txt", "hello"});
    EXPECT_EQ(r.out, std::string("D:\\\n") + kNotes1 + kNotes2 + kNotes2);
    EXPECT_EQ(r.err, "1 files searched. 3 matches found in 1 files.\n");
    EXPECT_EQ(r.status, 0);
}

TEST_F(VdlcTest, OnePerLineFromTheProfileSharesLines)
{
    profile({{"OnePerLine", "1"}});
    ProgramResult r = vdlc({"/S-", "*.txt", "hello"});
    EXPECT_EQ(r.out, std::string("D:\\\n") + kNotes1 + kNotes2);
    EXPECT_EQ(r.status, 0);
}

// --paths's default is the windows' Paths choice; with none made (or no profile) it is host.
TEST_F(VdlcTest, PathsDefaultFollowsTheWindowsChoice)
{
    const std::string host = tree.path("d/notes.txt") + "\n";
    // The rows run in order on one profile file.
    struct Case {
        const char* what;
        const char* pathStyle;   // nullptr: no key
        std::vector<std::string> paths;
        std::string out;
    };
    // The row without a choice has to come first: profile({}) removes nothing, so a PathStyle
    // written by an earlier row would still be there.
    const Case cases[] = {
        {"no choice", nullptr, {}, host},
        {"DOS chosen", "0", {}, "D:\\notes.txt\n"},
        {"Linux chosen", "1", {}, host},
        {"given over the choice", "0", {"--paths=host"}, host},
    };
    for (const Case& c : cases) {
        if (c.pathStyle)
            profile({{"PathStyle", c.pathStyle}});
        else
            profile({});
        // The row's own options go in front, before the filespec and the text.
        std::vector<std::string> args = c.paths;
        for (const char* a : {"-l", "/S-", "D:\\*.txt", "say"})
            args.push_back(a);
        ProgramResult r = vdlc(args);
        EXPECT_EQ(r.out, c.out) << c.what;
    }
}

TEST_F(VdlcTest, FilesOnlySortedBySizeDescending)
{
    profile({{"SortOpts", "5"}, {"SortOrder", "1"}});
    // An empty search text asks for a file search. The directory sub is listed too, with size 0,
    // and counts as one of the 4 files found.
    ProgramResult r = vdlc({"/S", "D:\\*.*", ""});
    EXPECT_EQ(r.out,
              "      0 01/06/1995 D:\\sub\n"
              "     11 01/06/1995 D:\\data.bin\n"
              "     16 01/06/1995 D:\\sub\\deep.txt\n"
              "     29 01/06/1995 D:\\notes.txt\n");
    EXPECT_EQ(r.err, "4 files found. \n");
    EXPECT_EQ(r.status, 0);
}

TEST_F(VdlcTest, BinaryFileShowsTheOffset)
{
    // A match in binary data is shown with its byte offset and not a line number. The three bytes
    // 0, 1 and 2 between "AB" and "hello" print as dots.
    ProgramResult r = vdlc({"/S-", "*.bin", "hello"});
    EXPECT_EQ(r.out, "D:\\\n     11 01/06/1995 data.bin     Offset:       5 AB...hello!\n");
    EXPECT_EQ(r.status, 0);
}

TEST_F(VdlcTest, TwoDrivesWithD)
{
    // The letters after /D are the drives to search, here D and E. Each directory with matches
    // gets its own heading line, and the totals cover both drives: 3 + 1 + 1 matches.
    ProgramResult r = vdlc({"/DDE", "/S", "*.TXT", "hello"}, "");
    EXPECT_EQ(r.out, std::string("D:\\\n") + kNotes1 + kNotes2 + kNotes2 +
                         "D:\\sub\\\n"
                         "     16 01/06/1995 deep.txt     Line:         1 hello there\n"
                         "E:\\\n"
                         "     13 01/06/1995 other.txt    Line:         1 hello from e\n");
    EXPECT_EQ(r.err, "3 files searched. 5 matches found in 3 files.\n");
    EXPECT_EQ(r.status, 0);
}

// The exit status is 0 when something was found, 1 when nothing was and 2 on an error.
TEST_F(VdlcTest, ExitStatusAndUsage)
{
    // No /S is given and yet 2 files are searched, notes.txt and sub/deep.txt: subdirectories are
    // included by default.
    ProgramResult none = vdlc({"*.txt", "absent"});
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "2 files searched. No matches found.\n");
    EXPECT_EQ(none.status, 1);

    // Drive F is mapped to a directory that does not exist: D is searched, the search ends there.
    ProgramResult notReady = vdlc({"/DDFE", "*.TXT", "hello"}, "");
    // E comes after F in the list, so its match must be absent. D's matches are still printed,
    // though the status is 2.
    EXPECT_EQ(notReady.out.find("E:\\"), std::string::npos);
    EXPECT_NE(notReady.out.find(kNotes1), std::string::npos);
    EXPECT_EQ(notReady.status, 2);

    // Usage that was asked for goes to stdout with status 0. A command line without a search text,
    // as in the next run, gets it on stderr with status 2.
    ProgramResult usage = vdlc({"/?"});
    EXPECT_EQ(usage.out,
              "USAGE: VDLC [/S] [/I] [/R] [/W] [/Dabc] [/E] [/1] [/?] filespec searchstr\n"
              "/S = Subdirectories\n/I = Ignore case\n/D = Drives a,b,c etc.\n/E = Entire drive\n/1 = 1st only\n"
              "/R = Regular expression\n/W = Whole words\n");
    EXPECT_EQ(usage.status, 0);

    ProgramResult nothing = vdlc({"/S"});
    EXPECT_EQ(nothing.out, "");
    EXPECT_NE(nothing.err.find("USAGE: VDLC"), std::string::npos);
    EXPECT_EQ(nothing.status, 2);
}

// vdlc must leave both profiles byte for byte as they were and must not create a missing one.
TEST_F(VdlcTest, ProfilesAreOnlyRead)
{
    // IniPath names a profile that does not exist: defaults, and nothing is created.
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Vandrel", "IniPath",
                                      (tree.dosPath("nowhere") + "\\VDL2.INI").c_str()));
    // Read after IniPath has been written, so that this snapshot already holds the test's own
    // change.
    const std::string system = readBytes(os2::userProfilePath());
    ProgramResult r = vdlc({"/S-", "*.txt", "hello"});
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(std::filesystem::exists(tree.path("nowhere")));

    // This also points IniPath at the new profile, so the system profile changes here by the
    // test's own hand.
    profile({{"ListFlags", "8"}, {"IgnoreCase", "0"}});
    const std::string privateBefore = readBytes(tree.path("prof/VDL2.INI"));
    r = vdlc({"/S-", "*.txt", "HELLO"});
    EXPECT_EQ(r.out, "") << "IgnoreCase 0 from the profile";
    EXPECT_EQ(r.status, 1);
    r = vdlc({"/S-", "/I", "*.txt", "HELLO"});
    // The 26 characters are the heading with its line feed (4), the name padded to 13 and "Line:"
    // with four blanks (9). With ListFlags 8 the size and date columns are gone.
    EXPECT_EQ(r.out.substr(0, 26), "D:\\\nnotes.txt    Line:    ") << "the command line overrides it";
    EXPECT_EQ(readBytes(tree.path("prof/VDL2.INI")), privateBefore);
    // Shows that the first snapshot is out of date, which is why a new one is taken before the
    // last run.
    EXPECT_NE(readBytes(os2::userProfilePath()), system) << "(the test's own write)";
    const std::string systemAfter = readBytes(os2::userProfilePath());
    // The result does not matter here; the run only gives vdlc a chance to write to the system
    // profile.
    vdlc({"x"});
    EXPECT_EQ(readBytes(os2::userProfilePath()), systemAfter);
}

// A profile others may write is not used, by vdlc as by vdl2: the search runs with the defaults
// and stderr says why, for the private profile and for the system one that names it.
TEST_F(VdlcTest, AProfileOthersMayWriteIsNotUsedAndSaysWhy)
{
    const std::string why = " are not used: it or its directory belongs to another user or may be written by others.\n";
    profile({{"IgnoreCase", "0"}});
    // With its normal permissions the profile is used: IgnoreCase 0 makes "HELLO" find nothing.
    // Without this check the later status 0 would not show that the setting was dropped.
    ASSERT_EQ(vdlc({"/S-", "*.txt", "HELLO"}).status, 1) << "IgnoreCase 0 from the profile";

    // Write permission for the group is enough to have the profile refused.
    ASSERT_EQ(chmod(tree.path("prof/VDL2.INI").c_str(), 0664), 0);
    ProgramResult r = vdlc({"/S-", "*.txt", "HELLO"});
    EXPECT_EQ(r.status, 0) << "the default, case-blind";
    // Only the first line of stderr is compared, as further output may follow it.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1),
              "vdlc: the settings in " + tree.dosPath("prof") + "\\VDL2.INI" + why);

    // The private profile is still group-writable. Because the system profile is now refused as
    // well, its IniPath is not followed, and the message must not mention VDL2.INI.
    ASSERT_EQ(chmod(os2::userProfilePath().c_str(), 0666), 0);
    r = vdlc({"/S-", "*.txt", "HELLO"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find(why), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("VDL2.INI"), std::string::npos) << "the system profile names no other";
    // Both files still have the loose permissions, but with --no-profile there is nothing to warn
    // about.
    EXPECT_EQ(vdlc({"--no-profile", "/S-", "*.txt", "HELLO"}).err.find("not used"), std::string::npos);
}

// Short names cut most Linux names (CHANGELOG_V1.2.md showed as CHANGELOG_V*), cut UTF-8
// sequences in two and were padded by bytes.
TEST_F(VdlcTest, WholeNamesInAnAlignedColumn)
{
    // At 17 characters this is the longest name and sets the column width: "a.c" gets 14 blanks to
    // fill it and one more as separator.
    tree.file("n/CHANGELOG_V1.2.md", "hello\n");
    tree.file("n/a.c", "hello\n");
    // This name has 9 characters in 10 bytes. Padding by characters gives it 8 blanks and the
    // separator; counting bytes would shift its line by one.
    tree.file("n/\xc3\xa4rger.txt", "hello\n");
    // A legal Linux name that begins like a DOS drive. It must be listed as a plain name in N:.
    tree.file("n/C:_fake.txt", "hello\n");
    tree.file("n/.profile", "hello\n");
    tree.mapDrives({{'D', "d"}, {'N', "n"}});
    profile({{"ListFlags", "8"}});
    ProgramResult r = vdlc({"/S-", "N:\\*.*", "hello"}, "n");
    EXPECT_EQ(r.out,
              "N:\\\n"
              ".profile          Line:         1 hello\n"
              "a.c               Line:         1 hello\n"
              "C:_fake.txt       Line:         1 hello\n"
              "CHANGELOG_V1.2.md Line:         1 hello\n"
              "\xc3\xa4rger.txt         Line:         1 hello\n");
    EXPECT_EQ(r.status, 0);

    // In a file search FileFirst 0 prints the directory and the name as one path; FileFirst 1,
    // used below, prints the name in a padded column and then the directory.
    profile({{"ListFlags", "0"}, {"FileFirst", "0"}});
    r = vdlc({"/S-", "N:\\*.*", ""}, "n");
    EXPECT_EQ(r.out, "N:\\.profile\nN:\\a.c\nN:\\C:_fake.txt\nN:\\CHANGELOG_V1.2.md\nN:\\\xc3\xa4rger.txt\n");

    profile({{"ListFlags", "0"}, {"FileFirst", "1"}});
    r = vdlc({"/S-", "N:\\*.*", ""}, "n");
    EXPECT_EQ(r.out,
              ".profile           N:\n"
              "a.c                N:\n"
              "C:_fake.txt        N:\n"
              "CHANGELOG_V1.2.md  N:\n"
              "\xc3\xa4rger.txt          N:\n");
}

TEST_F(VdlcTest, NationalKeysOfTheSystemProfile)
{
    // iDate 1 puts the day first and sDate is the separator, so January 6 prints as 06.01.1995.
    // These keys win over the C locale that the child runs in.
    PrfWriteProfileString(HINI_USERPROFILE, "PM_National", "iDate", "1");
    PrfWriteProfileString(HINI_USERPROFILE, "PM_National", "sDate", ".");
    ProgramResult r = vdlc({"/S-", "*.txt", "say"});
    EXPECT_EQ(r.out, "D:\\\n     29 06.01.1995 notes.txt    Line:         1 say hello\n");
}

// Command lines as a console user types them, run by the real binary in d/ ("@" stands for the
// tree's root): stdout, stderr and the exit status.
struct CommandLineCase {
    const char* name;
    std::vector<std::string> args;
    // A std::string and not a plain pointer, because one row's output contains a NUL byte.
    std::string out;
    // Without the hint line for option errors, which the test adds itself.
    const char* err;
    int status;
};

const char* const kTryHelp = "Try 'vdlc --help' for the options; '--' ends them, so a text may begin with '-'.\n";

// In BundledCountAndNull the length 16 is 13 for the name, 1 for the NUL and 2 for "2" and the
// line feed; the literal is split after \0 because "\02" would be read as a single octal escape.
// -c counts lines, so notes.txt gives 2 where --stats reports 3 matches. An error normally makes
// the status 2 even when other files matched, but with -q a match wins and the status is 0.
const CommandLineCase kCommandLines[] = {
    {"BundledShortOptions", {"-li", "/S-", "HELLO"}, "@/d/data.bin\n@/d/notes.txt\n", "", 0},
    {"BundledCountAndNull", {"-c0", "/S-", "*.txt", "hello"}, std::string("@/d/notes.txt\0" "2\n", 16), "", 0},
    {"DashDIsNoDriveList", {"-DNDEBUG", "x"}, "", "vdlc: unknown option '-D'\n", 2},
    {"DashEIsNoEntireDrive", {"-E", "x"}, "", "vdlc: unknown option '-E'\n", 2},
    {"DashSIsNoSubdirectories", {"-s", "x"}, "", "vdlc: unknown option '-s'\n", 2},
    {"SeveralFilespecsInTurn", {"-c", "--stats", "-e", "hello", "notes.txt", "sub/deep.txt"},
     "@/d/notes.txt:2\n@/d/sub/deep.txt:1\n",
     "1 files searched. 3 matches found in 1 files.\n1 files searched. 1 matches found in 1 files.\n", 0},
    {"SecondDashEAddsAText", {"-c", "-e", "bye", "-e", "there", "/S", "*.txt"}, "@/d/notes.txt:1\n@/d/sub/deep.txt:1\n",
     "", 0},
    {"MissingPath", {"/nonexistent", "hello"}, "", "vdlc: /nonexistent: No such file or directory\n", 2},
    {"MissingAmongFound", {"-l", "-e", "hello", "@/d/nothere.txt", "notes.txt"}, "@/d/notes.txt\n",
     "vdlc: @/d/nothere.txt: No such file or directory\n", 2},
    {"RelativeNameIsStillANameSearch", {"-l", "/S", "deep.txt", "hello"}, "@/d/sub/deep.txt\n", "", 0},
    {"FifoIsSkipped", {"fifo", "hello"}, "", "vdlc: fifo: skipped: not a regular file or directory\n", 2},
    {"QuietFound", {"-q", "/S", "hello"}, "", "", 0},
    {"QuietNothing", {"-q", "/S", "absent"}, "", "", 1},
    {"QuietFoundAfterAnError", {"-q", "-e", "hello", "/nonexistent", "notes.txt"}, "",
     "vdlc: /nonexistent: No such file or directory\n", 0},
    {"StatsOnlyWhenAsked", {"-l", "--stats", "/S-", "*.txt", "hello"}, "@/d/notes.txt\n",
     "1 files searched. Matches found in 1 files.\n", 0},
    {"StatsWhenTheSearchEndedEarly", {"-l", "@/d/nope/*.txt", "hello"}, "",
     "Directory not found: D:\\nope. 0 files searched. No matches found.\n", 2},
    {"MaxCountAFile", {"--vimgrep", "-m1", "/S", "*.txt", "hello"}, "@/d/notes.txt:1:5:say hello\n@/d/sub/deep.txt:1:1:hello there\n",
     "", 0},
    {"MaxCountInTheList", {"-m", "2", "/S-", "*.txt", "hello"},
     "D:\\\n     29 01/06/1995 notes.txt    Line:         1 say hello\n     29 01/06/1995 notes.txt    Line:         2 hello hello\n",
     "1 files searched. 3 matches found in 1 files.\n", 0},
    {"OnlyMatching", {"--vimgrep", "-oi", "/S-", "*.txt", "HELLO"},
     "@/d/notes.txt:1:5:hello\n@/d/notes.txt:2:1:hello\n@/d/notes.txt:2:7:hello\n", "", 0},
    {"OnlyMatchingNeedsVimgrep", {"-o", "hello"}, "", "vdlc: -o works with --vimgrep only\n", 2},
    {"ColourAlways", {"--vimgrep", "--color=always", "/S-", "*.txt", "bye"}, "@/d/notes.txt:3:1:\x1b[1;31mbye\x1b[0m\n",
     "", 0},
    {"ColourNeverOffAPipe", {"--vimgrep", "/S-", "*.txt", "bye"}, "@/d/notes.txt:3:1:bye\n", "", 0},
    {"BadColour", {"--color=sometimes", "x"}, "", "vdlc: bad value 'sometimes' for option '--color'\n", 2},
    {"MaxCountZeroIsRefused", {"-m0", "x"}, "", "vdlc: bad value '0' for option '-m'\n", 2},
};

// GoogleTest finds this function through the type of its argument, so it has to stay in the same
// namespace as CommandLineCase.
void PrintTo(const CommandLineCase& c, std::ostream* os)
{
    *os << c.name;
}

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from VdlcTest.
class CommandLines : public VdlcTest, public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(CommandLines, Run)
{
    const CommandLineCase& c = GetParam();
    // Made for every row, not only for FifoIsSkipped. Opening a FIFO without a writer for reading
    // blocks, so rows that search all of d/ also show that vdlc passes it by, and without a
    // message unless it was named.
    ASSERT_EQ(mkfifo(tree.path("d/fifo").c_str(), 0600), 0);
    // Works on a copy and keeps embedded NUL bytes. The search starts from the beginning after
    // each replacement, so the root's path must not contain "@" itself.
    const auto withRoot = [&](std::string text) {
        for (std::size_t at; (at = text.find('@')) != std::string::npos;)
            text.replace(at, 1, tree.root());
        return text;
    };
    std::vector<std::string> args;
    for (const std::string& a : c.args)
        args.push_back(withRoot(a));
    ProgramResult r = vdlc(args);
    EXPECT_EQ(r.out, withRoot(c.out));
    std::string err = withRoot(c.err);
    // Complaints about the command line end with the hint; errors about files do not. "unknown
    // option '-D'" gets it, while "No such file or directory" has the same status 2 and does not.
    if (c.status == 2 && r.out.empty() && (err.find("option") != std::string::npos || err.find("works with") != std::string::npos))
        err += kTryHelp;
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Vdlc, CommandLines, ::testing::ValuesIn(kCommandLines),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VdlcTest, NoProfileIgnoresTheProfileAndNoFilespecIsTheCurrentDirectory)
{
    profile({{"OnePerLine", "1"}, {"LastPath", "*.bin"}, {"Recurse", "0"}});
    ProgramResult r = vdlc({"/I-", "hello"});
    EXPECT_EQ(r.out, std::string("D:\\\n") + "     11 01/06/1995 data.bin     Offset:       5 AB...hello!\n" +
                         kNotes1 + kNotes2) << "the current directory, not the profile's *.bin";
    ProgramResult bare = vdlc({"--no-profile", "/S-", "/I-", "hello"});
    EXPECT_NE(bare.out.find(kNotes2 + std::string(kNotes2)), std::string::npos) << bare.out;
}

// A pipe is standard input when no filespec is given, and "-" is it among others; the copy it is
// searched from is named "<stdin>" and is gone afterwards.
TEST_F(VdlcTest, StandardInputIsSearched)
{
    // A temporary directory of its own, empty at the start, so that anything left behind can be
    // seen at the end.
    tree.dir("tmp");
    const std::vector<std::string> env{"LC_ALL=C", "TMPDIR=" + tree.path("tmp")};
    const auto piped = [&](std::vector<std::string> args) {
        // bash takes the first word after the script as $0, here the vdlc binary, and the rest as
        // "$@", so arguments arrive unsplit. The status of a pipeline is that of its last command,
        // hence vdlc's own.
        args.insert(args.begin(), {"-c", "printf 'a hello\\nb\\n' | \"$0\" \"$@\"", VDLC_PATH});
        return runProgram("bash", args, tree.path("d"), env);
    };
    ProgramResult r = piped({"--vimgrep", "hello"});
    EXPECT_EQ(r.out, "<stdin>:1:3:a hello\n");
    EXPECT_EQ(r.status, 0);
    r = piped({"-c", "-e", "hello", "-", "notes.txt"});
    EXPECT_EQ(r.out, "<stdin>:1\n" + tree.path("d/notes.txt") + ":2\n");
    r = piped({"/I-", "hello"});
    EXPECT_EQ(r.out.find("tmp"), std::string::npos) << "no directory line for the copy: " << r.out;
    EXPECT_NE(r.out.find(" <stdin>      Line:         1 a hello\n"), std::string::npos) << r.out;
    // Checked after all three runs, so a copy left by any of them would show.
    EXPECT_TRUE(std::filesystem::is_empty(tree.path("tmp")));
}

TEST_F(VdlcTest, InterruptStopsTheSearchAndShowsWhatWasFound)
{
    // A large sparse file keeps the scanner busy long after its first match.
    tree.file("d/big/a.txt", "hello first\n");
    tree.file("d/big/b.dat", "hello\n");
    // 4 << 30 bytes are 4 GiB. The file keeps its "hello" at the start and is extended with zeros.
    tree.setSize("d/big/b.dat", 4ull << 30);   // sparse: takes no room
    tree.file("d/big/z.txt", "hello last\n");
    ProgramResult r = runProgram(VDLC_PATH, {"/I-", "hello"}, tree.path("d/big"), {"LC_ALL=C"},
                                 std::chrono::seconds(60), [](int pid) {
                                     // The pause gives vdlc time to finish a.txt and get into
                                     // b.dat. If it were too short, the check for a.txt would
                                     // fail; if the scan ended sooner, the one for z.txt would.
                                     std::this_thread::sleep_for(std::chrono::milliseconds(400));
                                     kill(pid, SIGINT);
                                 });
    ASSERT_FALSE(r.timedOut);
    // runProgram reports death by a signal as 128 plus its number, so SIGINT gives 130.
    EXPECT_EQ(r.status, 128 + SIGINT) << "ended by the signal, so that a shell loop stops too";
    EXPECT_NE(r.out.find("a.txt"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("z.txt"), std::string::npos) << r.out;
    // rfind with position 0 tests only the start of the string, so this means "begins with".
    EXPECT_EQ(r.err.rfind("Search stopped. ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(" files searched. "), std::string::npos) << r.err;
}

}  // namespace
