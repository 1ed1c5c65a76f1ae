/*
 * Checks the UTF-8 helpers against a table of well-formed, broken and cut-short sequences, then
 * checks the two ways of cutting a text. Each row goes through decoding, encoding back, validity,
 * counting and width, so the answers must agree with each other. A byte that belongs to no valid
 * sequence counts as one character and one cell throughout. The cuts by cells and by bytes are
 * tried at each limit from zero up to the whole text.
 */
#include "utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

struct Utf8Case {
    const char* row;
    // The sv literals keep the length, so the row with a lone NUL is one byte long and not empty.
    std::string_view bytes;
    std::size_t firstLength;   // decode's answer for the start
    char32_t firstCodePoint;   // when firstLength is not 0
    // True only if the whole view is the start of a single character: "abcdefgh" followed by two
    // bytes of a wide one is invalid, yet not cut short.
    bool cutShort;             // isCutShort of the whole
    bool valid;
    std::size_t characters;
    std::size_t cells;
};

// Rows print as their names.
void PrintTo(const Utf8Case& c, std::ostream* os)
{
    *os << c.row;
}

using namespace std::string_view_literals;

// The second byte decides several rows: after E0 it must be at least A0, so E0 80 can no longer
// become a character and is broken, while E2 82 only lacks its last byte.
const Utf8Case kCases[] = {
    {"Empty", ""sv, 0, 0, false, true, 0, 0},
    {"Ascii", "abc"sv, 1, U'a', false, true, 3, 3},
    {"NulIsAscii", "\0"sv, 1, 0, false, true, 1, 1},
    {"TwoBytes", "\xC3\xA9"sv, 2, 0xE9, false, true, 1, 1},
    {"ThreeBytes", "\xE2\x82\xAC"sv, 3, 0x20AC, false, true, 1, 1},
    {"FourBytes", "\xF0\x9F\x98\x80"sv, 4, 0x1F600, false, true, 1, 2},
    {"ReplacementCharacterItself", "\xEF\xBF\xBD"sv, 3, 0xFFFD, false, true, 1, 1},
    {"HighestCodePoint", "\xF4\x8F\xBF\xBF"sv, 4, 0x10FFFF, false, true, 1, 1},
    {"BeyondU10FFFF", "\xF4\x90\x80\x80"sv, 0, 0, false, false, 4, 4},
    {"LeadBeyondF4", "\xF5\x80\x80\x80"sv, 0, 0, false, false, 4, 4},
    {"OverlongNul", "\xC0\x80"sv, 0, 0, false, false, 2, 2},
    {"OverlongTwoByteLead", "\xC1\xBF"sv, 0, 0, false, false, 2, 2},
    {"OverlongThreeBytes", "\xE0\x80\xAF"sv, 0, 0, false, false, 3, 3},
    {"OverlongFourBytes", "\xF0\x8F\xBF\xBF"sv, 0, 0, false, false, 4, 4},
    {"SmallestThreeByteForm", "\xE0\xA0\x80"sv, 3, 0x800, false, true, 1, 1},
    {"SurrogateHigh", "\xED\xA0\x80"sv, 0, 0, false, false, 3, 3},
    {"SurrogateLow", "\xED\xBF\xBF"sv, 0, 0, false, false, 3, 3},
    {"LastBeforeSurrogates", "\xED\x9F\xBF"sv, 3, 0xD7FF, false, true, 1, 1},
    {"StrayContinuation", "\x80"sv, 0, 0, false, false, 1, 1},
    {"CutShortTwo", "\xC3"sv, 0, 0, true, false, 1, 1},
    {"CutShortThree", "\xE2\x82"sv, 0, 0, true, false, 2, 2},
    {"CutShortFour", "\xF0\x9F\x98"sv, 0, 0, true, false, 3, 3},
    {"CutShortOverlongIsNoStart", "\xE0\x80"sv, 0, 0, false, false, 2, 2},
    {"CutShortSurrogateIsNoStart", "\xED\xA0"sv, 0, 0, false, false, 2, 2},
    {"BrokenByAscii", "\xE2\x82x"sv, 0, 0, false, false, 3, 3},
    {"Latin1Text", "caf\xE9"sv, 1, U'c', false, false, 4, 4},
    {"WideCjk", "\xE6\x97\xA5\xE6\x9C\xAC"sv, 3, 0x65E5, false, true, 2, 4},
    {"FullWidthLetter", "\xEF\xBC\xA1"sv, 3, 0xFF21, false, true, 1, 2},
    {"CombiningMarkTakesNoCell", "e\xCC\x81"sv, 1, U'e', false, true, 2, 1},
    // Past the eight-byte run of ASCII the width is counted a character at a time.
    {"LongAsciiThenWide", "abcdefgh\xE6\x97\xA5"sv, 1, U'a', false, true, 9, 10},
    {"LongAsciiThenCutShort", "abcdefgh\xE6\x97"sv, 1, U'a', false, false, 10, 10},
};

