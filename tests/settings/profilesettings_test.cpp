/*
 * Checks how the settings travel between the global Settings, the window and the profile file.
 * loadSettings fills the globals from the file that ProfilePath names, with defaults for absent
 * keys, storeSettings writes them back, and resetSettings restores the defaults and stores them.
 * Each test works on a profile in a temporary tree and reads the file itself to see what was
 * written. FakeWindow stands in for the dialog and records the calls it gets. The window placement
 * goes to the separate user profile.
 */
#include "os2prf.h"
#include "profilesettings.h"

#include "exclude.h"
#include "textdecode.h"
#include "settingswindow.h"
#include "sharedrecords.h"
#include "temptree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include <sys/stat.h>

using testsupport::TempTree;

namespace {

// Opened in binary so that line ends reach the comparison as they are in the file. A file that
// cannot be opened gives an empty string, which stored() treats like a missing section.
std::string readBytes(const std::string& host)
{
    std::ifstream in(host, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Answers with values that a test sets beforehand and notes the calls in order, so that a test can
// check both what was asked and when.
class FakeWindow : public SettingsWindow {
public:
    // loadSettings hands this answer on as its own result, which tells the caller whether a saved
    // placement was used.
    bool savedPlacement = false;
    std::map<int, std::string> texts;
    std::map<int, bool> checks;
    std::vector<std::string> calls;

    bool restoreWindowPos(const char* app, const char* key) override
    {
        calls.push_back(std::string("restore ") + app + " " + key);
        return savedPlacement;
    }
    void storeWindowPos(const char* app, const char* key) override
    {
        calls.push_back(std::string("store ") + app + " " + key);
        // The key is really written, so a test can tell from the user profile whether the
        // placement was stored, left alone or removed afterwards.
        PrfWriteProfileString(HINI_USERPROFILE, app, key, "placement");
    }
    // An id without a text gives an empty string, as the map adds an empty entry for it. A text is
    // cut to the limit that the caller passes.
    std::string queryItemText(int id, std::size_t limit) override { return texts[id].substr(0, limit); }
    void setCheck(int id, bool checked) override { checks[id] = checked; }
    void removePresParams() override { calls.push_back("removePresParams"); }
};

class ProfileSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetSharedRecords();
        // Set by hand so that no test begins with what an earlier one left in these two.
        SaveSettingsAtStart = 0;
        SaveSettingsInProfile = 0;
        // The code under test gets the DOS spelling of the path, while the helpers below open the
        // same file by its host path. The file does not exist until a test or a load creates it.
        std::strcpy(ProfilePath, (tree.dosPath("prof") + "\\VDL2.INI").c_str());
    }
    void TearDown() override { resetSharedRecords(); }

    std::string profileFile() const { return tree.path("prof/VDL2.INI"); }
    void writeProfile(const std::string& body) { tree.file("prof/VDL2.INI", "[Vandrel]\n" + body); }
    // The keys of the private profile, one "key=value" per line as the file holds them.
    std::string stored() const
    {
        std::string all = readBytes(profileFile()), out;
        std::size_t at = all.find("[Vandrel]\n");
        // 10 is the length of "[Vandrel]" and its line end. The rest of the file is returned, so
        // the comparisons also cover the order of the keys and would show anything unexpected
        // after them.
        return at == std::string::npos ? "" : all.substr(at + 10);
    }

    TempTree tree;
    FakeWindow window;
};

TEST_F(ProfileSettingsTest, EveryKeySurvivesAStoreAndALoad)
{
    loadSettings(&window, kAppName);
    // Drops the restore call that loading made, so that the later check sees only what storing
    // does.
    window.calls.clear();
    Settings.Recurse = 0;
    Settings.IgnoreCase = 0;
    Settings.Sound = 0;
    Settings.OnePerLine = 1;
    Settings.IncFlags = 0x10;
    // A negative value must be written with its sign and come back unchanged.
    Settings.ListFlags = -1;
    Settings.SortOpts = 5;
    Settings.SortOrder = 1;
    Settings.FileFirst = 1;
    Settings.RegularExpression = 1;
    Settings.WholeWords = 1;
    Settings.PathStyle = 1;
    std::strcpy(Settings.Editor, "featherpad --Standalone");
    Settings.BackgroundColor = 0x123456;
    Settings.BackgroundColorSet = 1;
    Settings.ForegroundColor = 0xABCDEF;   // not set: not stored
    // The two texts come from the window and not from Settings: item 231 is stored as LastSearch
    // and 232 as LastPath.
    window.texts[231] = "needle";
    window.texts[232] = "C:\\WORK\\*.C";
    setExcludes(".git;node_modules;build\\out");
    FileEncoding = TextEncoding::Cp850;
    storeSettings(&window, kAppName, true);

    // The colour 0x123456 is written as four bytes, lowest first: 56 34 12 00. SaveSettings has no
    // line because it has not changed since the load, and the load below reads the absent key as
    // 1.
    EXPECT_EQ(stored(),
              "Recurse=0\nIgnoreCase=0\nSound=0\nOnePerLine=1\nIncFlags=16\nListFlags=-1\nSortOpts=5\n"
              "SortOrder=1\nFileFirst=1\nRegularExpression=1\nWholeWords=1\nUseIndexes=1\nPathStyle=1\nLastSearch=needle\n"
              "LastPath=C:\\WORK\\*.C\nEditor=featherpad --Standalone\nExclude=.git;node_modules;build\\out\nEncoding=cp850\n"
              "BackgroundColor:hex=56341200\n");
    EXPECT_EQ(window.calls, (std::vector<std::string>{"store Vandrel WindowPosition"}));

    // Clears the globals, so that the values checked next can only have come from the profile.
    resetSharedRecords();
    EXPECT_FALSE(loadSettings(&window, kAppName));
    EXPECT_EQ(Settings.Recurse, 0);
    EXPECT_EQ(Settings.IgnoreCase, 0);
    EXPECT_EQ(Settings.Sound, 0);
    EXPECT_EQ(Settings.SaveSettings, 1);
    EXPECT_EQ(SaveSettingsAtStart, 1);
    EXPECT_EQ(Settings.OnePerLine, 1);
    EXPECT_EQ(Settings.IncFlags, 0x10);
    EXPECT_EQ(Settings.ListFlags, -1);
    EXPECT_EQ(Settings.SortOpts, 5);
    EXPECT_EQ(Settings.SortOrder, 1);
    EXPECT_EQ(Settings.FileFirst, 1);
    EXPECT_EQ(Settings.RegularExpression, 1);
    EXPECT_EQ(Settings.WholeWords, 1);
    EXPECT_STREQ(Settings.LastSearch, "needle");
    EXPECT_STREQ(Settings.LastPath, "C:\\WORK\\*.C");
    EXPECT_STREQ(Settings.Editor, "featherpad --Standalone");
    EXPECT_EQ(ExcludePatterns, (std::vector<std::string>{".git", "node_modules", "build\\out"}));
    EXPECT_EQ(FileEncoding, TextEncoding::Cp850);
    EXPECT_EQ(Settings.BackgroundColor, 0x123456u);
    EXPECT_EQ(Settings.BackgroundColorSet, 1);
    // The colour had been 0xABCDEF, but it was not marked as set, so nothing was stored and the
    // default returns.
    EXPECT_EQ(Settings.ForegroundColor, 0u);
    EXPECT_EQ(Settings.ForegroundColorSet, 0);

    window.savedPlacement = true;
    EXPECT_TRUE(loadSettings(&window, kAppName));
}

// Every key was written on every store, each write a rewrite of the file that waits for the disk:
// ending the program waited for fifteen of them.
TEST_F(ProfileSettingsTest, AStoreRewritesTheProfileOnlyForKeysThatChanged)
{
    Settings.BackgroundColorSet = 1;
    window.texts[231] = "needle";
    storeSettings(&window, kAppName, true);
    const std::string first = stored();
    struct stat before {};
    ASSERT_EQ(stat(profileFile().c_str(), &before), 0);
    storeSettings(&window, kAppName, true);
    struct stat after {};
    ASSERT_EQ(stat(profileFile().c_str(), &after), 0);
    // Writing replaces the file by a new one with another inode number, so an equal number shows
    // that the second store wrote nothing. Comparing the contents alone could not show this.
    EXPECT_EQ(after.st_ino, before.st_ino) << "nothing changed: the file is not replaced";
    EXPECT_EQ(stored(), first);

    window.texts[231] = "other";
    // A colour is compared as well as the texts: 0x010203 has to reach the file as 03020100.
    Settings.BackgroundColor = 0x010203;
    storeSettings(&window, kAppName, true);
    EXPECT_NE(stored().find("LastSearch=other\n"), std::string::npos);
    EXPECT_NE(stored().find("BackgroundColor:hex=03020100\n"), std::string::npos);
}

TEST_F(ProfileSettingsTest, StoredValuesAreReadIntoTheirFields)
{
    struct Case {
        const char* what;
        std::string body;
        std::function<void()> check;
    };
    // Longer than LastSearch and Editor can hold. Its first 79 characters just fit into
    // LastSearch.
    const std::string hundred(100, 'x');
    const Case cases[] = {
        {"IncFlags keeps the low 16 bits", "IncFlags=65591\n", [] { EXPECT_EQ(Settings.IncFlags, 55); }},
        {"a 16-bit field wraps", "ListFlags=65535\n", [] { EXPECT_EQ(Settings.ListFlags, -1); }},
        {"a 32-bit field does not", "Recurse=65536\n", [] { EXPECT_EQ(Settings.Recurse, 65536); }},
        {"a number that is none gives the default", "SortOpts=abc\n", [] { EXPECT_EQ(Settings.SortOpts, 0); }},
        {"a 3-byte colour is ignored", "BackgroundColor:hex=000000\n", [] {
             // Three bytes are one short of a colour, so the default white stays and the colour is
             // not marked as set.
             EXPECT_EQ(Settings.BackgroundColor, 0xFFFFFFu);
             EXPECT_EQ(Settings.BackgroundColorSet, 0);
         }},
        {"a colour stored as a short text is ignored", "ForegroundColor=25\n", [] {
             EXPECT_EQ(Settings.ForegroundColor, 0u);
             EXPECT_EQ(Settings.ForegroundColorSet, 0);
         }},
        {"a 4-byte colour, least significant byte first", "ForegroundColor:hex=FF000000\n", [] {
             EXPECT_EQ(Settings.ForegroundColor, 0xFFu);
             EXPECT_EQ(Settings.ForegroundColorSet, 1);
         }},
        // A text too long for its field is not taken (cut, it would search or start something
        // else); one that fits is taken whole.
        {"a LastSearch of 100 is not taken", "LastSearch=" + hundred + "\n", [&] {
             EXPECT_STREQ(Settings.LastSearch, "");
         }},
        {"a LastSearch of 79 is taken", "LastSearch=" + hundred.substr(0, 79) + "\n", [&] {
             EXPECT_EQ(std::string(Settings.LastSearch), hundred.substr(0, 79));
         }},
        {"a LastPath as long as a host path is taken whole", "LastPath=C:\\" + std::string(4092, 'p') + "\n", [] {
             // "C:\" and 4092 characters make 4095, the longest path taken. The next case has one
             // more and leaves the field empty.
             EXPECT_EQ(std::strlen(Settings.LastPath), 4095u);
         }},
        {"a longer LastPath is not taken", "LastPath=C:\\" + std::string(4093, 'p') + "\n", [] {
             EXPECT_STREQ(Settings.LastPath, "");
         }},
        {"an Editor of 100 is not taken", "Editor=" + hundred + "\n", [] { EXPECT_STREQ(Settings.Editor, "E.EXE"); }},
        {"SaveSettings turned from 1 to 0: the exit writes it and the placement alone", "Sound=1\n", [this] {
             // The profile has no SaveSettings key, so the load gave 1. Turning it to 0 makes the
             // third argument below false, and that store must write the new 0 without the changed
             // Sound.
             Settings.SaveSettings = 0;
             Settings.Sound = 0;
             // All cases share one window, so the calls of earlier loads have to go before this
             // store is checked.
             window.calls.clear();
             storeSettings(&window, kAppName, Settings.SaveSettings != 0);
             EXPECT_EQ(stored(), "Sound=1\nSaveSettings=0\n");
             EXPECT_EQ(window.calls, (std::vector<std::string>{"store Vandrel WindowPosition"}));
         }},
        {"an earlier version's profile searches by literal, not by whole words", "Recurse=1\nIgnoreCase=0\n", [] {
             EXPECT_EQ(Settings.RegularExpression, 0);
             EXPECT_EQ(Settings.WholeWords, 0);
         }},
        {"absent keys give the defaults", "", [] {
             EXPECT_EQ(Settings.ListFlags, 11);
             EXPECT_EQ(Settings.IncFlags, 55);
             EXPECT_STREQ(Settings.Editor, "E.EXE");
             EXPECT_EQ(SaveSettingsAtStart, 1);
         }},
    };
    // The globals are reset before each profile is written and loaded, so a field that a profile
    // does not mention shows its default and not the previous case's value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetSharedRecords();
        writeProfile(c.body);
        loadSettings(&window, kAppName);
        c.check();
    }
}

