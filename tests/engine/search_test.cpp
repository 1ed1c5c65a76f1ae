/*
 * Each test here runs a whole search through runSearch: it builds a temporary directory tree
 * mapped to drive letters, sets the check boxes, filespec, text and globals, then compares what
 * the run left behind. Results show up in two places, the global record store (MatchTable, App,
 * NameCount) and the RecordingSink that stands for the window. The run also writes back to its
 * inputs, LastPath, LastSearch and DriveList among them, so a test that searches more than once
 * sets again what it depends on. Expected record lists are in exact order, so a change in walking
 * order shows up as a failure.
 */
#include "enginefixture.h"
#include "searchrun.h"
#include "walker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

class Search : public EngineFixture {
protected:
    // Runs one search as the worker does: Running set, the spec in LastPath, the text in field 231.
    void search(const std::string& text, const std::string& spec)
    {
        // Everything the run reads has to be in place before runSearch is called. Running is set
        // anew for each search because a test may have cleared it to stop the one before.
        sink.text = text;
        std::strcpy(Settings.LastPath, spec.c_str());
        RequestRun.Running = true;
        runSearch(sink);
    }
    void check(int id, bool on) { sink.checks[id] = on; }

    static Strings progressTexts(const RecordingSink& s)
    {
        Strings out;
        for (const auto& p : s.progress)
            out.push_back(p.text);
        return out;
    }
};

TEST_F(Search, WalkListsEntriesBeforeSubdirectoriesDepthFirst)
{
    // The files are created out of order, b.txt before a.TXT, so the expected list shows the order
    // of the walk and not that of creation. The two .c files must fail the pattern.
    for (const char* f : {"WORK/b.txt", "WORK/a.TXT", "WORK/c.c", "WORK/SUB/x.txt", "WORK/SUB/DEEP/y.txt",
                          "WORK/SUB2/z.txt", "WORK/SUB2/skip.c"})
        file(f);
    // An empty text makes this a search for files only, which gives file records without a
    // directory record in front. The spec is typed in lower case, yet the records carry the names
    // as they stand on disk.
    search("", "d:\\work\\*.txt");
    EXPECT_EQ(records(), (Strings{"file:D:\\WORK\\a.TXT", "file:D:\\WORK\\b.txt", "file:D:\\WORK\\SUB\\x.txt",
                                  "file:D:\\WORK\\SUB\\DEEP\\y.txt", "file:D:\\WORK\\SUB2\\z.txt"}));
    EXPECT_STREQ(Settings.LastPath, "d:\\work\\*.TXT");   // the typed pattern stays upper-cased
    EXPECT_EQ(progressTexts(sink), (Strings{"D:\\WORK\\", "D:\\WORK\\SUB\\", "D:\\WORK\\SUB\\DEEP\\",
                                            "D:\\WORK\\SUB2\\"}));
    EXPECT_EQ(sink.status, "5 files found. ");
    EXPECT_EQ(App.FileCount, 5u);
    EXPECT_EQ(NameCount, 5);
    EXPECT_STREQ(MatchTable[0].path, "D:\\WORK\\a.TXT");
    EXPECT_EQ(MatchTable[0].name, "a");
    EXPECT_EQ(MatchTable[0].ext, ".TXT");
    EXPECT_STREQ(DriveList, "D");

    // Without subdirectories only the directory itself.
    check(RecordingSink::kSubdirsCheck, false);
    search("", "d:\\work\\*.txt");
    EXPECT_EQ(App.RecordCount, 2);
}

