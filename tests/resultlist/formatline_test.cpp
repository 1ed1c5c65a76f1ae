#include "formatline.h"
#include "storefixture.h"

#include <cstring>

namespace {

struct Row {
    const char* what;
    // record
    std::int64_t value = 5;
    const char* name = "FOO";
    const char* ext = ".TXT";
    std::string text = "x = foo;";
    std::uint64_t size = 1234;
    std::uint16_t date = dos::packDate(1995, 1, 6);
    std::uint32_t attr = 0x20;
    std::uint32_t line = 17;
    int binary = 0;
    // settings
    int listFlags = 11;
    int filesOnly = 0;
    int fileFirst = 0;
    int dateOrder = 0;
    const char* separator = "/";
    std::string expected;
};

class FormatLineTest : public StoreFixture {};

TEST_F(FormatLineTest, Table)
{
    const std::string longDir = "C:\\" + std::string(300, 'd') + "\\";
    std::vector<Row> rows;
    auto row = [&](const char* what) -> Row& {
        rows.push_back(Row{});
        rows.back().what = what;
        return rows.back();
    };
    row("default columns in a content search").expected = "   1234 01/06/1995 FOO.TXT      Line:        17 x = foo;";
    row("no columns").listFlags = 0;
    rows.back().expected = "FOO.TXT     ";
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
    row("a date above 0x7FFF is still unsigned").date = 0xC79F;
    rows.back().listFlags = 2;
    rows.back().expected = "12/31/2079 FOO.TXT     ";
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
    row("files-only, path first, root").filesOnly = 1;
    rows.back().value = 0;
    rows.back().name = "A";
    rows.back().text = "C:";
    rows.back().listFlags = 8;
    rows.back().expected = "C:\\A.TXT";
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
    row("eight and four characters").name = "ABCDEFGH";
    rows.back().listFlags = 0;
    rows.back().expected = "ABCDEFGH.TXT";
    row("extension cut with a star").name = "ABCDEFGHIJ";
    rows.back().listFlags = 0;
    rows.back().expected = "ABCDEFGHIJ.*";
    row("twelve-character name without extension").name = "ABCDEFGHIJKL";
    rows.back().ext = "";
    rows.back().listFlags = 0;
    rows.back().expected = "ABCDEFGHIJK*";
    row("twelve-character name with extension").name = "ABCDEFGHIJKL";
    rows.back().listFlags = 0;
    rows.back().expected = "ABCDEFGHIJK*";
    row("eleven characters and an extension").name = "ABCDEFGHIJK";
    rows.back().ext = ".C";
    rows.back().listFlags = 0;
    rows.back().expected = "ABCDEFGHIJK*";
    row("a name that is only an extension").name = "";
    rows.back().ext = ".PRO";
    rows.back().listFlags = 0;
    rows.back().expected = ".PRO        ";
    row("bytes of the file stay as they are").text = std::string("caf\xe9 \xc3\xa4 \x01", 9);
    rows.back().listFlags = 8;
    rows.back().expected = std::string("FOO.TXT      Line:        17 caf\xe9 \xc3\xa4 \x01", 38);

    for (const Row& r : rows) {
        MatchRecord& rec = MatchTable[0];
        rec = MatchRecord{};
        rec.value = r.value;
        std::strncpy(rec.name, r.name, 12);
        std::strncpy(rec.ext, r.ext, 4);
        rec.text = r.text;
        rec.size = r.size;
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
        formatLine(0, line);
        EXPECT_EQ(line, r.expected) << r.what;
    }
}

}  // namespace
