#include "enginefixture.h"
#include "utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Store : public EngineFixture {
protected:
    // One match record on `line` of the current file, as the scanner adds it.
    int addMatch(std::uint64_t line, std::int64_t offset)
    {
        MatchRecord& next = MatchTable[static_cast<std::size_t>(App.RecordCount)];
        next.line = line;
        next.binary = 0;
        return addRecord(sink, "text", offset, &entry);
    }
    dos::FindEntry entry{0x1234, 0, 42, 0x20, "Readme.Markdown"};
};

// Capacity is a multiple of 64 plus one, and a table grows when its count reaches the multiple: 63
// records still fit 65, the 64th raises it to 129 and the 128th to 193.
TEST_F(Store, TablesGrowAtEverySixtyFourRecords)
{
    EXPECT_EQ(MatchTable.capacity(), 65u);
    EXPECT_EQ(NameTable.capacity(), 65u);
    EXPECT_EQ(IndexTable.capacity(), 65u);
    ASSERT_EQ(storeName("D:\\A"), 0);
    for (int i = 0; i < 63; ++i)
        ASSERT_EQ(addMatch(1 + i, i), 0);
    EXPECT_EQ(MatchTable.capacity(), 65u);
    ASSERT_EQ(addMatch(64, 64), 0);
    EXPECT_EQ(MatchTable.capacity(), 129u);
    EXPECT_EQ(IndexTable.capacity(), 129u);
    for (int i = 64; i < 128; ++i)
        ASSERT_EQ(addMatch(1 + i, i), 0);
    EXPECT_EQ(MatchTable.capacity(), 193u);
    EXPECT_EQ(NameTable.capacity(), 65u);   // grows with NameCount only
    // storeName alone does not count a name; finishName does, so 64 pairs are needed before
    // NameTable grows.
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(storeName("D:\\B"), 0);
        ASSERT_EQ(finishName(), 0);
    }
    EXPECT_EQ(NameTable.capacity(), 129u);

    // A reset also gives the grown tables back, down to their first size.
    ASSERT_EQ(resetStore(), 0);
    EXPECT_EQ(App.RecordCount, 0);
    EXPECT_EQ(App.ListCount, 0);
    EXPECT_EQ(NameCount, 0);
    EXPECT_EQ(MatchTable.capacity(), 65u);
    EXPECT_EQ(NameTable.capacity(), 65u);
}

TEST_F(Store, RecordTakesNameExtensionAndEntryFields)
{
    ASSERT_EQ(storeName("D:\\DOCS\\Readme.Markdown"), 0);
    // The offset is above 4,294,967,296, so a 32-bit field anywhere on the way would change it.
    ASSERT_EQ(addMatch(3, 5000000000LL), 0);
    const MatchRecord& r = MatchTable[0];
    EXPECT_EQ(r.name, "Readme");
    EXPECT_EQ(r.ext, ".Markdown");   // the whole extension
    EXPECT_STREQ(r.path, "D:\\DOCS\\Readme.Markdown");
    EXPECT_EQ(r.value, 5000000000LL);   // offsets beyond 4 GiB stay true
    EXPECT_EQ(r.size, 42u);
    EXPECT_EQ(r.date, 0x1234);
    EXPECT_EQ(r.attr, 0x20u);
    EXPECT_EQ(r.line, 3u);
    EXPECT_EQ(r.listPos, 0);
    EXPECT_EQ(IndexTable[0], 0);
    EXPECT_EQ(sink.listed, 1);

    // A directory record keeps the whole directory, however long.
    const std::string longDir = "D:\\" + std::string(300, 'x') + "\\";
    // A directory record has no file entry behind it, hence the null pointer.
    ASSERT_EQ(addRecord(sink, longDir, kDirectoryRecord, nullptr), 0);
    EXPECT_EQ(MatchTable[1].text, longDir);
}