class Utf8Table : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Table, DecodesCountsAndMeasures)
{
    const Utf8Case& c = GetParam();
    // A surrogate value that no row expects, so a decode that reports a length without storing a
    // code point is noticed.
    char32_t cp = 0xDEAD;
    EXPECT_EQ(utf8::decode(c.bytes, &cp), c.firstLength);
    if (c.firstLength != 0) {
        EXPECT_EQ(cp, c.firstCodePoint);
        unsigned char out[4];
        // Must hold before the next line, which reads that many bytes of out; four bytes are
        // enough for the longest sequence.
        ASSERT_EQ(utf8::encode(cp, out), c.firstLength);
        EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(out), c.firstLength), c.bytes.substr(0, c.firstLength));
    }
    EXPECT_EQ(utf8::isCutShort(c.bytes), c.cutShort);
    EXPECT_EQ(utf8::isValid(c.bytes), c.valid);
    EXPECT_EQ(utf8::characters(c.bytes), c.characters);
    EXPECT_EQ(utf8::displayWidth(c.bytes), c.cells);
    // Asking for the full width must return the whole text, including a combining mark at the end
    // that takes no cell of its own.
    EXPECT_EQ(utf8::prefixOfCells(c.bytes, c.cells), c.bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Rows, Utf8Table, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.row); });

TEST(Utf8Cut, NeverEndsInsideACharacterNorSplitsAWideOne)
{
    // The literal is split before "b" because a hex escape would take that letter as another
    // digit. Two cells still give 1 byte, as the wide character needs cells 2 and 3; three cells
    // give 4 bytes.
    const std::string_view text = "a\xE6\x97\xA5" "b\xC3\xA9\xFF"sv;   // a, wide, b, e acute, stray byte
    const std::size_t expected[] = {0, 1, 1, 4, 5, 7, 8};
    for (std::size_t cells = 0; cells < std::size(expected); ++cells)
        EXPECT_EQ(utf8::prefixOfCells(text, cells), expected[cells]) << cells << " cells";
    EXPECT_EQ(utf8::prefixOfCells("e\xCC\x81x"sv, 1), 3u) << "a combining mark stays with its letter";
}

TEST(Utf8Cut, ByBytesStepsBackOnlyOverACutSequence)
{
    // Limits 2 to 4 fall inside the four-byte character and go back to 1. Limit 7 falls between E2
    // and 82, which form no character with the "c" after them, so it stays 7. A limit of 10 is
    // past the end and gives the size, 9.
    const std::string_view text = "a\xF0\x9F\x98\x80" "b\xE2\x82" "c"sv;   // a, a four-byte one, b, a broken one, c
    const std::size_t expected[] = {0, 1, 1, 1, 1, 5, 6, 7, 8, 9, 9};
    for (std::size_t bytes = 0; bytes < std::size(expected); ++bytes)
        EXPECT_EQ(utf8::prefixOfBytes(text, bytes), expected[bytes]) << bytes << " bytes";
}

}  // namespace
