/*
 * Fills the match store by hand and compares the text that exportAll and exportLines make of it,
 * byte for byte, with literals. Settings in force while records are added shape the list, and
 * ListFlags and FileFirst shape each line, so the tests set them before they fill the store. A
 * sorted result also needs sortAndRefill between filling and exporting. The last test calls
 * visibleName directly, without a store, to pin the escapes that exported names carry.
 */
#include "exporttext.h"
#include "formatline.h"
#include "sortandrefill.h"
#include "storefixture.h"
#include "visiblename.h"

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
              "C:\\W\\\n"
              "A.TXT        Line:         3 match on line 3\n"
              "A.TXT        Line:         3 match on line 3\n"
              "A.TXT        Line:         3 match on line 3\n"
              "A.TXT        Line:         4 match on line 4\n");
    EXPECT_EQ(exportLines({1, 2}),
              "A.TXT        Line:         3 match on line 3\n"
              "A.TXT        Line:         4 match on line 4\n");
    EXPECT_EQ(exportLines({}), "");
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
    // Padded to the longest name, 30 cells; the two CJK characters take two cells each.
    const Case cases[] = {
        {"content search", 0, 0, 9,
         "C:\\W\\\n"
         "      1 a.c                            Line:         1 match on line 1\n"
         "      1 CHANGELOG_V1.2.3.md            Line:         1 match on line 1\n"
         "      1 \xc3\xa4rger \xe6\x97\xa5\xe6\x9c\xac.txt                 Line:         1 match on line 1\n"
         "      1 x_extremely_long_name.markdown Line:         1 match on line 1\n"},
        {"files-only, path first", 1, 0, 0,
         "C:\\W\\a.c\nC:\\W\\CHANGELOG_V1.2.3.md\nC:\\W\\\xc3\xa4rger \xe6\x97\xa5\xe6\x9c\xac.txt\n"
         "C:\\W\\x_extremely_long_name.markdown\n"},
        {"files-only, name first", 1, 1, 0,
         "a.c                             C:\\W\n"
         "CHANGELOG_V1.2.3.md             C:\\W\n"
         "\xc3\xa4rger \xe6\x97\xa5\xe6\x9c\xac.txt                  C:\\W\n"
         "x_extremely_long_name.markdown  C:\\W\n"},
    };
    const char* names[] = {"a.c", "CHANGELOG_V1.2.3.md", "\xc3\xa4rger \xe6\x97\xa5\xe6\x9c\xac.txt",
                           "x_extremely_long_name.markdown"};
    for (const Case& c : cases) {
        ASSERT_EQ(resetStore(), 0);
        // addMatches writes the directory's record only while this flag is zero, and the content
        // search case expects that heading.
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
    // Option 5 puts the largest file first. It must be set before the files are added, because the
    // list is then left for sortAndRefill to fill.
    Settings.SortOpts = 5;
    Settings.ListFlags = 1;
    addFile("C:\\W", entry("SMALL.TXT", 1));
    addFile("C:\\W", entry("BIG.TXT", 100));
    sortAndRefill(sink);
    EXPECT_EQ(exportAll(), "    100 C:\\W\\BIG.TXT\n      1 C:\\W\\SMALL.TXT\n");
}

TEST_F(ExportTest, BytesAreNotConverted)
{
    Settings.ListFlags = 8;
    // The first three bytes are not valid UTF-8 and the last two are. The length is given so that
    // exactly these 6 bytes are stored.
    const std::string bytes("\xe4\xf6\xfc \xc3\xa4", 6);
    FilesOnly = 0;
    ASSERT_EQ(storeName("C:\\A"), 0);
    dos::FindEntry e = entry("A");
    // addRecord fills the record at RecordCount, here 0, and the line number has to be in that
    // record beforehand.
    MatchTable[0].line = 1;
    ASSERT_EQ(addRecord(sink, bytes, 0, &e), 0);
    EXPECT_EQ(exportAll(), "A            Line:         1 " + bytes + "\n");
}

// A name that holds a line end, a control or bytes that are not UTF-8 is one line, and two such
// names never look alike; the text found stays its bytes.
TEST_F(ExportTest, NamesWithControlsOrForeignBytesAreEscaped)
{
    Settings.ListFlags = 0;
    FilesOnly = 1;
    addFile("C:\\W\\tab\there", entry("a\nb.txt", 1));
    // FF FE is not UTF-8 and comes out as escapes, while C3 BF C3 BE on the next line encodes
    // U+00FF and U+00FE and stays as it is.
    addFile("C:\\W", entry(std::string("\xff\xfe.txt"), 1));
    addFile("C:\\W", entry(std::string("\xc3\xbf\xc3\xbe.txt"), 1));
    addFile("C:\\W", entry("rtl\xe2\x80\xaetxt.exe", 1));
    EXPECT_EQ(exportAll(),
              "C:\\W\\tab\\there\\a\\nb.txt\n"
              "C:\\W\\\\xff\\xfe.txt\n"
              "C:\\W\\\xc3\xbf\xc3\xbe.txt\n"
              "C:\\W\\rtl\\u202etxt.exe\n");
}

TEST(VisibleName, EscapesWhatCouldHideOrImitateText)
{
    // In the C1 case the literal is split before "b", since \x85b would be read as one hex escape.
    // E6 97 begins a three-byte sequence that never ends, so each of its bytes is escaped
    // separately.
    const struct {
        const char* what;
        std::string in, out;
    } cases[] = {
        {"plain UTF-8", "\xc3\xa4rger \xe6\x97\xa5.txt", "\xc3\xa4rger \xe6\x97\xa5.txt"},
        {"line ends and tab", "a\r\nb\tc", "a\\r\\nb\\tc"},
        {"other C0 and DEL", std::string("\x1b[2J\x7f", 5), "\\x1b[2J\\x7f"},
        {"C1 as UTF-8", "a\xc2\x85" "b", "a\\u0085b"},
        {"stray and cut bytes", "\x80x\xe6\x97", "\\x80x\\xe6\\x97"},
        {"bidi isolate", "\xe2\x81\xa6x", "\\u2066x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(visibleName(c.in), c.out) << c.what;
}

}  // namespace