// The record keeps the whole name; the width of the list's name column follows the longest name
// in characters, and a reset forgets it.
TEST_F(Store, WholeNamesAndTheirWidth)
{
    struct Case {
        const char* entry;
        const char* name;
        const char* ext;
        std::size_t characters;
    };
    const Case cases[] = {
        {"CHANGELOG_V1.2.3.md", "CHANGELOG_V1.2.3", ".md", 19},
        {".profile", ".profile", "", 8},
        {".bash.rc", ".bash", ".rc", 8},
        {"C:_fake.txt", "C:_fake", ".txt", 11},   // a name is never a path
        {"noext", "noext", "", 5},
        {"trailing.", "trailing", ".", 9},
        {"caf\xc3\xa9.txt", "caf\xc3\xa9", ".txt", 8},
        {"\xe6\x97\xa5\xe6\x9c\xac.txt", "\xe6\x97\xa5\xe6\x9c\xac", ".txt", 8},   // wide: two cells each
        {"bad\xe9\xff.txt", "bad\xe9\xff", ".txt", 9},   // stray bytes: one character each
        {"cut\xe6\x97", "cut\xe6\x97", "", 5},         // a sequence cut short
        // Sequences inside and at the end of runs of ASCII longer than a word.
        {"abcdefg\xc3\xa9hijklmnop\xe6\x97\xa5", "abcdefg\xc3\xa9hijklmnop\xe6\x97\xa5", "", 19},
        {"abcdefgh\xe6\x97", "abcdefgh\xe6\x97", "", 10},
    };
    for (const Case& c : cases) {
        std::string name, ext;
        splitEntryName(c.entry, &name, &ext);
        EXPECT_EQ(name, c.name) << c.entry;
        EXPECT_EQ(ext, c.ext) << c.entry;
        EXPECT_EQ(utf8::displayWidth(c.entry), c.characters) << c.entry;
    }

    ASSERT_EQ(storeName("D:\\A"), 0);
    EXPECT_EQ(NameWidth.load(), 0);
    entry.name = "a.txt";
    ASSERT_EQ(addMatch(1, 0), 0);
    EXPECT_EQ(NameWidth.load(), 5);
    entry.name = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe5\x90\x8d\xe5\x89\x8d.txt";
    ASSERT_EQ(addMatch(2, 1), 0);
    EXPECT_EQ(NameWidth.load(), 16);   // six wide characters and ".txt"
    EXPECT_EQ(MatchTable[1].name + MatchTable[1].ext, entry.name);
    entry.name = "b.c";
    ASSERT_EQ(addMatch(3, 2), 0);
    EXPECT_EQ(NameWidth.load(), 16);   // the longest so far stays
    ASSERT_EQ(addRecord(sink, "D:\\", kDirectoryRecord, nullptr), 0);
    EXPECT_EQ(NameWidth.load(), 16);
    ASSERT_EQ(resetStore(), 0);
    EXPECT_EQ(NameWidth.load(), 0);
}