TEST_F(ProfileSettingsTest, SaveSettingsDecidesWhatTheExitWrites)
{
    // Off at start and at exit: neither profile is touched.
    writeProfile("SaveSettings=0\nSound=1\n");
    loadSettings(&window, kAppName);
    Settings.Sound = 0;
    storeSettings(&window, kAppName, Settings.SaveSettings != 0);
    EXPECT_EQ(stored(), "SaveSettings=0\nSound=1\n");
    // FakeWindow would create this file when asked to store the placement, so its absence shows
    // that the placement was not stored either.
    EXPECT_FALSE(std::filesystem::exists(os2::userProfilePath()));

    // Turned off, saved, turned on again: the exit writes it back on.
    writeProfile("");
    loadSettings(&window, kAppName);
    // The empty profile gave SaveSettings its default of 1. The store with true writes all keys,
    // the 0 among them.
    Settings.SaveSettings = 0;
    storeSettings(&window, kAppName, true);
    EXPECT_NE(stored().find("SaveSettings=0\n"), std::string::npos);
    Settings.SaveSettings = 1;
    // SaveSettings is 1 again, so the third argument is true. The 0 in the file has to be
    // overwritten, or the next start would find saving switched off.
    storeSettings(&window, kAppName, Settings.SaveSettings != 0);
    EXPECT_NE(stored().find("SaveSettings=1\n"), std::string::npos);
    resetSharedRecords();
    loadSettings(&window, kAppName);
    EXPECT_EQ(Settings.SaveSettings, 1);
}