TEST_F(Search, DirectoriesDifferingInCaseAreEachSearchedOnce)
{
    // The two directories need a host file system that tells case apart; otherwise both files
    // would land in one directory.
    file("T/Sub/one.txt", "hit\nend\n");
    file("T/sub/two.txt", "a hit\nend\n");
    search("hit", "D:\\T");
    EXPECT_EQ(records(), (Strings{"dir:D:\\T\\Sub\\", "match:0:1:hit", "dir:D:\\T\\sub\\", "match:2:1:a hit"}));
    EXPECT_EQ(progressTexts(sink), (Strings{"D:\\T\\Sub\\one.txt", "D:\\T\\sub\\two.txt"}));
    EXPECT_EQ(sink.status, "2 files searched. 2 matches found in 2 files.");
    // Records 0 and 2 are the directory lines, so the matches stand at 1 and 3.
    EXPECT_STREQ(MatchTable[1].path, "D:\\T\\Sub\\one.txt");
    EXPECT_STREQ(MatchTable[3].path, "D:\\T\\sub\\two.txt");
}

TEST_F(Search, HiddenDirectoriesAreWalkedOnlyWithHiddenIncluded)
{
    file("H/.config/app.txt", "hit");
    file("H/.profile", "hit");
    file("H/plain.txt", "hit\nend\n");
    // The .config directory is listed among its parent's entries first, and its own file comes
    // only after all of those.
    search("", "D:\\H");
    Strings names;
    for (int i = 0; i < App.RecordCount; ++i)
        names.push_back(MatchTable[i].path);
    EXPECT_EQ(names, (Strings{"D:\\H\\.config", "D:\\H\\.profile", "D:\\H\\plain.txt", "D:\\H\\.config\\app.txt"}));

    // This is 0x37 without the bit 0x02. The .config directory is then neither listed nor walked
    // and .profile is not opened, so one file is counted.
    Settings.IncFlags = 0x35;   // hidden off
    search("hit", "D:\\H");
    EXPECT_EQ(records(), (Strings{"dir:D:\\H\\", "match:0:1:hit"}));
    EXPECT_EQ(App.FileCount, 1u);
}

TEST_F(Search, CriteriaPassAtTheirBounds)
{
    struct Dated {
        const char* name;
        int y, m, d;
        std::uint64_t size;
    };
    // Dates lie on and one day outside the limits of 1995, sizes one byte either side of 100.
    // Results come back sorted by name, which puts d791231 first although its year, 2079, is the
    // latest.
    const Dated files[] = {{"d941231", 1994, 12, 31, 99}, {"d950101", 1995, 1, 1, 100},
                           {"d951231", 1995, 12, 31, 101}, {"d960101", 1996, 1, 1, 100},
                           {"d800101", 1980, 1, 1, 100}, {"d791231", 2079, 12, 31, 100}};
    for (const Dated& f : files) {
        file(std::string("C/") + f.name);
        tree.setSize(std::string("d/C/") + f.name, f.size);
        // The date is set last, since changing a file's size would renew its modification time.
        tree.setDate(std::string("d/C/") + f.name, f.y, f.m, f.d);
    }
    struct Row {
        std::uint16_t flags, after, before;
        std::uint32_t min, max;
        Strings passing;
    };
    // Flag 1 applies the after date, 2 the before date, 4 the minimum and 8 the maximum size, and
    // all bounds are inclusive: with flags 12 and both sizes 100, exactly the files of 100 bytes
    // pass. In the third row 2044-01-01 packs to 0x8021 and 2079-12-31 to 0xC79F; a signed
    // comparison would take both as negative.
    const Row rows[] = {
        {3, dos::packDate(1995, 1, 1), dos::packDate(1995, 12, 31), 0, 0, {"d950101", "d951231"}},
        {2, 0, dos::packDate(2079, 12, 31), 0, 0, {"d791231", "d800101", "d941231", "d950101", "d951231", "d960101"}},
        {1, dos::packDate(2044, 1, 1), 0, 0, 0, {"d791231"}},   // packed dates above 0x7FFF compare unsigned
        {4, 0, 0, 100, 0, {"d791231", "d800101", "d950101", "d951231", "d960101"}},
        {8, 0, 0, 0, 100, {"d791231", "d800101", "d941231", "d950101", "d960101"}},
        {12, 0, 0, 100, 100, {"d791231", "d800101", "d950101", "d960101"}},
        // A value without its check box applies nothing.
        {0, dos::packDate(2000, 1, 1), 0, 5000, 0, {"d791231", "d800101", "d941231", "d950101", "d951231", "d960101"}},
    };
    for (const Row& r : rows) {
        // Every row sets all five criteria, so nothing carries over from the row before.
        App.CriteriaFlags = r.flags;
        App.DateAfter = r.after;
        App.DateBefore = r.before;
        App.MinSize = r.min;
        App.MaxSize = r.max;
        search("", "D:\\C\\*.*");
        Strings names;
        for (int i = 0; i < App.RecordCount; ++i)
            names.push_back(MatchTable[i].name);
        EXPECT_EQ(names, r.passing) << "CriteriaFlags " << r.flags;
    }
}

