/*
 * Checks how sortAndRefill rebuilds the result list from the stored records, and how the
 * comparators order them. A test fills the store, calls sortAndRefill, then reads the new order
 * through IndexTable and the items, states and messages that the sink recorded. Files-only results
 * are sorted by SortOpts and SortOrder, while content-search results keep their order and are only
 * refilled. The closing message depends on the counters and on how the last search ended, both
 * kept in shared globals.
 */
#include "comparators.h"
#include "formatline.h"
#include "sortandrefill.h"
#include "storefixture.h"

#include <algorithm>
#include <cstring>

namespace {

class SortTest : public StoreFixture {
protected:
    // The store stands for what a search found.
    void SetUp() override
    {
        StoreFixture::SetUp();
        // The refill reports statistics only for a search that has run. Without this its last
        // message would be empty.
        SearchEnd.ran = true;
    }
    // The three files of the worked example, as a files-only search lists them.
    void addExample()
    {
        // The values make the keys disagree: by size the order is B (500), c (70), A (10), while
        // by date A and c tie ahead of the older B. The lower-case c shows that case is ignored.
        addFile("C:\\W", entry("A.TXT", 10, dos::packDate(1995, 3, 1)));
        addFile("C:\\W", entry("B.TXT", 500, dos::packDate(1994, 12, 31)));
        addFile("C:\\W", entry("c.txt", 70, dos::packDate(1995, 3, 1)));
    }
    // The names in list order.
    static std::string listed()
    {
        std::string out;
        for (int k = 0; k < App.ListCount; ++k) {
            // IndexTable leads from a list line to a record number, so the names are read in the
            // order shown and not in the order stored.
            const MatchRecord& r = MatchTable[static_cast<std::size_t>(IndexTable[static_cast<std::size_t>(k)])];
            out += (out.empty() ? "" : " ") + r.name + r.ext;
        }
        return out;
    }
};

TEST_F(SortTest, FilesOnlyKeys)
{
    struct Case {
        int sortOpts, sortOrder;
        std::vector<std::string> accepted;   // every order that is right (equal keys are free)
    };
    const Case cases[] = {
        {0, 0, {"A.TXT B.TXT c.txt"}},
        {1, 0, {"A.TXT B.TXT c.txt"}},
        {1, 1, {"c.txt B.TXT A.TXT"}},
        {2, 0, {"A.TXT B.TXT c.txt"}},
        {2, 1, {"c.txt B.TXT A.TXT"}},
        {3, 0, {"A.TXT B.TXT c.txt", "A.TXT c.txt B.TXT", "B.TXT A.TXT c.txt", "B.TXT c.txt A.TXT",
                "c.txt A.TXT B.TXT", "c.txt B.TXT A.TXT"}},
        {4, 0, {"A.TXT c.txt B.TXT", "c.txt A.TXT B.TXT"}},
        {4, 1, {"B.TXT A.TXT c.txt", "B.TXT c.txt A.TXT"}},
        {5, 0, {"B.TXT c.txt A.TXT"}},
        {5, 1, {"A.TXT c.txt B.TXT"}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(resetStore(), 0);
        sink.clearResultList();   // as the search does
        // Both settings must be in place before the files are added: with a sort option set,
        // addRecord counts list lines but inserts nothing into the sink.
        Settings.SortOpts = static_cast<std::int16_t>(c.sortOpts);
        Settings.SortOrder = static_cast<std::int16_t>(c.sortOrder);
        addExample();
        EXPECT_EQ(App.ListCount, 3);
        EXPECT_EQ(sink.items, c.sortOpts == 0 ? 3 : 0) << "a sorted search lists nothing itself";
        sink.statuses.clear();
        sortAndRefill(sink);
        EXPECT_EQ(sink.items, 3);
        EXPECT_EQ(App.ListCount, 3);
        const std::string got = listed();
        EXPECT_NE(std::find(c.accepted.begin(), c.accepted.end(), got), c.accepted.end())
            << "SortOpts " << c.sortOpts << " SortOrder " << c.sortOrder << ": " << got;
        EXPECT_EQ(ListSorted, c.sortOpts > 0 ? 1 : 0);
        // listPos and IndexTable must stay inverses: the record that line k points to has to name
        // k as its position.
        for (int k = 0; k < App.ListCount; ++k)
            EXPECT_EQ(MatchTable[static_cast<std::size_t>(IndexTable[static_cast<std::size_t>(k)])].listPos, k);
        ASSERT_EQ(sink.statuses.size(), 2u);
        EXPECT_EQ(sink.statuses[0], "Refilling listbox, please wait...");
        EXPECT_EQ(sink.statuses[1], "3 files found. ");
    }
}

// Names that agreed in their first twelve characters sorted as equal, and by extension only the
// first four characters counted.
TEST_F(SortTest, SortByNameAndExtensionUsesTheWholeName)
{
    FilesOnly = 1;
    Settings.SortOpts = 2;
    // Characters are compared, not numbers, so V10 comes before V2. V1 is a beginning of V10 and
    // precedes it with either extension.
    for (const char* name : {"CHANGELOG_V2.md", "CHANGELOG_V10.md", "CHANGELOG_V1.md", "CHANGELOG_V1.txt"})
        addFile("C:\\W", entry(name));
    sortAndRefill(sink);
    EXPECT_EQ(listed(), "CHANGELOG_V1.md CHANGELOG_V1.txt CHANGELOG_V10.md CHANGELOG_V2.md");

    ASSERT_EQ(resetStore(), 0);
    Settings.SortOpts = 3;
    // .profile comes first because it counts as a name without an extension; as an extension it
    // would follow .markdown. And .mark, a beginning of .markdown, precedes it.
    for (const char* name : {"b.markdown", "a.mark", "c.markdown", ".profile"})
        addFile("C:\\W", entry(name));
    sortAndRefill(sink);
    EXPECT_EQ(listed(), ".profile a.mark b.markdown c.markdown");
}

TEST_F(SortTest, ComparatorsFollowTheirRules)
{
    MatchRecord a, b;
    a.name = "abc";
    b.name = "ABCD";
    EXPECT_LT(compareName(a, b), 0) << "a beginning comes first, case aside";
    b.name = "ABC";
    EXPECT_EQ(compareName(a, b), 0);
    a.name = "_";   // 0x5F: after the upper-case letters, before the folded ones
    b.name = "a";
    EXPECT_LT(compareName(a, b), 0);
    a.name = "\xe4";
    EXPECT_GT(compareName(a, b), 0) << "bytes above 0x7F compare unsigned";
    // As a signed 16-bit number this date would be negative and would seem older than the year
    // 2000.
    a.date = 0xC79F;   // 2079
    b.date = dos::packDate(2000, 1, 1);
    EXPECT_LT(compareDate(a, b), 0) << "the later date first, also above 0x7FFF";
    a.size = 5000000000ull;
    b.size = 1;
    EXPECT_LT(compareSize(a, b), 0);
    // The comparators read SortOrder themselves and turn their result round, so the same two
    // records now compare the other way.
    Settings.SortOrder = 1;
    EXPECT_GT(compareSize(a, b), 0);
    EXPECT_GT(compareDate(a, b), 0);
    // SortOrder is still 1, so a positive result means that a record without a path comes last in
    // reversed order. The null pointer must not be read.
    a.path = nullptr;
    b.path = "x";
    EXPECT_GT(comparePath(a, b), 0);
    // Only 1 to 5 choose a comparator. 0 stands for no sorting, and 6 is the first number past the
    // end.
    EXPECT_EQ(comparatorFor(0), nullptr);
    EXPECT_EQ(comparatorFor(6), nullptr);
}

TEST_F(SortTest, ContentSearchIsRefilledNotSorted)
{
    Settings.SortOpts = 5;
    dos::FindEntry big = entry("BIG.TXT", 900), small = entry("SMALL.TXT", 9);
    // BIG.TXT is larger but added second. Option 5 would move it to the front if content searches
    // were sorted, and the shapes compared below would differ.
    addMatches("C:\\W", small, {7, 7, 7, 8});
    addMatches("C:\\W", big, {8, 9});
    DirRecorded = 0;
    addMatches("C:\\W\\SUB", small, {1});
    const int records = App.RecordCount;
    // Two directory records and 4 + 2 + 1 matches.
    ASSERT_EQ(records, 9);
    std::vector<int> shapeOff = listShape();

    // OnePerLine switched on afterwards: the refill gives what the search would have given.
    Settings.OnePerLine = 1;
    sortAndRefill(sink);
    EXPECT_EQ(ListSorted, 0);
    // The lines are: directory, 7, 8 of SMALL, then 8 and 9 of BIG, then directory SUB and its 1.
    EXPECT_EQ(App.ListCount, 7) << "three matches on line 7 of one file share a line";
    EXPECT_EQ(sink.items, 7);
    std::vector<int> refilled = listShape();
    ASSERT_EQ(resetStore(), 0);
    DirRecorded = 0;
    // The same files are added again, now with OnePerLine already on, so the list built during the
    // search can be compared with the refilled one.
    addMatches("C:\\W", small, {7, 7, 7, 8});
    addMatches("C:\\W", big, {8, 9});
    DirRecorded = 0;
    addMatches("C:\\W\\SUB", small, {1});
    EXPECT_EQ(listShape(), refilled) << "line 8 of SMALL and line 8 of BIG stay two lines";

    Settings.OnePerLine = 0;
    sortAndRefill(sink);
    EXPECT_EQ(App.ListCount, records);
    EXPECT_EQ(listShape(), shapeOff);
    EXPECT_EQ(sink.statuses.back(), "3 files searched. 7 matches found in 3 files.");
}

TEST_F(SortTest, FullListStopsTheRefill)
{
    Settings.SortOpts = 5;
    for (int i = 0; i < 40; ++i)
        addFile("C:\\W", entry("F" + std::to_string(i), static_cast<std::uint64_t>(i)));
    // Items 0 to 24 are accepted, 25 in all, and the next insertion fails. ListCount has already
    // taken in that line and stands at 26.
    sink.refuseFrom = 25;
    sortAndRefill(sink);
    EXPECT_EQ(sink.items, 25);
    EXPECT_EQ(App.ListCount, 26) << "the refused line is counted";
    EXPECT_EQ(sink.statuses.back(), "Refilling terminated: out of output space. Listbox contains 25 of 40 items");
    EXPECT_EQ(os2::test::beeps(), (std::vector<os2::Beep>{{200, 100}}));
    // The refill reports state 1 when it begins and 0 when it ends, also when it is broken off.
    EXPECT_EQ(sink.states, (std::vector<int>{1, 0}));

    Settings.Sound = 0;
    // The first refill's beep is removed, so the empty list below speaks for the second refill
    // alone, which the sink refuses in the same way.
    os2::test::clearBeeps();
    sortAndRefill(sink);
    EXPECT_TRUE(os2::test::beeps().empty());
}

TEST_F(SortTest, StoppedOrEmptyRefillShowsTheStatistics)
{
    sortAndRefill(sink);
    EXPECT_EQ(sink.cleared, 1);
    EXPECT_EQ(App.ListCount, 0);
    EXPECT_EQ(sink.statuses.back(), "0 files searched. No matches found.");

    addExample();
    sink.statuses.clear();
    // With the run flag off the refill clears the list and stops before the first record, but the
    // counters still give the message.
    RequestRun.Running = false;
    sortAndRefill(sink);
    EXPECT_EQ(sink.items, 0);
    EXPECT_EQ(sink.statuses.back(), "3 files found. ");

    // Before any search (Default Settings, the list options) there are no statistics to tell.
    resetSharedRecords();
    // Switched on again so that the empty message comes from the missing search and not from a
    // stopped run.
    RequestRun.Running = true;
    sink.statuses.clear();
    sortAndRefill(sink);
    EXPECT_EQ(sink.statuses.back(), "");
}

// A sorted refill after a search that was cut short, or ended at a drive that could not be read,
// says so again: the list it fills is what that search found.
TEST_F(SortTest, RefillAfterACutSearchKeepsItsMessage)
{
    struct Row {
        const char* name;
        int code;
        char drive;
        const char* expected;
    };
    const Row rows[] = {
        {"Complete", 0, 0, "3 files found. "},
        {"StoreFull", 704, 0, "Search terminated: out of output space. 3 files found. "},
        {"OutOfMemory", 705, 0, "Search terminated: out of memory. 3 files found. "},
        {"DriveNotReady", 21, 'E', "E: Drive not ready. 3 files found. "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(resetStore(), 0);
        addExample();
        Settings.SortOpts = 2;
        // The code and drive are what the search left behind. The refill turns them into the text
        // put before the statistics, and the drive letter appears only in the row that has one.
        SearchEndCode = row.code;
        SearchEndDrive = row.drive;
        os2::test::clearBeeps();
        sortAndRefill(sink);
        EXPECT_EQ(listed(), "A.TXT B.TXT c.txt");
        EXPECT_EQ(sink.statuses.back(), row.expected);
        EXPECT_TRUE(os2::test::beeps().empty()) << "the search beeped when it ended";
    }
}

}  // namespace
