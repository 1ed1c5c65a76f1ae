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
    EXPECT_EQ(exportLines({-1, 3, 99}), "") << "lines outside the list are skipped";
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
    const std::string bytes("\xe4\xf6\xfc \xc3\xa4", 6);
    FilesOnly = 0;
    ASSERT_EQ(storeName("C:\\A"), 0);
    dos::FindEntry e = entry("A");
    MatchTable[0].line = 1;
    ASSERT_EQ(addRecord(sink, bytes, 0, &e), 0);
    EXPECT_EQ(exportAll(), "A            Line:         1 " + bytes + "\r\n");
}

}  // namespace
