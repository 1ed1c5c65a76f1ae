/*
 * Checks how one settings line splits into a kind, a name and a value, and how text and bytes are
 * written so that they survive that split. The table drives readSettingsLine, which trims and
 * splits but leaves escapes and the binary mark in the fields. The later tests cover the steps
 * that follow on those fields: unescaping, taking the mark off a name and decoding hex.
 */
#include "settingsline.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using Kind = dos::SettingsLine::Kind;

// The row text becomes part of the test's name, so it must be unique and hold only letters, digits
// and underscores.
struct LineCase {
    const char* row;
    const char* line;
    Kind kind;
    const char* name;
    const char* value;
};

// Rows print as their names.
void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.row;
}

// A section needs both brackets: "[a=b]" is one, while "[a=b" falls through to the split at "="
// and gives "[a" and "b".
const LineCase kLines[] = {
    {"Empty", "", Kind::Other, "", ""},
    {"BlanksOnly", " \t\r", Kind::Other, "", ""},
    {"Comment", "; D=/mnt/data", Kind::Other, "", ""},
    {"IndentedComment", "  ;x=1", Kind::Other, "", ""},
    {"NoEquals", "just words", Kind::Other, "", ""},
    {"Section", "[Vandrel]", Kind::Section, "Vandrel", ""},
    {"SectionBlanksTrimmed", "  [ Vandrel ]  \r", Kind::Section, "Vandrel", ""},
    {"SectionWithEquals", "[a=b]", Kind::Section, "a=b", ""},
    {"EmptySection", "[]", Kind::Section, "", ""},
    {"OpenBracketOnlyIsAnEntry", "[a=b", Kind::Entry, "[a", "b"},
    {"Entry", "D=/mnt/data", Kind::Entry, "D", "/mnt/data"},
    {"EntryCrLf", "D=/mnt/data\r", Kind::Entry, "D", "/mnt/data"},
    {"EntryBlanksTrimmed", " \tKey \t=  some value \t", Kind::Entry, "Key", "some value"},
    {"SplitAtTheFirstEquals", "a=b=c", Kind::Entry, "a", "b=c"},
    {"EmptyValue", "Key=", Kind::Entry, "Key", ""},
    {"EmptyName", "=value", Kind::Entry, "", "value"},
    {"HashIsNoCommentHere", "#x=1", Kind::Entry, "#x", "1"},
    {"EscapesStayInTheFields", "a\\x3Db=\\x20v", Kind::Entry, "a\\x3Db", "\\x20v"},
    {"BinaryMarkStaysOnTheName", "Colours:hex=FF 00", Kind::Entry, "Colours:hex", "FF 00"},
};

class SettingsLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(SettingsLines, SplitIntoTrimmedFields)
{
    const LineCase& c = GetParam();
    const dos::SettingsLine fields = dos::readSettingsLine(c.line);
    EXPECT_EQ(fields.kind, c.kind);
    EXPECT_EQ(fields.name, c.name);
    EXPECT_EQ(fields.value, c.value);
}

INSTANTIATE_TEST_SUITE_P(Rows, SettingsLines, ::testing::ValuesIn(kLines),
                         [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.row); });

TEST(SettingsText, EscapesReadBackAsWritten)
{
    const struct {
        // A view rather than a C string, so that the row with a NUL inside can carry all its 8
        // bytes.
        std::string_view text;
        bool name;
        const char* escaped;
    } cases[] = {
        {"C:\\DIR\\X.TXT", false, "C:\\DIR\\X.TXT"},    // DOS paths stay readable
        {"a\\x41", false, "a\\\\x41"},                  // a backslash that would start an escape
        {"a\\\\b", false, "a\\\\\\b"},
        {" both ends ", false, "\\x20both ends\\x20"},   // blanks at the ends would be trimmed
        {"tab\there", false, "tab\\x09here"},
        {"line\r\nend", false, "line\\x0D\\x0Aend"},
        {"k=v:w]", true, "k\\x3Dv\\x3Aw\\x5D"},           // what splits a name
        {"k=v", false, "k=v"},                           // a value is split before its first "="
        {"[x", true, "\\x5Bx"},
        {";x", true, "\\x3Bx"},
        {"#x", true, "\\x23x"},
        {std::string_view("nul\0byte", 8), false, "nul\\x00byte"},
    };
    // Both directions are checked on each row. In a\\b the first backslash stands before another
    // and is doubled, the second stands before b and stays, which gives three; reading turns the
    // first two back into one and leaves \b alone.
    for (const auto& c : cases) {
        const std::string escaped = dos::escapeSettingsText(c.text, c.name);
        EXPECT_EQ(escaped, c.escaped) << c.text;
        EXPECT_EQ(dos::unescapeSettingsText(escaped), c.text) << c.escaped;
    }
    // \x4 has one digit where an escape needs two, so it is kept as typed, like \q.
    EXPECT_EQ(dos::unescapeSettingsText("\\q\\x4"), "\\q\\x4") << "an unknown escape stands for itself";
    EXPECT_EQ(dos::unescapeSettingsText("\\x4a\\x4A"), "JJ");
}

TEST(SettingsText, HexValuesAndTheBinaryMark)
{
    std::string bytes;
    EXPECT_TRUE(dos::decodeSettingsHex("FF 00\t0a", &bytes));
    EXPECT_EQ(bytes, std::string("\xFF\x00\x0A", 3));
    // The three bytes of the call before must be gone: decoding replaces the string, whereas
    // appendSettingsHex adds to it.
    EXPECT_TRUE(dos::decodeSettingsHex("", &bytes));
    EXPECT_EQ(bytes, "");
    EXPECT_FALSE(dos::decodeSettingsHex("F", &bytes)) << "an odd digit";
    EXPECT_FALSE(dos::decodeSettingsHex("0G", &bytes));

    std::string out;
    dos::appendSettingsHex(out, std::string("\xFF\x00\x0A", 3));
    EXPECT_EQ(out, "FF000A");

    // The blank before the mark goes too, since trimming the line could not reach it there.
    std::string_view name = "Colours :hex";
    EXPECT_TRUE(dos::takeBinaryMark(&name));
    EXPECT_EQ(name, "Colours");
    name = "Colours";
    EXPECT_FALSE(dos::takeBinaryMark(&name));
    EXPECT_EQ(name, "Colours");
}

}  // namespace