TEST_F(ProfileSettingsTest, DefaultSettingsResetWhatTheCommandCovers)
{
    loadSettings(&window, kAppName);
    window.calls.clear();
    // Put there so that the last check can tell a removed key from one that was never written.
    PrfWriteProfileString(HINI_USERPROFILE, kAppName, kWindowPositionKey, "placement");
    // From here each setting gets a value other than its default, including some that the command
    // must leave alone, so that both kinds can be told apart afterwards.
    Settings.Sound = 0;
    Settings.OnePerLine = 1;
    Settings.IncFlags = 1;
    Settings.ListFlags = 0;
    Settings.SortOpts = 3;
    Settings.SortOrder = 1;
    Settings.FileFirst = 1;
    Settings.IgnoreCase = 0;
    Settings.Recurse = 0;
    Settings.SaveSettings = 0;
    std::strcpy(Settings.Editor, "VI");
    std::strcpy(Settings.LastSearch, "kept");
    Settings.PathStyle = 1;
    Settings.ForegroundColor = 0xFF;
    Settings.ForegroundColorSet = 1;
    EntireDrive = 1;
    FirstOnly = 1;
    // LastSearch is stored from the window's text, so this is what puts "kept" into the profile.
    window.texts[231] = "kept";

    resetSettings(&window, kAppName);
    EXPECT_STREQ(Settings.Editor, "E.EXE");
    EXPECT_EQ(Settings.Sound, 1);
    EXPECT_EQ(Settings.OnePerLine, 0);
    EXPECT_EQ(Settings.IncFlags, 55);
    EXPECT_EQ(Settings.ListFlags, 11);
    EXPECT_EQ(Settings.SortOpts, 0);
    EXPECT_EQ(Settings.FileFirst, 0);
    EXPECT_EQ(Settings.PathStyle, -1) << "no choice made: DOS paths";
    EXPECT_EQ(Settings.IgnoreCase, 1);
    EXPECT_EQ(Settings.Recurse, 1);
    EXPECT_EQ(EntireDrive, 0);
    EXPECT_EQ(FirstOnly, 0);
    EXPECT_EQ(Settings.SortOrder, 1) << "not the command's";
    EXPECT_EQ(Settings.SaveSettings, 0) << "not the command's";
    EXPECT_EQ(Settings.ForegroundColorSet, 0) << "the list's colours are the desktop's again";
    // The whole map is compared, so setting a box that is not listed here would fail the test as
    // well.
    EXPECT_EQ(window.checks,
              (std::map<int, bool>{{235, false}, {236, true}, {237, true}, {238, false}, {247, false}, {248, false}}));
    // The store comes first and writes a placement through FakeWindow. The key is gone at the end,
    // so resetSettings has to remove it after storing.
    EXPECT_EQ(window.calls, (std::vector<std::string>{"store Vandrel WindowPosition", "removePresParams"}));

    // The new values are already in the file, so the caller needs no store of its own.
    // SaveSettings is 0 and did not prevent this, and neither colour has a line because neither is
    // set any more.
    EXPECT_EQ(stored(),
              "SaveSettings=0\nRecurse=1\nIgnoreCase=1\nSound=1\nOnePerLine=0\nIncFlags=55\nListFlags=11\n"
              "SortOpts=0\nSortOrder=1\nFileFirst=0\nRegularExpression=0\nWholeWords=0\nUseIndexes=1\nPathStyle=-1\nLastSearch=kept\n"
              "LastPath=\nEditor=E.EXE\nExclude=\nEncoding=auto\n");
    std::uint32_t size = 0;
    EXPECT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, kAppName, kWindowPositionKey, &size))
        << "the next start centres the window";
}

