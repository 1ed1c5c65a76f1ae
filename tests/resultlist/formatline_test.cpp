/*
 * Checks the single text line that formatLine builds from a record, the display settings and the
 * column widths. The tests write record 0 of MatchTable directly instead of going through
 * addRecord, so they also set the globals that formatLine reads. The first test walks a table of
 * rows that each change a few defaults, with names kept as bytes. The second maps drives to host
 * directories and compares the visible form, which follows PathStyle, with the byte form, which
 * keeps DOS paths.
 */
#include "formatline.h"
#include "storefixture.h"
#include "temptree.h"
#include "utf8.h"

#include <cstring>

namespace {

// The defaults describe one content-search match, and a row in the table sets just what differs
// from it, so changing a default here changes the expected text of many rows.
struct Row {
    const char* what;
    // record
    std::int64_t value = 5;
    const char* name = "FOO";
    const char* ext = ".TXT";
    std::string text = "x = foo;";
    std::uint64_t size = 1234;
    // The packed form holds the year from 1980 in the top 7 bits, then 4 bits of month and 5 of
    // day: 1995, 1, 6 is 15 * 512 + 1 * 32 + 6 = 0x1E26.
    std::uint16_t date = dos::packDate(1995, 1, 6);
    std::uint32_t attr = 0x20;
    std::uint64_t line = 17;
    int binary = 0;
    // settings
    int listFlags = 11;
    int filesOnly = 0;
    int fileFirst = 0;
    int dateOrder = 0;
    const char* separator = "/";
    int nameWidth = 0;   // longest name of the result; 0: this record's name
    std::string expected;
};

class FormatLineTest : public StoreFixture {};

TEST_F(FormatLineTest, Table)
{
    // 3 + 300 + 1 = 304 characters, well past 255.
    const std::string longDir = "C:\\" + std::string(300, 'd') + "\\";
    std::vector<Row> rows;
    // The returned reference is good only until the next row is added, because push_back may move
    // the vector's contents. That is why each row is finished through rows.back() before the next
    // call.
    auto row = [&](const char* what) -> Row& {
        rows.push_back(Row{});
        rows.back().what = what;
        return rows.back();
    };
    // The size is right-aligned in at least 7 places and the name padded to at least 12 cells.
    // After "Line:" come three spaces and a number in at least 7 places.
    row("default columns in a content search").expected = "   1234 01/06/1995 FOO.TXT      Line:        17 x = foo;";
    row("no columns").listFlags = 0;
    rows.back().expected = "FOO.TXT     ";
    // A value of -1 marks a directory record. Its text is the whole line, even with all four
    // column flags on.
    row("directory record, whatever the flags").value = -1;
    rows.back().text = "C:\\WORK\\";
    rows.back().listFlags = 15;
    rows.back().expected = "C:\\WORK\\";
    row("directory deeper than 255 characters stays whole").value = -1;
    rows.back().text = longDir;
    rows.back().expected = longDir;
    row("binary file shows the offset").binary = 1;
    rows.back().value = 70000;
    rows.back().listFlags = 8;
    rows.back().text = "..ab.c";
    rows.back().expected = "FOO.TXT      Offset:   70000 ..ab.c";
    row("day-month-year with a full stop").dateOrder = 1;
    rows.back().separator = ".";
    rows.back().listFlags = 2;
    rows.back().expected = "06.01.1995 FOO.TXT     ";
    row("year-month-day").dateOrder = 2;
    rows.back().listFlags = 2;
    rows.back().expected = "1995/01/06 FOO.TXT     ";
    row("an unknown order is day first").dateOrder = 7;
    rows.back().separator = "-";
    rows.back().listFlags = 2;
    rows.back().expected = "06-01-1995 FOO.TXT     ";
    // 0xC79F is 99 * 512 + 12 * 32 + 31, which is 31 December of 1980 + 99 = 2079. Read as a
    // signed 16-bit number it would be negative and give a wrong year.
    row("a date above 0x7FFF is still unsigned").date = 0xC79F;
    rows.back().listFlags = 2;
    rows.back().expected = "12/31/2079 FOO.TXT     ";
    // The letters have fixed places, A S H R, and a missing attribute leaves a blank. 0x21 is
    // archive 0x20 plus read-only 0x01, hence two blanks between A and R.
    row("attributes 0x21").attr = 0x21;
    rows.back().listFlags = 4;
    rows.back().expected = "A  R FOO.TXT     ";
    row("attributes 0x07").attr = 0x07;
    rows.back().listFlags = 4;
    rows.back().expected = " SHR FOO.TXT     ";
    row("a size of 8 places is not cut").size = 12345678;
    rows.back().listFlags = 1;
    rows.back().expected = "12345678 FOO.TXT     ";
    row("a size beyond 4 GiB").size = 5000000000ull;
    rows.back().listFlags = 1;
    rows.back().expected = "5000000000 FOO.TXT     ";
    row("a line past 2^32").line = 4294967297ull;
    rows.back().listFlags = 8;
    rows.back().expected = "FOO.TXT      Line:   4294967297 x = foo;";
    // Both numbers have 20 digits here. Columns grow beyond their least width and push the rest to
    // the right; no digit is dropped.
    row("every column at its widest").line = UINT64_MAX;
    rows.back().size = UINT64_MAX;
    rows.back().attr = 0x27;
    rows.back().listFlags = 15;
    rows.back().expected = "18446744073709551615 01/06/1995 ASHR FOO.TXT      Line:   18446744073709551615 x = foo;";
    // In a files-only result the text is the directory without a closing backslash, so "C:" needs
    // one before the name. Flag 8 has no effect here, as such a record has no matching line.
    row("files-only, path first, root").filesOnly = 1;
    rows.back().value = 0;
    rows.back().name = "A";
    rows.back().text = "C:";
    rows.back().listFlags = 8;
    rows.back().expected = "C:\\A.TXT";
    // With the name first, the name is padded to 12 cells and two more spaces follow, which makes
    // 9 spaces after the 5 cells of A.TXT. The directory is shown as stored, so the root stays
    // "C:".
    row("files-only, name first").filesOnly = 1;
    rows.back().value = 0;
    rows.back().name = "A";
    rows.back().text = "C:";
    rows.back().fileFirst = 1;
    rows.back().listFlags = 0;
    rows.back().expected = "A.TXT         C:";
    row("files-only with every column").filesOnly = 1;
    rows.back().value = 0;
    rows.back().text = "C:\\WORK";
    rows.back().listFlags = 15;
    rows.back().expected = "   1234 01/06/1995 A    C:\\WORK\\FOO.TXT";
    // The name column: whole names, padded to 12 characters or to the longest name of the
    // result (counted in characters), in every layout.
    row("eight and four characters").name = "ABCDEFGH";
    rows.back().listFlags = 0;
    rows.back().expected = "ABCDEFGH.TXT";
    // 14 characters of name and 3 of extension give a width of 17, the same width that the next
    // row uses to pad a.c.
    row("a long name is whole").name = "CHANGELOG_V1.2";
    rows.back().ext = ".md";
    rows.back().listFlags = 8;
    rows.back().expected = "CHANGELOG_V1.2.md Line:        17 x = foo;";
    row("a short name is padded to the longest of the result").name = "a";
    rows.back().ext = ".c";
    rows.back().nameWidth = 17;
    rows.back().listFlags = 9;
    rows.back().expected = "   1234 a.c               Line:        17 x = foo;";
    row("a name of an extension only").name = ".profile";
    rows.back().ext = "";
    rows.back().listFlags = 0;
    rows.back().expected = ".profile    ";
    row("a drive-like name is not cut").name = "C:_fake";
    rows.back().ext = ".txt";
    rows.back().listFlags = 0;
    rows.back().expected = "C:_fake.txt ";
    // The name has 9 bytes but 8 cells, so a width of 14 takes 6 spaces of padding and one
    // separator. Padding by bytes would come out one space short.
    row("non-ASCII characters count as one each").name = "caf\xc3\xa9";
    rows.back().ext = ".txt";
    rows.back().nameWidth = 14;
    rows.back().listFlags = 8;
    rows.back().expected = "caf\xc3\xa9.txt       Line:        17 x = foo;";
    // Two characters of two cells each and ".txt" take 8 cells, although they are 10 bytes. Four
    // spaces fill the column to 12 and one separates it.
    row("wide characters take two cells").name = "\xe6\x97\xa5\xe6\x9c\xac";
    rows.back().ext = ".txt";
    rows.back().listFlags = 8;
    rows.back().expected = "\xe6\x97\xa5\xe6\x9c\xac.txt     Line:        17 x = foo;";
    row("a combining mark takes none").name = "cafe\xcc\x81";
    rows.back().ext = ".txt";
    rows.back().listFlags = 8;
    rows.back().expected = "cafe\xcc\x81.txt     Line:        17 x = foo;";
    row("a size of 10 MB widens the size column").size = 123456789;
    rows.back().listFlags = 1;
    rows.back().expected = "123456789 FOO.TXT     ";
    row("a stray byte is one character").name = "bad\xe9";
    rows.back().ext = ".txt";
    rows.back().listFlags = 8;
    rows.back().expected = "bad\xe9.txt     Line:        17 x = foo;";
    // The width of 20 must not matter here: with the path first there is no name column, and
    // padding would become part of the path.
    row("files-only, path first, the true path").filesOnly = 1;
    rows.back().value = 0;
    rows.back().name = "foo";
    rows.back().ext = ".html";
    rows.back().text = "C:\\WEB";
    rows.back().nameWidth = 20;
    rows.back().listFlags = 0;
    rows.back().expected = "C:\\WEB\\foo.html";
    row("files-only, a hidden file's path").filesOnly = 1;
    rows.back().value = 0;
    rows.back().name = ".profile";
    rows.back().ext = "";
    rows.back().text = "C:\\HOME";
    rows.back().listFlags = 0;
    rows.back().expected = "C:\\HOME\\.profile";
    row("files-only, name first, padded to the longest").filesOnly = 1;
    rows.back().value = 0;
    rows.back().name = "\xc3\xa4";
    rows.back().ext = ".txt";
    rows.back().text = "C:";
    rows.back().fileFirst = 1;
    rows.back().nameWidth = 15;
    rows.back().listFlags = 0;
    rows.back().expected = "\xc3\xa4.txt            C:";
    // The text has 9 bytes, and the expected line has 29 characters before it, 38 in all. Unlike a
    // name, the text is copied even where it holds a control byte.
    row("bytes of the file stay as they are").text = std::string("caf\xe9 \xc3\xa4 \x01", 9);
    rows.back().listFlags = 8;
    rows.back().expected = std::string("FOO.TXT      Line:        17 caf\xe9 \xc3\xa4 \x01", 38);

    for (const Row& r : rows) {
        MatchRecord& rec = MatchTable[0];
        // Record 0 serves every row, so it is cleared first to keep fields of the previous row
        // out.
        rec = MatchRecord{};
        rec.value = r.value;
        rec.name = r.name;
        rec.ext = r.ext;
        // The column is measured in display cells, not bytes. formatLine takes it from this
        // global, which has to be set by hand because the record did not come through addRecord.
        NameWidth = r.nameWidth ? r.nameWidth : static_cast<int>(utf8::displayWidth(rec.name + rec.ext));
        rec.text = r.text;
        rec.size = r.size;
        // This is the digit count, 4 for 1234. The column still comes out 7 wide, because
        // formatLine applies its own minimum.
        SizeWidth = static_cast<int>(std::to_string(r.size).size());
        rec.date = r.date;
        rec.attr = r.attr;
        rec.line = r.line;
        rec.binary = r.binary;
        App.RecordCount = 1;
        Settings.ListFlags = static_cast<std::int16_t>(r.listFlags);
        Settings.FileFirst = static_cast<std::int16_t>(r.fileFirst);
        FilesOnly = r.filesOnly;
        DateOrder = static_cast<std::int16_t>(r.dateOrder);
        std::strcpy(DateSeparator, r.separator);
        std::string line;
        // The byte form leaves names unescaped, which the row with the stray byte \xe9 depends on.
        formatLine(0, line, NameForm::Bytes);
        EXPECT_EQ(line, r.expected) << r.what;
    }
}

// Linux paths are made from the DOS text and the drive map: "/" is never doubled at a root, and
// the escapes of odd names stay.
TEST_F(FormatLineTest, LinuxPathsFollowTheDriveMap)
{
    testsupport::TempTree tree;
    const std::string d = tree.dir("d");
    // C is mapped to the root itself, the case in which joining "/" and a path could give "//". D
    // is mapped to a directory below the temporary tree.
    tree.mapDrives({{'C', "/"}, {'D', d}});
    struct Case {
        const char* what;
        std::int64_t value;
        int filesOnly, fileFirst;
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {"directory line", kDirectoryRecord, 0, 0, "C:\\usr\\include\\", "/usr/include/"},
        {"root directory line", kDirectoryRecord, 0, 0, "C:\\", "/"},
        {"files-only, path first", 0, 1, 0, "C:\\usr\\include", "/usr/include/FOO.TXT"},
        {"files-only, path first, in the root", 0, 1, 0, "C:", "/FOO.TXT"},
        {"files-only, name first, another drive", 0, 1, 1, "D:\\src", "FOO.TXT       " + d + "/src"},
        {"files-only, another drive's root", 0, 1, 0, "D:", d + "/FOO.TXT"},
        {"a tab in a directory stays visible", kDirectoryRecord, 0, 0, "C:\\a\tb\\", "/a\\tb/"},
    };
    Settings.PathStyle = 1;
    // Without columns there is no date, whose separator may itself be "/" and would upset the
    // search for that character below.
    Settings.ListFlags = 0;
    for (const Case& c : cases) {
        MatchRecord& rec = MatchTable[0];
        rec = MatchRecord{};
        rec.value = c.value;
        rec.name = "FOO";
        rec.ext = ".TXT";
        rec.text = c.text;
        App.RecordCount = 1;
        FilesOnly = c.filesOnly;
        Settings.FileFirst = static_cast<std::int16_t>(c.fileFirst);
        std::string line;
        formatLine(0, line, NameForm::Visible);
        EXPECT_EQ(line, c.expected) << c.what;
        // Emptied so that the search for "/" looks at the second result alone. PathStyle is still
        // 1, yet the byte form must hold no Linux path.
        line.clear();
        formatLine(0, line, NameForm::Bytes);
        EXPECT_EQ(line.find('/'), std::string::npos) << c.what << ": vdlc's lines keep their DOS paths";
    }
    Settings.PathStyle = 0;
    EXPECT_EQ(shownPath("C:\\usr\\include"), "C:\\usr\\include");
}

}  // namespace

