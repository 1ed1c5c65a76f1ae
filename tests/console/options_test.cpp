// vdlc's command line in-process: the argument rules, each option over the profile value it
// overrides, and the quoting of control characters on a terminal.
#include "commandline.h"
#include "options.h"
#include "quote.h"
#include "readahead.h"
#include "sharedrecords.h"
#include "temptree.h"

#include <gtest/gtest.h>

#include <functional>

using testsupport::TempTree;

namespace {

// What one run of the command line left behind: the results of both stages, the message of the
// stage that failed, and the parsed options. The settings themselves are not in here; applyOptions
// writes them to shared globals such as Settings and DriveList, which the tests read directly.
struct Applied {
    // Zero means the parse succeeded; any other value keeps applyOptions from running.
    int rc = 0;          // parseOptions
    // A set of CMD_ bits on success. It stays 0 when parseOptions refused, so a negative value
    // proves that the arguments parsed and that applying them failed.
    int met = 0;         // applyOptions, -1 on an error
    std::string error;
    VdlcOptions options;
};

// Runs the two stages in order, as for a real command line. It resets nothing first: the globals
// keep what the caller, or an earlier apply in the same test, put there, so a test that depends on
// their start values must call resetSharedRecords itself.
Applied apply(const std::vector<std::string>& args)
{
    // Element 0 takes the program's name, so the first real argument sits at index 1. The other
    // pointers borrow from args, which must stay alive and unchanged until both stages are done.
    std::vector<const char*> argv{"vdlc"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    Applied a;
    a.rc = parseOptions(static_cast<int>(argv.size()), argv.data(), &a.options, &a.error);
    // Options from a failed parse are not applied, so the error text still holds the parser's
    // message.
    if (a.rc == 0)
        a.met = applyOptions(a.options, &a.error);
    return a;
}

// ---- the argument rules ----

struct ArgumentCase {
    const char* name;
    std::vector<std::string> args;   // "@" stands for the tree's root
    // Null also selects the refusal branch of the test, so an empty but accepted text has to be
    // written as "", as in EmptyTextListsFiles.
    const char* search;              // LastSearch afterwards, or null: refused
    // Must not be null in an accepted row, because the test turns it into a std::string. An empty
    // string means that no filespec was given.
    const char* spec;                // LastPath afterwards ("@" as above)
    // Compared as a whole string. The test starts the list at "C", so "C" in BundledFlags shows
    // that the flags left it alone, while /dcd has to turn it into "CD".
    const char* drives;              // DriveList afterwards, or null: not looked at
    // Must be set whenever search is null, since the test then searches the message for it;
    // accepted rows leave it null.
    const char* error;               // part of the message when refused
};

// Without -e, --text or -f the last plain argument is the search text and the first one before it
// the filespec: a.c b.c x gives the text x and the path a.c. With -e x, both a.c and b.c are
// filespecs and the first is applied. In a bundle, a letter that takes a value uses up the rest:
// -iex is -i and -e with the value x, whereas -ie takes the next argument, even one that looks
// like an option, such as -v.
const ArgumentCase kArgumentCases[] = {
    {"HostPath", {"/usr/include/*.h", "size_t"}, "size_t", "C:\\usr\\include\\*.h", "C", nullptr},
    {"HostPathOnAMappedDrive", {"@/src/*.c", "x"}, "x", "M:\\src\\*.c", nullptr, nullptr},
    {"RelativeHostPath", {"src/*.c", "x"}, "x", "src/*.c", nullptr, nullptr},
    {"DosPath", {"C:\\src\\*.c", "x"}, "x", "C:\\src\\*.c", nullptr, nullptr},
    {"SingleTextIsTheSearchText", {"x"}, "x", "", nullptr, nullptr},
    {"SlashTextIsNoSpecWhenAlone", {"/usr"}, "/usr", "", nullptr, nullptr},
    {"DoubleDashEndsOptions", {"--", "src/*.c", "-DNDEBUG"}, "-DNDEBUG", "src/*.c", "C", nullptr},
    {"DoubleDashKeepsSwitchLikeTexts", {"--", "/S", "--all"}, "--all", "C:\\S", nullptr, nullptr},
    {"DashE", {"-e", "-DNDEBUG", "src/*.c"}, "-DNDEBUG", "src/*.c", "C", nullptr},
    {"DashEAttached", {"-e-x"}, "-x", "", nullptr, nullptr},
    {"DashEBeforeSpec", {"src/*.c", "-e", "--"}, "--", "src/*.c", nullptr, nullptr},
    {"TextOption", {"--text=-v", "*.c"}, "-v", "*.c", nullptr, nullptr},
    {"TextOptionSeparate", {"--text", "a b", "*.c"}, "a b", "*.c", nullptr, nullptr},
    {"EmptyTextListsFiles", {"*.c", ""}, "", "*.c", nullptr, nullptr},
    {"DashDIsNoDriveList", {"-DNDEBUG", "x"}, nullptr, nullptr, nullptr, "unknown option '-D'"},
    {"DashEIsNoEntireDrive", {"-E", "x"}, nullptr, nullptr, nullptr, "unknown option '-E'"},
    {"BundledFlags", {"-li", "x"}, "x", "", "C", nullptr},
    {"BundleEndsWithAValuedLetter", {"-ie", "-v", "*.c"}, "-v", "*.c", nullptr, nullptr},
    {"BundleTakesTheRestAsValue", {"-iex", "*.c"}, "x", "*.c", nullptr, nullptr},
    {"UnknownLetterInABundle", {"-lz", "x"}, nullptr, nullptr, nullptr, "unknown option '-z'"},
    {"DriveSwitchLower", {"/dcd", "x"}, "x", "", "CD", nullptr},
    {"DrivesOption", {"--drives=cd", "x"}, "x", "", "CD", nullptr},
    {"SlashDWithMoreIsAPath", {"/data/x", "y"}, "y", "C:\\data\\x", "C", nullptr},
    {"SwitchWithTailIsAPath", {"/Sx", "y"}, "y", "C:\\Sx", nullptr, nullptr},
    {"UnknownLongOption", {"--frobnicate", "x"}, nullptr, nullptr, nullptr, "unknown option '--frobnicate'"},
    {"UnknownShortOption", {"-x", "y"}, nullptr, nullptr, nullptr, "unknown option '-x'"},
    {"LoneDashIsAFilespec", {"-", "y"}, "y", "-", nullptr, nullptr},
    {"DashSIsNoSwitch", {"-S", "y"}, nullptr, nullptr, nullptr, "unknown option '-S'"},
    {"MissingValue", {"-e"}, nullptr, nullptr, nullptr, "option '-e' needs a value"},
    {"MissingLongValue", {"x", "--sort"}, nullptr, nullptr, nullptr, "option '--sort' needs a value"},
    {"FlagWithValue", {"--all=1", "x"}, nullptr, nullptr, nullptr, "option '--all' takes no value"},
    {"BadValue", {"--sort=colour", "x"}, nullptr, nullptr, nullptr, "bad value 'colour' for option '--sort'"},
    {"SizePastTheBoundNamesIt", {"--larger=5G", "x"}, nullptr, nullptr, nullptr,
     "bad value '5G' for option '--larger': sizes go up to 4294967295 bytes (4G - 1)"},
    {"SeveralFilespecsTheFirstApplied", {"a.c", "b.c", "x"}, "x", "a.c", nullptr, nullptr},
    {"SeveralFilespecsWithE", {"-e", "x", "a.c", "b.c"}, "x", "a.c", nullptr, nullptr},
    {"TextTooLong", {std::string(80, 'a')}, nullptr, nullptr, nullptr, "longer than 79 characters"},
    {"HostPathWithBackslash", {"/tmp/a\\b", "x"}, nullptr, nullptr, nullptr, "cannot be written as a DOS path"},
};

// Rows print as their names.
void PrintTo(const ArgumentCase& c, std::ostream* os)
{
    *os << c.name;
}

// Needs no set-up of its own; each row of the table runs as a separate test, and the test body
// prepares the tree and the globals.
class ArgumentRules : public ::testing::TestWithParam<ArgumentCase> {};

std::string withRoot(std::string text, const std::string& root)
{
    // Each search starts again at the front of the text, so the loop ends only if root itself
    // holds no '@'.
    for (std::size_t at; (at = text.find('@')) != std::string::npos;)
        text.replace(at, 1, root);
    return text;
}

TEST_P(ArgumentRules, Apply)
{
    const ArgumentCase& c = GetParam();
    TempTree tree;
    // The directory is made before drive M is mapped to its parent m, so that a host path below m
    // can come out as M:\src.
    tree.dir("m/src");
    tree.mapDrives({{'M', "m"}});
    resetSharedRecords();
    // Has to follow the reset. Only the first character is set, so rows that expect "C" rely on
    // the character behind it being zero.
    DriveList[0] = 'C';
    std::vector<std::string> args;
    for (const std::string& a : c.args)
        args.push_back(withRoot(a, tree.path("m")));
    const Applied a = apply(args);
    // A refusal may come from either stage, the parser (an unknown option) or the applying of the
    // options, and the row does not say which. Only the message tells the cases apart, so it is
    // checked as well.
    if (!c.search) {
        EXPECT_TRUE(a.rc != 0 || a.met < 0);
        EXPECT_NE(a.error.find(c.error), std::string::npos) << a.error;
        return;
    }
    // Assertions rather than expectations: after a failure in either stage the settings below
    // would not come from this row's arguments.
    ASSERT_EQ(a.rc, 0) << a.error;
    ASSERT_GE(a.met, 0) << a.error;
    // The bit must be set for an empty text too. LastSearch alone could not tell an empty text
    // that was given from no text at all.
    EXPECT_TRUE(a.met & CMD_TEXT);
    EXPECT_STREQ(Settings.LastSearch, c.search);
    EXPECT_EQ(Settings.LastPath, withRoot(c.spec, tree.path("m")));
    if (c.drives) {
        EXPECT_STREQ(DriveList, c.drives);
    }
}

// The generator makes the row's name the last part of the test name, as in
// Vdlc/ArgumentRules.Apply/HostPath. Names must therefore be unique within the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Vdlc, ArgumentRules, ::testing::ValuesIn(kArgumentCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ArgumentRulesTest, Vdl2SwitchesKeepTheirMeaningAndOrder)
{
    TempTree tree;
    resetSharedRecords();
    // Upper and lower case letters are mixed on purpose, and /S- stands before /s: were the last
    // one to win, Recurse would come out as 1.
    Applied a = apply({"/S-", "/s", "/i-", "/E", "/1", "x"});
    ASSERT_EQ(a.rc, 0);
    EXPECT_EQ(Settings.Recurse, 0) << "the leftmost of repeated switches decides";
    EXPECT_EQ(Settings.IgnoreCase, 0);
    EXPECT_EQ(EntireDrive, 1);
    EXPECT_EQ(FirstOnly, 1);
    // Runs on top of the settings from the call above, which does not matter here because only the
    // returned bits are looked at. Asking for usage must not count as giving a search text.
    a = apply({"/?"});
    EXPECT_TRUE(a.met & CMD_USAGE);
    EXPECT_FALSE(a.met & CMD_TEXT);
}

// Repeated -e and -f FILE: the first text is LastSearch, the rest MoreTexts, in order; a second -e
// never replaces the first.
TEST(ArgumentRulesTest, SeveralTextsAreKeptInOrder)
{
    TempTree tree;
    // Covers three line forms at once: a CRLF end whose carriage return must not become part of
    // alpha, an empty line that must not yield a text, and a last line without a line feed that
    // must still count.
    const std::string list = tree.file("texts", "alpha\r\n\nbeta\ngamma");
    const std::string empty = tree.file("empty", "\n\n");
    resetSharedRecords();
    // Since texts were given by option, the one plain argument is a filespec and not the search
    // text.
    Applied a = apply({"-e", "one", "--text=two", "-f", list, "src/*.c"});
    ASSERT_EQ(a.rc, 0) << a.error;
    ASSERT_GE(a.met, 0) << a.error;
    EXPECT_STREQ(Settings.LastSearch, "one");
    EXPECT_EQ(MoreTexts, (std::vector<std::string>{"two", "alpha", "beta", "gamma"}));
    EXPECT_STREQ(Settings.LastPath, "src/*.c");

    resetSharedRecords();
    // Two empty lines yield no text at all, which is an error and not a search for the empty text.
    // In this and the next calls met must be negative, so the arguments themselves parse and the
    // failure arises when they are applied.
    a = apply({"-f", empty});
    EXPECT_LT(a.met, 0);
    EXPECT_NE(a.error.find("holds no search text"), std::string::npos) << a.error;
    a = apply({"-f", tree.path("missing")});
    EXPECT_LT(a.met, 0);
    EXPECT_NE(a.error.find("No such file"), std::string::npos) << a.error;
    // One character over the limit of 79, and in the second text, so the length is checked for the
    // texts behind the first as well.
    a = apply({"-e", "x", "-e", std::string(80, 'b')});
    EXPECT_LT(a.met, 0);
    EXPECT_NE(a.error.find("longer than 79"), std::string::npos) << a.error;
}

// ---- each option over the profile ----

struct ProfileCase {
    const char* name;
    // Runs after the reset and before the options are applied, so it supplies the value that an
    // option has to override or, in the rows without arguments, leave alone.
    std::function<void()> profile;   // what the loaded profile set
    std::vector<std::string> args;
    // Called only after the options were applied. Some rows pack two settings into one number so
    // that both are checked: CriteriaFlags is shifted above a 16-bit date or a 32-bit size. The
    // shift by 32 needs a long of 64 bits.
    std::function<long()> value;     // the setting afterwards
    // Dates are packed as years since 1980 times 512, plus month times 32, plus day. 1995-01-06
    // gives 15 * 512 + 1 * 32 + 6 = 7718, which is 0x1E26; 2079-12-31 gives 99 * 512 + 12 * 32 +
    // 31 = 51103, or 0xC79F.
    long expected;
};

long incFlags() { return Settings.IncFlags; }

// The IncFlags rows start from a value where the tested bit is the opposite and expect the others
// to survive: --no-hidden turns 0x37 into 0x35, so it clears 0x02 alone. The bits are 0x01
// read-only, 0x02 hidden, 0x04 system, 0x10 directories and 0x20 normal. --columns instead
// replaces the whole set: 11 becomes 12 for text,attr. Sound is the exception to the profile rule:
// a profile value of 1 becomes 0 unless --bell is given.
const ProfileCase kProfileCases[] = {
    {"HiddenOff", [] { Settings.IncFlags = 0x37; }, {"--no-hidden"}, incFlags, 0x35},
    {"HiddenOn", [] { Settings.IncFlags = 0x35; }, {"--hidden"}, incFlags, 0x37},
    {"HiddenFromProfile", [] { Settings.IncFlags = 0x35; }, {}, incFlags, 0x35},
    {"SystemOff", [] { Settings.IncFlags = 0x37; }, {"--no-system"}, incFlags, 0x33},
    {"SystemOn", [] { Settings.IncFlags = 0x33; }, {"--system"}, incFlags, 0x37},
    {"ReadOnlyOff", [] { Settings.IncFlags = 0x37; }, {"--no-read-only"}, incFlags, 0x36},
    {"ReadOnlyOn", [] { Settings.IncFlags = 0x36; }, {"--read-only"}, incFlags, 0x37},
    {"DirectoriesOff", [] { Settings.IncFlags = 0x37; }, {"--no-directories"}, incFlags, 0x27},
    {"DirectoriesOn", [] { Settings.IncFlags = 0x27; }, {"--directories"}, incFlags, 0x37},
    {"DirectoriesAlone", [] { Settings.IncFlags = 0x37; },
     {"--no-normal", "--no-read-only", "--no-hidden", "--no-system"}, incFlags, 0x10},
    {"NormalOn", [] { Settings.IncFlags = 0x10; }, {"--normal"}, incFlags, 0x30},
    {"ColumnsNone", [] { Settings.ListFlags = 11; }, {"--columns=none"}, [] { return long(Settings.ListFlags); }, 0},
    {"ColumnsAll", [] { Settings.ListFlags = 0; }, {"--columns=size,date,attributes,text"},
     [] { return long(Settings.ListFlags); }, 15},
    {"ColumnsSome", [] { Settings.ListFlags = 11; }, {"--columns=text,attr"}, [] { return long(Settings.ListFlags); }, 12},
    {"ColumnsFromProfile", [] { Settings.ListFlags = 9; }, {}, [] { return long(Settings.ListFlags); }, 9},
    {"OnePerLineOn", [] { Settings.OnePerLine = 0; }, {"--one-per-line"}, [] { return long(Settings.OnePerLine); }, 1},
    {"OnePerLineOff", [] { Settings.OnePerLine = 1; }, {"--no-one-per-line"}, [] { return long(Settings.OnePerLine); }, 0},
    {"OnePerLineFromProfile", [] { Settings.OnePerLine = 1; }, {}, [] { return long(Settings.OnePerLine); }, 1},
    {"SortBySize", [] { Settings.SortOpts = 0; }, {"--sort=size"}, [] { return long(Settings.SortOpts); }, 5},
    {"SortNone", [] { Settings.SortOpts = 2; }, {"--sort=none"}, [] { return long(Settings.SortOpts); }, 0},
    {"SortByExtension", [] { Settings.SortOpts = 0; }, {"--sort", "extension"}, [] { return long(Settings.SortOpts); }, 3},
    {"SortFromProfile", [] { Settings.SortOpts = 4; }, {}, [] { return long(Settings.SortOpts); }, 4},
    {"OrderDescending", [] { Settings.SortOrder = 0; }, {"--order=descending"}, [] { return long(Settings.SortOrder); }, 1},
    {"OrderAscending", [] { Settings.SortOrder = 1; }, {"--order=asc"}, [] { return long(Settings.SortOrder); }, 0},
    {"OrderFromProfile", [] { Settings.SortOrder = 1; }, {}, [] { return long(Settings.SortOrder); }, 1},
    {"NameFirst", [] { Settings.FileFirst = 0; }, {"--name-first"}, [] { return long(Settings.FileFirst); }, 1},
    {"PathFirst", [] { Settings.FileFirst = 1; }, {"--path-first"}, [] { return long(Settings.FileFirst); }, 0},
    {"RecurseOff", [] { Settings.Recurse = 1; }, {"--no-subdirectories"}, [] { return long(Settings.Recurse); }, 0},
    {"RecurseOn", [] { Settings.Recurse = 0; }, {"/S"}, [] { return long(Settings.Recurse); }, 1},
    {"RecurseFromProfile", [] { Settings.Recurse = 0; }, {}, [] { return long(Settings.Recurse); }, 0},
    {"CaseSensitive", [] { Settings.IgnoreCase = 1; }, {"--case-sensitive"}, [] { return long(Settings.IgnoreCase); }, 0},
    {"IgnoreCase", [] { Settings.IgnoreCase = 0; }, {"-i"}, [] { return long(Settings.IgnoreCase); }, 1},
    {"Regex", [] { Settings.RegularExpression = 0; }, {"--regex"}, [] { return long(Settings.RegularExpression); }, 1},
    {"RegexSwitch", [] { Settings.RegularExpression = 0; }, {"/r"}, [] { return long(Settings.RegularExpression); }, 1},
    {"FixedStrings", [] { Settings.RegularExpression = 1; }, {"--fixed-strings"},
     [] { return long(Settings.RegularExpression); }, 0},
    {"FixedStringsShort", [] { Settings.RegularExpression = 1; }, {"-F"}, [] { return long(Settings.RegularExpression); }, 0},
    {"RegexFromProfile", [] { Settings.RegularExpression = 1; }, {}, [] { return long(Settings.RegularExpression); }, 1},
    {"Word", [] { Settings.WholeWords = 0; }, {"--word"}, [] { return long(Settings.WholeWords); }, 1},
    {"WordSwitch", [] { Settings.WholeWords = 0; }, {"-w"}, [] { return long(Settings.WholeWords); }, 1},
    {"WordOff", [] { Settings.WholeWords = 1; }, {"/W-"}, [] { return long(Settings.WholeWords); }, 0},
    {"BellOnlyWhenAsked", [] { Settings.Sound = 1; }, {}, [] { return long(Settings.Sound); }, 0},
    {"Bell", [] { Settings.Sound = 0; }, {"--bell"}, [] { return long(Settings.Sound); }, 1},
    {"Threads", [] { SearchThreads = 0; }, {"--threads=3"}, [] { return long(SearchThreads); }, 3},
    {"ThreadsShort", [] { SearchThreads = 0; }, {"-j", "1"}, [] { return long(SearchThreads); }, 1},
    {"Newer", [] {}, {"--newer=1995-01-06"},
     [] { return long(App.CriteriaFlags) << 16 | App.DateAfter; }, long(CRIT_DATEAFTER) << 16 | 0x1E26},
    {"Older", [] {}, {"--older=2079-12-31"},
     [] { return long(App.CriteriaFlags) << 16 | App.DateBefore; }, long(CRIT_DATEBEFORE) << 16 | 0xC79F},
    {"Larger", [] {}, {"--larger=2K"}, [] { return long(App.CriteriaFlags) << 32 | App.MinSize; },
     long(CRIT_MINSIZE) << 32 | 2048},
    {"Smaller", [] {}, {"--smaller=4294967295"}, [] { return long(App.CriteriaFlags) << 32 | App.MaxSize; },
     long(CRIT_MAXSIZE) << 32 | 4294967295L},
    {"NoCriteria", [] {}, {}, [] { return long(App.CriteriaFlags); }, 0},
};

// Rows print as their names.
void PrintTo(const ProfileCase& c, std::ostream* os)
{
    *os << c.name;
}

class OptionOverProfile : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(OptionOverProfile, Apply)
{
    const ProfileCase& c = GetParam();
    TempTree tree;
    resetSharedRecords();
    // Cleared by hand before and after the row, so that a thread count from --threads or -j does
    // not carry over into other tests. The clearing here also covers a row that stopped at an
    // assertion before reaching the last line.
    SearchThreads = 0;
    c.profile();
    std::vector<std::string> args = c.args;
    // Gives every row a search text. It goes last, behind the row's options, so an option with a
    // separate value, such as -j 1, takes its own value and not this one.
    args.push_back("x");
    const Applied a = apply(args);
    ASSERT_EQ(a.rc, 0) << a.error;
    ASSERT_GE(a.met, 0) << a.error;
    EXPECT_EQ(c.value(), c.expected);
    SearchThreads = 0;
}

INSTANTIATE_TEST_SUITE_P(Vdlc, OptionOverProfile, ::testing::ValuesIn(kProfileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OptionValuesTest, DatesAndSizesOutsideTheirRangesAreRefused)
{
    // The first two lie one day outside the years 1980 to 2107, which is what seven bits counted
    // from 1980 can hold. The others are a 29 February in a common year, a 13th month, a month of
    // one digit, a malformed year with a trailing letter, and an empty text.
    for (const char* bad : {"1979-12-31", "2108-01-01", "1995-02-29", "1995-13-01", "1995-1-06", "95-01-06x", ""}) {
        std::uint16_t date = 0;
        EXPECT_FALSE(parseDateOption(bad, &date)) << bad;
    }
    std::uint16_t date = 0;
    // 1996 is a leap year, so the day refused for 1995 above is valid here.
    EXPECT_TRUE(parseDateOption("1996-02-29", &date));
    // 4294967296 and 4G are the same number, 2 to the power of 32, one more than 32 bits hold. The
    // rest are a sign, a fraction, a unit without a number and an unknown unit.
    for (const char* bad : {"4294967296", "4G", "-1", "1.5K", "K", "12Q"}) {
        std::uint32_t size = 0;
        EXPECT_FALSE(parseSizeOption(bad, &size)) << bad;
    }
    std::uint32_t size = 0;
    EXPECT_TRUE(parseSizeOption("3M", &size));
    // Units count in powers of 1024: 3M is 3 * 1048576 = 3145728.
    EXPECT_EQ(size, 3u << 20);
}

TEST(OptionValuesTest, OutputFormsAndTheirSwitches)
{
    // This test reads the returned options and not the shared settings, so it needs no reset
    // between the calls.
    const Applied vim = apply({"--vimgrep", "-0", "--paths=dos", "--all", "--verbose", "x"});
    EXPECT_EQ(vim.options.form, OutputForm::Vimgrep);
    EXPECT_TRUE(vim.options.null && vim.options.all && vim.options.verbose);
    EXPECT_EQ(vim.options.paths, PathForm::Dos);
    EXPECT_EQ(apply({"-l", "x"}).options.form, OutputForm::FilesWithMatches);
    EXPECT_EQ(apply({"--count", "x"}).options.form, OutputForm::Count);
    // The opposite of repeated switches such as /S- /s, where the first one decides.
    EXPECT_EQ(apply({"-c", "--json", "x"}).options.form, OutputForm::Json) << "the last form given holds";
}

// ---- quoting on a terminal ----

struct QuoteCase {
    const char* name;
    // A std::string and not a character pointer, so that a row can hold a NUL byte; such a row has
    // to pass its length, as Nul does with 3.
    std::string in;
    std::string out;
};

// A complete UTF-8 control character becomes one question mark, however many bytes it has: c2 9b
// gives "?". Bytes that form no valid sequence are judged singly, and those from 80 to 9f are
// replaced: the cut e2 82 gives e2 and "?", the surrogate ed a0 80 keeps ed and a0. Literals such
// as "a\x9b" "31m" are split because a hex escape would otherwise take in the digits behind it.
const QuoteCase kQuoteCases[] = {
    {"PlainAscii", "size_t n;", "size_t n;"},
    {"Tab", "a\tb", "a?b"},
    {"C0", std::string("a\x1b]0;x\x07z\r\n", 10), "a?]0;x?z??"},
    {"Nul", std::string("a\0b", 3), "a?b"},
    {"Del", "a\x7f" "b", "a?b"},
    {"LoneC1Byte", "a\x9b" "31m", "a?31m"},
    {"C1ByteRange", "\x80\x8f\x90\x9f", "????"},
    {"C1Character", "a\xc2\x9b" "31m", "a?31m"},
    {"C1CharacterFirstAndLast", "\xc2\x80\xc2\x9f", "??"},
    {"NoBreakSpaceStays", "\xc2\xa0", "\xc2\xa0"},
    {"Utf8Stays", "gr\xc3\xb6\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x98\x80", "gr\xc3\xb6\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x98\x80"},
    {"Latin1Stays", "gr\xf6\xdf" "e", "gr\xf6\xdf" "e"},
    {"CutSequenceIsBytes", "\xe2\x82", "\xe2?"},
    {"OverlongC1IsBytes", "\xe0\x82\x9b", "\xe0??"},
    {"SurrogateIsBytes", "\xed\xa0\x80", "\xed\xa0?"},
    {"OverrideReversingAName", "abc\xe2\x80\xaetxt.exe", "abc?txt.exe"},
    {"EveryEmbeddingOverrideAndIsolate",
     "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xae\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
     "?????????"},
    {"BidiNeighboursStay", "\xe2\x80\x8f\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
     "\xe2\x80\x8f\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
    {"CutBidiControlIsBytes", "\xe2\x80", "\xe2?"},
};

// Rows print as their names.
void PrintTo(const QuoteCase& c, std::ostream* os)
{
    *os << c.name;
}

class TerminalQuoting : public ::testing::TestWithParam<QuoteCase> {};

// Prepares no tree and resets no shared records, so the expected text has to follow from the row's
// bytes alone.
TEST_P(TerminalQuoting, Quote)
{
    EXPECT_EQ(quoteForTerminal(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Vdlc, TerminalQuoting, ::testing::ValuesIn(kQuoteCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