TEST_F(ProfileSettingsTest, ProfilesThatCannotBeHad)
{
    // A missing profile is created with its directory, and every key takes its default.
    Settings.ListFlags = 3;
    // A null window is allowed, as for a program without a dialog: the placement is skipped and
    // the profile is still read.
    loadSettings(nullptr, kAppName);
    EXPECT_TRUE(std::filesystem::is_regular_file(profileFile()));
    EXPECT_EQ(Settings.ListFlags, 11);

    // Read-only: nothing is created and Settings keeps what it holds.
    std::strcpy(ProfilePath, (tree.dosPath("ro") + "\\VDL2.INI").c_str());
    // A value other than the default 11, so that a load which filled in defaults would be noticed.
    Settings.ListFlags = 3;
    loadSettings(nullptr, kAppName, true);
    EXPECT_FALSE(std::filesystem::exists(tree.path("ro")));
    EXPECT_EQ(Settings.ListFlags, 3);

    // A profile path that names a directory: nothing is read or written, the placement still is.
    tree.dir("isdir/VDL2.INI");
    std::strcpy(ProfilePath, (tree.dosPath("isdir") + "\\VDL2.INI").c_str());
    loadSettings(&window, kAppName);
    // The profile cannot be opened, and that must not count as an empty one: Settings keeps 3 and
    // does not fall back to 11.
    EXPECT_EQ(Settings.ListFlags, 3);
    storeSettings(&window, kAppName, true);
    // The placement goes to the user profile and so does not depend on the private one being
    // writable.
    EXPECT_EQ(window.calls.back(), "store Vandrel WindowPosition");
    EXPECT_TRUE(std::filesystem::is_directory(tree.path("isdir/VDL2.INI")));
}

TEST_F(ProfileSettingsTest, IniPathComesFromTheSystemProfile)
{
    // Removes the path from SetUp, so that the final comparison shows what readIniPath put there.
    ProfilePath[0] = '\0';
    EXPECT_FALSE(readIniPath(kAppName));
    PrfWriteProfileString(HINI_USERPROFILE, kAppName, kIniPathKey, "");
    EXPECT_FALSE(readIniPath(kAppName)) << "present but empty counts as absent";
    PrfWriteProfileString(HINI_USERPROFILE, kAppName, kIniPathKey, "C:\\OS2\\VDL2.INI");
    EXPECT_TRUE(readIniPath(kAppName));
    EXPECT_STREQ(ProfilePath, "C:\\OS2\\VDL2.INI");
}

}  // namespace