TEST_F(Store, OnePerLineSharesLinesOfOneFileOnly)
{
    Settings.OnePerLine = 1;
    ASSERT_EQ(storeName("D:\\A.TXT"), 0);
    ASSERT_EQ(addRecord(sink, "D:\\", kDirectoryRecord, nullptr), 0);
    MatchTable[0].line = 7;   // a stale line of a directory record must not join it to a match
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(addMatch(7, 10 * i), 0);
    ASSERT_EQ(addMatch(8, 40), 0);
    ASSERT_EQ(finishName(), 0);
    ASSERT_EQ(storeName("D:\\B.TXT"), 0);
    ASSERT_EQ(addMatch(8, 0), 0);   // same line number, another file: a line of its own
    ASSERT_EQ(finishName(), 0);

    EXPECT_EQ(App.RecordCount, 6);
    EXPECT_EQ(App.ListCount, 4);
    EXPECT_EQ(sink.listed, 4);
    const int expectedPos[] = {0, 1, 1, 1, 2, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(MatchTable[i].listPos, expectedPos[i]) << i;
    EXPECT_EQ(IndexTable[1], 1);
    EXPECT_EQ(IndexTable[2], 4);
    EXPECT_EQ(IndexTable[3], 5);
}

// Line numbers are compared whole: lines 7 and 2^32 + 7 of a file are two list lines.
TEST_F(Store, OnePerLineComparesLinesInSixtyFourBits)
{
    Settings.OnePerLine = 1;
    ASSERT_EQ(storeName("D:\\A.TXT"), 0);
    ASSERT_EQ(addMatch(7, 0), 0);
    ASSERT_EQ(addMatch((std::uint64_t{1} << 32) + 7, 10), 0);
    ASSERT_EQ(addMatch((std::uint64_t{1} << 32) + 7, 20), 0);
    EXPECT_EQ(App.ListCount, 2);
    EXPECT_EQ(MatchTable[1].line, 4294967303u);
    EXPECT_EQ(MatchTable[2].listPos, 1);
}

TEST_F(Store, EveryRecordHasItsLineWithoutOnePerLine)
{
    ASSERT_EQ(storeName("D:\\A.TXT"), 0);
    ASSERT_EQ(addRecord(sink, "D:\\", kDirectoryRecord, nullptr), 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(addMatch(7, i), 0);
    EXPECT_EQ(App.ListCount, App.RecordCount);
}

// In a files-only run a record stands for a whole file, so each gets its own line. With a sort
// selected the lines are counted and indexed but not sent to the sink; with SortOpts 0 they are
// sent at once.
TEST_F(Store, FilesOnlyIgnoresOnePerLineAndDefersItemsWhenSorted)
{
    FilesOnly = 1;
    Settings.OnePerLine = 1;
    Settings.SortOpts = 3;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(storeName("D:\\A.TXT"), 0);
        ASSERT_EQ(addRecord(sink, "D:", 0, &entry), 0);
        ASSERT_EQ(finishName(), 0);
    }
    EXPECT_EQ(App.ListCount, 3);
    EXPECT_EQ(sink.listed, 0);   // the list is filled after the sort
    EXPECT_EQ(IndexTable[2], 2);

    Settings.SortOpts = 0;
    ASSERT_EQ(addRecord(sink, "D:", 0, &entry), 0);
    EXPECT_EQ(sink.listed, 1);
}

// refuseFrom is a zero-based index, so the third line is the first refused. Its record stays in
// the store and in both counters.
TEST_F(Store, RefusedLineIsCountedAndStopsTheSearch)
{
    sink.refuseFrom = 2;
    ASSERT_EQ(storeName("D:\\A.TXT"), 0);
    EXPECT_EQ(addMatch(1, 0), 0);
    EXPECT_EQ(addMatch(2, 1), 0);
    EXPECT_EQ(addMatch(3, 2), kOutOfOutputSpace);
    EXPECT_FALSE(RequestRun.Running);
    EXPECT_EQ(App.RecordCount, 3);
    EXPECT_EQ(App.ListCount, 3);
}

TEST_F(Store, StoreEndsAtItsSixteenBitBound)
{
    Settings.OnePerLine = 1;   // the list could take more lines than records
    ASSERT_EQ(storeName("D:\\A.TXT"), 0);
    for (int i = 0; i < kMaxRecords; ++i)
        ASSERT_EQ(addMatch(1, i), 0) << i;
    EXPECT_EQ(App.RecordCount, kMaxRecords);
    // Unlike a refused line, a record beyond the limit is not stored, so the count stays at
    // kMaxRecords.
    EXPECT_EQ(addMatch(1, kMaxRecords), kOutOfOutputSpace);
    EXPECT_EQ(App.RecordCount, kMaxRecords);
    EXPECT_FALSE(RequestRun.Running);
    EXPECT_EQ(App.ListCount, 1);
}

TEST(SharedRecords, StartWithTheDefaults)
{
    // Values other than the defaults are set first, so the checks would fail if the reset left
    // them alone.
    Settings.ListFlags = 0;
    App.CriteriaFlags = 3;
    RequestRun.Running = true;
    resetSharedRecords();
    EXPECT_EQ(Settings.ListFlags, 11);
    EXPECT_EQ(Settings.SortOpts, 0);
    EXPECT_EQ(Settings.SortOrder, 0);
    EXPECT_EQ(Settings.FileFirst, 0);
    EXPECT_EQ(Settings.Recurse, 1);
    EXPECT_EQ(Settings.IgnoreCase, 1);
    EXPECT_EQ(Settings.Sound, 1);
    EXPECT_EQ(Settings.SaveSettings, 1);
    EXPECT_EQ(Settings.OnePerLine, 0);
    EXPECT_EQ(Settings.IncFlags, 55);
    EXPECT_STREQ(Settings.LastSearch, "");
    EXPECT_STREQ(Settings.LastPath, "");
    EXPECT_STREQ(Settings.Editor, "E.EXE");
    EXPECT_EQ(Settings.BackgroundColor, 0xFFFFFFu);
    EXPECT_EQ(Settings.ForegroundColor, 0u);
    EXPECT_EQ(Settings.BackgroundColorSet, 0);
    EXPECT_EQ(Settings.ForegroundColorSet, 0);
    EXPECT_EQ(App.CriteriaFlags, 0);
    EXPECT_EQ(App.RecordCount, 0);
    EXPECT_FALSE(RequestRun.Running);
    EXPECT_EQ(RequestRun.App, &App);
    // (2079 - 1980) * 512 + 12 * 32 + 31 is 51103, or 0xC79F.
    EXPECT_EQ(dos::packDate(2079, 12, 31), 0xC79F);   // above 0x7FFF: dates compare unsigned
}

}  // namespace
