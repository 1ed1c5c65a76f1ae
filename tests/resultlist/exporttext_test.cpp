/*
 * Checks the text that exportAll and exportLines build from the result store. Each test fills the
 * store and the global settings, then compares the export byte for byte. exportAll takes the whole
 * result, while exportLines takes indexes into the displayed list. A setting that shapes that
 * list, as OnePerLine does, has to be in place before the records are added.
 */
#include "exporttext.h"
#include "formatline.h"
#include "sortandrefill.h"
#include "storefixture.h"

namespace {

class ExportTest : public StoreFixture {};

TEST_F(ExportTest, AllWritesEveryRecordSelectedItsLines)
{
    Settings.OnePerLine = 1;
    Settings.ListFlags = 8;
    addMatches("C:\\W", entry("A.TXT"), {3, 3, 3, 4});
    ASSERT_EQ(App.RecordCount, 5);
    ASSERT_EQ(App.ListCount, 3);

    EXPECT_EQ(exportAll(),
              "C:\\W\\\r\n"
              "A.TXT        Line:         3 match on line 3\r\n"
              "A.TXT        Line:         3 match on line 3\r\n"
              "A.TXT        Line:         3 match on line 3\r\n"
              "A.TXT        Line:         4 match on line 4\r\n");
    EXPECT_EQ(exportLines({1, 2}),
              "A.TXT        Line:         3 match on line 3\r\n"
              "A.TXT        Line:         4 match on line 4\r\n");
    EXPECT_EQ(exportLines({}), "");
    // With three list lines the last index is 2, so 3 is the first one past the end.
    EXPECT_EQ(exportLines({-1, 3, 99}), "") << "lines outside the list are skipped";
}

// Short names were cut to twelve characters with "*", inside UTF-8 sequences, and padded by bytes.
TEST_F(ExportTest, NamesAreWholeAndTheirColumnAligned)
{
    struct Case {
        const char* what;
        int filesOnly, fileFirst, listFlags;
        const char* expected;
    };
    // Padded to the longest name, 30 characters; the two CJK characters count one each.
    const Case cases[] = {
        {"content search", 0, 0, 9,
         "C:\\W\\\r\n"
         "      1 a.c                            Line:         1 match on line 1\r\n"
         "      1 CHANGELOG_V1.2.3.md            Line:         1 match on line 1\r\n"
         "      1 \xc3\xa4rger \xe6\x97\xa5\xe6\x9c\xac.txt                   Line:         1 match on line 1\r\n"
         "      1 x_extremely_long_name.markdown Line:         1 match on line 1\r\n"},
        {"files-only, path first", 1, 0, 0,
         "C:\\W\\a.c\r\nC:\\W\\CHANGELOG_V1.2.3.md\r\nC:\\W\\\xc3\xa4rger \xe6\x97\xa5\xe6\x9c\xac.txt\r\n"
         "C:\\W\\x_extremely_long_name.markdown\r\n"},
        {"files-only, name first", 1, 1, 0,
         "a.c                             C:\\W\r\n"
         "CHANGELOG_V1.2.3.md             C:\\W\r\n"
         "\xc3\xa4rger \xe6\x97\xa5\xe6\x9c\xac.txt                    C:\\W\r\n"
         "x_extremely_long_name.markdown  C:\\W\r\n"},
    };
    const char* names[] = {"a.c", "CHANGELOG_V1.2.3.md", "\xc3\xa4rger \xe6\x97\xa5\xe6\x9c\xac.txt",
                           "x_extremely_long_name.markdown"};
    for (const Case& c : cases) {
        // Each layout starts from an empty store, so that no name of the previous case gets into
        // the expected text.
        ASSERT_EQ(resetStore(), 0);
        DirRecorded = 0;
        Settings.ListFlags = static_cast<std::int16_t>(c.listFlags);
        Settings.FileFirst = static_cast<std::int16_t>(c.fileFirst);
        for (const char* name : names) {
            if (c.filesOnly)
                addFile("C:\\W", entry(name, 1));
            else
                addMatches("C:\\W", entry(name, 1), {1});
        }
        EXPECT_EQ(exportAll(), c.expected) << c.what;
    }
}

TEST_F(ExportTest, SortedFilesGoOutInTheirNewOrder)
{
    Settings.SortOpts = 5;
    Settings.ListFlags = 1;
    addFile("C:\\W", entry("SMALL.TXT", 1));
    addFile("C:\\W", entry("BIG.TXT", 100));
    sortAndRefill(sink);
    EXPECT_EQ(exportAll(), "    100 C:\\W\\BIG.TXT\r\n      1 C:\\W\\SMALL.TXT\r\n");
}

TEST_F(ExportTest, BytesAreNotConverted)
{
    Settings.ListFlags = 8;
    // Six bytes: three that are not valid UTF-8, a space and one two-byte character.
    const std::string bytes("\xe4\xf6\xfc \xc3\xa4", 6);
    FilesOnly = 0;
    ASSERT_EQ(storeName("C:\\A"), 0);
    dos::FindEntry e = entry("A");
    // This record is built by hand: its line number goes into slot 0 before addRecord fills in the
    // rest.
    MatchTable[0].line = 1;
    ASSERT_EQ(addRecord(sink, bytes, 0, &e), 0);
    EXPECT_EQ(exportAll(), "A            Line:         1 " + bytes + "\r\n");
}

}  // namespace