TEST_F(Search, FilesOnlyWithDirectoriesAloneListsDirectories)
{
    file("F/a.txt");
    file("F/one/b.txt");
    file("F/one/two/c.txt");
    // With directories as the only kind, a.txt and the other files drop out, but the walk still
    // goes through one to reach two. The start directory itself is no record.
    Settings.IncFlags = 0x10;
    search("", "D:\\F");
    Strings paths;
    for (int i = 0; i < App.RecordCount; ++i)
        paths.push_back(MatchTable[i].path);
    EXPECT_EQ(paths, (Strings{"D:\\F\\one", "D:\\F\\one\\two"}));

    // With every kind, subdirectories are records of their parent and are walked too.
    Settings.IncFlags = 0x37;
    search("", "D:\\F");
    paths.clear();
    for (int i = 0; i < App.RecordCount; ++i)
        paths.push_back(MatchTable[i].path);
    EXPECT_EQ(paths, (Strings{"D:\\F\\a.txt", "D:\\F\\one", "D:\\F\\one\\b.txt", "D:\\F\\one\\two",
                              "D:\\F\\one\\two\\c.txt"}));
    EXPECT_EQ(MatchTable[1].attr & 0x10, 0x10u);
    // In a files-only search the record's text is the parent directory without its closing
    // backslash.
    EXPECT_EQ(MatchTable[1].text, "D:\\F");
}

// Typed with the case of one of two directories that differ by case alone, a filespec searches
// that one; typed with neither's case, the first of them; its wildcard pattern is upper-cased.
TEST_F(Search, TypedDirectoryWithACaseSiblingSearchesTheOneTyped)
{
    file("T/Sub/one.txt", "hit");
    file("T/sub/two.txt", "hit");
    file("T/sub/x/three.txt", "hit");
    // With subdirectories off, a search of sub does not reach x, so each row yields exactly one
    // directory record and one match.
    check(RecordingSink::kSubdirsCheck, false);
    struct Row {
        const char* typed;
        const char* dir;
        const char* afterwards;   // LastPath after the search
    };
    // SUB fits neither sibling and falls to Sub, the first. The fourth row shows what happens to
    // LastPath: slashes become backslashes and the pattern is upper-cased, while the directory
    // part keeps its typed case.
    const Row rows[] = {
        {"D:\\T\\sub", "D:\\T\\sub\\", "D:\\T\\sub"},
        {"D:\\T\\Sub", "D:\\T\\Sub\\", "D:\\T\\Sub"},
        {"d:\\t\\SUB", "D:\\T\\Sub\\", "d:\\t\\SUB"},
        {"d:/t/sub/*.txt", "D:\\T\\sub\\", "d:\\t\\sub\\*.TXT"},
        {"D:\\T\\sub\\x", "D:\\T\\sub\\x\\", "D:\\T\\sub\\x"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        setStart("D:\\");
        search("hit", row.typed);
        ASSERT_EQ(App.RecordCount, 2);
        EXPECT_EQ(records()[0], std::string("dir:") + row.dir);
        EXPECT_STREQ(Settings.LastPath, row.afterwards);
    }
}

// The drive that ended the loop is named before the statistics; the drives after it are not
// searched, and nothing beeps for it.
TEST_F(Search, DriveLoopEndsAtADriveThatIsNotReadyAndNamesIt)
{
    file("hit.txt", "hit\nend\n");
    tree.file("f/hit.txt", "hit");
    // E is mapped to a directory that is never created, which gives code 21, not ready; G is not
    // mapped at all and gives 15. F holds a hit that would appear in the records if the loop went
    // on past the failing drive.
    tree.mapDrives({{'D', "d"}, {'E', "missing"}, {'F', "f"}});
    struct Row {
        const char* drives;
        const char* status;
    };
    const Row rows[] = {
        {"DEF", "E: Drive not ready. 1 files searched. 1 matches found in 1 files."},
        {"DGF", "G: Drive open error: 15. 1 files searched. 1 matches found in 1 files."},   // not mapped
        {"ED", "E: Drive not ready. 0 files searched. No matches found."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.drives);
        os2::test::clearBeeps();
        // The sink's counters add up across searches, so they start from zero for each row.
        sink.waitPointerShown = sink.waitPointerCleared = 0;
        std::strcpy(DriveList, row.drives);
        search("hit", "*.TXT");
        const bool first = row.drives[0] == 'D';
        EXPECT_EQ(records(), first ? (Strings{"dir:D:\\", "match:0:1:hit"}) : Strings{});
        EXPECT_EQ(sink.status, row.status);
        EXPECT_EQ(os2::test::beeps(), (std::vector<os2::Beep>{{500, 50}}));   // no failure beep
        // The wait pointer is shown once per drive tried: for D and the failing drive in the first
        // two rows, for E alone in the last.
        EXPECT_EQ(sink.waitPointerShown, first ? 2 : 1);
        EXPECT_EQ(sink.waitPointerCleared, sink.waitPointerShown);
        EXPECT_STREQ(DriveList, row.drives);
        EXPECT_EQ(SearchEndCode, row.drives[first ? 1 : 0] == 'G' ? 15 : 21);
    }
}

TEST_F(Search, DriveInSpecSearchesThatDriveAlone)
{
    file("src/a.c", "hit");
    tree.file("f/src/b.c", "hit\nend\n");
    tree.file("e/src/c.c", "hit");
    tree.mapDrives({{'D', "d"}, {'E', "e"}, {'F', "f"}});
    setStart("D:\\");
    // The list names D and E, and E holds a file that fits the pattern, but the drive in the spec
    // overrides the list.
    std::strcpy(DriveList, "DE");
    search("hit", "f:/src/*.c");
    EXPECT_EQ(records(), (Strings{"dir:F:\\src\\", "match:0:1:hit"}));
    EXPECT_STREQ(DriveList, "D");   // the drive of StartDir afterwards
    EXPECT_STREQ(Settings.LastPath, "f:\\src\\*.C");
}

TEST_F(Search, EntireDriveSearchesEachDriveFromItsRoot)
{
    file("top.txt", "hit");
    file("WORK/deep/in.txt", "hit");
    file("WORK/deep/in.c", "hit");
    tree.file("f/x/y.txt", "hit");
    tree.mapDrives({{'D', "d"}, {'F', "f"}});
    setStart("D:\\WORK");
    std::strcpy(DriveList, "DF");
    // Entire drive outranks both this box and the start directory: WORK\deep is walked although
    // subdirectories are off, and top.txt is found although the start lies below it.
    check(RecordingSink::kSubdirsCheck, false);
    check(RecordingSink::kEntireDriveCheck, true);
    search("hit", "*.TXT");
    Strings paths;
    for (int i = 0; i < App.RecordCount; ++i)
        if (MatchTable[i].value >= 0)
            paths.push_back(MatchTable[i].path);
    EXPECT_EQ(paths, (Strings{"D:\\top.txt", "D:\\WORK\\deep\\in.txt", "F:\\x\\y.txt"}));
    EXPECT_EQ(EntireDrive, 1);
    // The start directory is current again.
    int drive = 0;
    std::uint32_t map = 0;
    dos::queryCurrentDisk(&drive, &map);
    // Drives are numbered from A as 1, so 4 is D.
    EXPECT_EQ(drive, 4);
    EXPECT_EQ(dos::currentDirText(0), "D:\\WORK");
}

TEST_F(Search, IgnoreCaseComparesUpperCasedButKeepsTheTypedText)
{
    // Neither spelling in the file equals the typed MixedCase, so the search finds two matches
    // when case is ignored and none when it counts.
    file("a.txt", "one mixedcase two MIXEDCASE\n");
    check(RecordingSink::kIgnoreCaseCheck, true);
    search("MixedCase", "D:\\*.TXT");
    EXPECT_EQ(App.MatchCount, 2u);
    EXPECT_STREQ(Settings.LastSearch, "MixedCase");
    EXPECT_EQ(Settings.IgnoreCase, 1);
    EXPECT_EQ(sink.history[RecordingSink::kTextCombo], (Strings{"MixedCase"}));
    EXPECT_EQ(sink.history[RecordingSink::kFilesCombo], (Strings{"D:\\*.TXT"}));

    // History compares without case; a new text is appended at the end.
    search("MIXEDCASE", "d:\\*.txt");
    search("other", "D:\\*.TXT");
    EXPECT_EQ(sink.history[RecordingSink::kTextCombo], (Strings{"MixedCase", "other"}));
    EXPECT_EQ(sink.history[RecordingSink::kFilesCombo], (Strings{"D:\\*.TXT"}));

    check(RecordingSink::kIgnoreCaseCheck, false);
    search("MixedCase", "D:\\*.TXT");
    EXPECT_EQ(App.MatchCount, 0u);
    EXPECT_EQ(sink.status, "1 files searched. No matches found.");
}

TEST_F(Search, FilesOnlyOpensNoFileAndLeavesTheTextEmpty)
{
    file("a.txt", "x");
    file("b.txt", "x");
    // The run puts this text into the history before it empties the field.
    std::strcpy(Settings.LastSearch, "previous");
    search("", "D:\\*.TXT");
    EXPECT_EQ(FilesOnly, 1);
    EXPECT_EQ(sink.status, "2 files found. ");
    EXPECT_STREQ(Settings.LastSearch, "");
    EXPECT_EQ(progressTexts(sink), (Strings{"D:\\"}));   // per directory, never per file
    // The previous text still goes into the history.
    EXPECT_EQ(sink.history[RecordingSink::kTextCombo], (Strings{"previous"}));
}

TEST_F(Search, RunTalksToTheWindowInOrder)
{
    file("a.txt", "x");
    search("x", "D:\\*.TXT");
    // The check boxes are read before anything is cleared, and the status text comes last, after
    // the search state is back to 0. Inserted lines and progress reports are not in this list,
    // though the run finds a match.
    EXPECT_EQ(sink.calls, (Strings{"isChecked", "isChecked", "isChecked", "isChecked", "isChecked", "isChecked",
                                   "clearStatusLine",
                                   "clearResultList", "searchText", "postSearchState", "setTitle",
                                   "postSearchState", "restoreIfMinimised", "setStatusText"}));
    EXPECT_EQ(sink.searchStates, (std::vector<int>{1, 0}));
    EXPECT_EQ(sink.title, "Searching...");
    EXPECT_EQ(sink.restoreCalls, 1);
}

TEST_F(Search, StopMidwayReportsWhatWasFound)
{
    // Numbers from 100 keep all names the same length, so sorted order equals creation order.
    for (int i = 0; i < 20; ++i)
        file("S/f" + std::to_string(100 + i) + ".txt", "hit\nhit\n");
    setStart("D:\\S");
    // Index 0 is the directory line and each file adds two matches, so index 6 is the second match
    // of the third file. That record is still kept, which makes 7 records, and no fourth file is
    // opened.
    sink.onInsert = [](int index) {
        if (index == 6)
            RequestRun.Running = false;
    };
    search("hit", "*.TXT");
    EXPECT_EQ(App.RecordCount, 7);
    EXPECT_EQ(App.FileCount, 3u);
    EXPECT_EQ(sink.status, "Search stopped. 3 files searched. 6 matches found in 3 files.");
    EXPECT_EQ(os2::test::beeps(), (std::vector<os2::Beep>{{500, 50}}));
    EXPECT_EQ(sink.searchStates, (std::vector<int>{1, 0}));
    EXPECT_EQ(dos::currentDirText(0), "D:\\S");
}

TEST_F(Search, FullListEndsTheSearchWithItsMessage)
{
    std::string many;
    for (int i = 0; i < 1500; ++i)
        many += "x\n";
    file("a.txt", many);
    file("b.txt", "x\n");
    sink.refuseFrom = 999;   // the 1,000th line
    search("x", "D:\\*.TXT");
    // One directory line and 999 matches make 1,000, so the line at index 999 is counted as well.
    // The second file is not reached.
    EXPECT_EQ(App.RecordCount, 1000);
    EXPECT_EQ(App.ListCount, 1000);
    EXPECT_EQ(App.FileCount, 1u);
    EXPECT_EQ(sink.status,
              "Search terminated: out of output space. 1 files searched. 999 matches found in 1 files.");
    EXPECT_EQ(os2::test::beeps(), (std::vector<os2::Beep>{{500, 50}, {200, 100}}));

    // Without sound the message still stands in front of the statistics; nothing beeps.
    Settings.Sound = 0;
    os2::test::clearBeeps();
    search("x", "D:\\*.TXT");
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(sink.status.rfind("Search terminated: out of output space. ", 0), 0u);
    EXPECT_TRUE(os2::test::beeps().empty());
}

TEST_F(Search, StoreBoundEndsTheSearchAsAFullList)
{
    Settings.OnePerLine = 1;   // one list line takes every match of the line
    // All matches share one line, so the list holds only two lines and cannot fill; the record
    // store does. The file needs more matches than kMaxRecords - 1, so a higher bound may need a
    // longer file.
    file("a.txt", std::string(40000, 'x'));
    search("x", "D:\\*.TXT");
    EXPECT_EQ(App.RecordCount, kMaxRecords);
    EXPECT_EQ(App.MatchCount, static_cast<std::uint32_t>(kMaxRecords - 1));   // the directory record aside
    EXPECT_EQ(App.ListCount, 2);
    EXPECT_EQ(sink.status.rfind("Search terminated: out of output space. ", 0), 0u);
}

TEST_F(Search, SearchTimeSurvivesACounterWrap)
{
    file("a.txt", "x");
    // The first reading is 0xFFFFFFF0 and the next wraps to 0x10; their unsigned 32-bit difference
    // is 0x20. The test expects one step of the counter between the start and end readings, so a
    // further reading in between would change the result.
    std::uint32_t next = 0xFFFFFFF0u;
    os2::test::setMsCountSource([&] {
        const std::uint32_t now = next;
        next += 0x20;
        return now;
    });
    search("x", "D:\\*.TXT");
    EXPECT_EQ(App.SearchTime, 0x20u);
}

TEST_F(Search, SpecialAndUnreadableFilesArePassedOver)
{
    file("P/a.txt", "hit");
    // Opening a pipe that has no writer would block, so the search would hang here if it tried to
    // read it. Its name fits the pattern on purpose.
    ASSERT_EQ(mkfifo(tree.path("d/P/pipe.txt").c_str(), 0600), 0);
    file("P/locked.txt", "hit");
    chmod(tree.path("d/P/locked.txt").c_str(), 0);
    search("hit", "D:\\P\\*.TXT");
    const bool root = geteuid() == 0;   // root reads the locked file all the same
    EXPECT_EQ(App.FileCount, root ? 2u : 1u);
    EXPECT_EQ(App.MatchCount, root ? 2u : 1u);
}

// A filespec longer than the old 127-character field is searched whole, not cut to name a
// directory above the one typed.
TEST_F(Search, LongFilespecIsSearchedWhole)
{
    const std::string name(40, 'n');
    std::string rel = "T";
    for (int i = 0; i < 4; ++i)
        rel += "/" + name;
    file(rel + "/deep.txt", "hit");
    // The spec is 174 characters long. Cut at 127 it would end exactly with the third long name,
    // the directory that holds above.txt: 4 for D:\T plus 3 times 41.
    file(rel.substr(0, rel.rfind('/')) + "/above.txt", "hit");
    std::string spec = "D:\\" + rel + "\\*.TXT";
    std::replace(spec.begin(), spec.end(), '/', '\\');
    ASSERT_GT(spec.size(), 127u);
    check(RecordingSink::kSubdirsCheck, false);
    search("", spec);
    ASSERT_EQ(App.RecordCount, 1);
    EXPECT_EQ(MatchTable[0].name, "deep");
    EXPECT_EQ(std::string(Settings.LastPath), spec);
}

TEST_F(Search, LongPathsAreWalkedAndKeptWhole)
{
    // Eight levels of 41 characters each bring the directory to 333 characters, closing backslash
    // included.
    std::string rel = "L";
    for (int i = 0; i < 8; ++i)
        rel += "/level" + std::to_string(i) + "_with_a_rather_long_directory_name";
    file(rel + "/deep.txt", "hit\nend\n");
    search("hit", "D:\\L\\*.TXT");
    std::string dosDir = "D:\\" + rel + "\\";
    std::replace(dosDir.begin(), dosDir.end(), '/', '\\');
    ASSERT_GT(dosDir.size(), 300u);
    EXPECT_EQ(records(), (Strings{"dir:" + dosDir, "match:0:1:hit"}));
    EXPECT_EQ(std::string(MatchTable[1].path), dosDir + "deep.txt");

    search("", "D:\\L\\*.TXT");
    ASSERT_EQ(App.RecordCount, 1);
    EXPECT_EQ(MatchTable[0].text, dosDir.substr(0, dosDir.size() - 1));
}

// Filespecs that name nothing searchable end quietly with empty statistics.
TEST_F(Search, OddFilespecsFindNothingAndEndNormally)
{
    file("a.txt", "hit\n");
    // These are an unmapped drive, missing directories and names, a climb above the root, a file
    // used as a directory, a pattern nothing fits and a wildcard in the directory part.
    for (const char* spec : {"Q:\\*.*", "D:\\missing\\*.TXT", "D:\\missing", "D:\\..\\..\\*.ZZZ",
                             "D:\\a.txt\\*.*", "*.ZZZ", "D:\\*.TXT\\*.TXT"}) {
        SCOPED_TRACE(spec);
        // A spec with a drive changes DriveList, so the start directory and the list are set again
        // for every spec.
        setStart("D:\\");
        std::strcpy(DriveList, "D");
        search("hit", spec);
        EXPECT_EQ(App.RecordCount, 0);
        // The last state posted must be 0 even when nothing could be searched, or the window would
        // still be told that a search is running.
        EXPECT_EQ(sink.searchStates.back(), 0);
        EXPECT_EQ(dos::currentDirText(0), "D:\\");
    }
    // A file named exactly is found; an empty filespec searches the current directory.
    search("hit", "D:\\A.TXT");
    // The name is typed in upper case and the file is a.txt, so an exact name is found without
    // regard to case.
    EXPECT_EQ(App.MatchCount, 1u);
    search("hit", "");
    EXPECT_EQ(App.MatchCount, 1u);
}

TEST(DriveReady, AnswersPerDrive)
{
    testsupport::TempTree tree;
    tree.dir("d");
    tree.mapDrives({{'D', "d"}, {'E', "missing"}});
    RecordingSink sink;
    EXPECT_EQ(driveReady(sink, 4), 0);
    EXPECT_EQ(driveReady(sink, 5), 21);
    EXPECT_NE(driveReady(sink, 17), 0);   // not mapped
    EXPECT_NE(driveReady(sink, -16), 0);
    // Each of the four calls shows and clears the pointer once, those for drives that do not exist
    // included.
    EXPECT_EQ(sink.waitPointerShown, 4);
    EXPECT_EQ(sink.waitPointerCleared, 4);
}

}  // namespace
