// Patterns, whole words and several texts: one table of cases through every matcher path (the
// literal kernel where the texts allow it, Hyperscan with RE2, RE2 alone), at tiny block sizes too,
// each also checked against a plain reference: RE2 over each line taken alone.
#include "matcher.h"
#include "scannerfixture.h"

#include <re2/re2.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace scannertest;

// Offset and length count bytes from the start of the file, not characters, and lines count from
// 1. In the row CaseBlindNonAscii, Größe begins at 8 because the Ö before it takes two bytes, and
// is 7 long for the same reason.
struct Hit {
    std::int64_t offset;
    std::uint32_t length;
    std::uint64_t line;
    bool operator==(const Hit&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Hit& h)
{
    return os << "{" << h.offset << "," << h.length << " line " << h.line << "}";
}

struct Case {
    // Also becomes the test's name in googletest, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    std::vector<std::string> texts;
    bool regex;
    bool ignoreCase;
    bool words;
    std::string content;
    std::vector<Hit> expected;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

std::string repeat(std::size_t n, char c)
{
    return std::string(n, c);
}

std::vector<Case> cases()
{
    // 306 bytes, far longer than the small blocks. In its row the line starts at offset 2, so
    // needle is at 2 + 200 = 202 and the next line begins at 2 + 306 + 1 = 309.
    const std::string longLine = repeat(200, '-') + "needle" + repeat(100, '-');
    // The first such line has no b or c and so no match, yet (a\|aa)* can divide it in a huge
    // number of ways; an engine that backtracks would not finish. The second matches whole: 65536
    // + 1 bytes from offset 65537.
    const std::string as = repeat(65536, 'a');
    return {
        {"TypeNames", {"\\w+_t\\b"}, true, false, false, "size_t n;\nssize_t_x uint8_t\n",
         {{0, 6, 1}, {20, 7, 2}}},
        {"ClassesAndRuns", {"[A-Z][a-z]+Error"}, true, false, false, "x TypeError\nValueErrorX\nerror\n",
         {{2, 9, 1}, {12, 10, 2}}},
        {"AnchorsAreTheLines", {"^#include <sys/"}, true, false, false,
         "#include <sys/a.h>\n #include <sys/b.h>\n#include <sys/c.h>", {{0, 14, 1}, {39, 14, 3}}},
        {"EndAnchorAtEachLineFeed", {"h>$"}, true, false, false, "a.h>\nb.h> \nc.h>", {{2, 2, 1}, {13, 2, 3}}},
        {"MatchesAtBlockEdgesAndAcrossThem", {"ab+c"}, true, false, false, "xabbbc\nabc abbc\nabbbbbbbbbbbbbbbbbbc\n",
         {{1, 5, 1}, {7, 3, 2}, {11, 4, 2}, {16, 20, 3}}},
        {"LineLongerThanABlock", {"ne+dle"}, true, false, false, "x\n" + longLine + "\nneedle\n",
         {{202, 6, 2}, {309, 6, 3}}},
        {"NoMatchSpansALineEnd", {"a\\s+b", "a.b"}, true, false, false, "a\nb\na b\n", {{4, 3, 3}}},
        {"CrLfLinesKeepTheirCarriageReturn", {"\\w+$", "\\w+\\r$"}, true, false, false, "ab\r\ncd\r\n",
         {{0, 3, 1}, {4, 3, 2}}},
        {"CrOnlyFileIsOneLine", {"^\\w"}, true, false, false, "ab\rcd\r", {{0, 1, 1}}},
        {"BinaryFileIsSearchedAlike", {"[a-z]{3}"}, true, false, false, std::string("\0\x01xyz\nabc", 9),
         {{2, 3, 1}, {6, 3, 2}}},
        {"EmptyMatchOncePerLineAtItsStart", {"x*"}, true, false, false, "a\nxx\n\nb",
         {{0, 0, 1}, {2, 2, 2}, {5, 0, 3}, {6, 0, 4}}},
        {"EmptyMatchElsewhereIsPassedBy", {"x*"}, true, false, false, "axxb\n", {{0, 0, 1}, {1, 2, 1}}},
        {"CaseBlindNonAscii", {"größe"}, true, true, false, "GRÖSSE Größe GRÖßE\n", {{8, 7, 1}, {16, 7, 1}}},
        {"CaseBlindKelvinSign", {"k+"}, true, true, false, "\xE2\x84\xAA\nK\n", {{0, 3, 1}, {4, 1, 2}}},
        {"CaseBlindByItsOwnFlag", {"(?i)k+"}, true, false, false, "\xE2\x84\xAA\nK\n", {{0, 3, 1}, {4, 1, 2}}},
        {"LiteralFoldsAsciiOnly", {"k", "x"}, false, true, false, "\xE2\x84\xAA K\n", {{4, 1, 1}}},
        {"BytesThatAreNotUtf8HideNothing", {"fo+"}, true, false, false, "\xFF\xFE" "foo\xFF\xC3(foo\n",
         {{2, 3, 1}, {8, 3, 1}}},
        {"WholeWordsAtTheStartAndEndOfTheFile", {"foo"}, false, false, true, "foo bar foo", {{0, 3, 1}, {8, 3, 1}}},
        {"WholeWordsNeedNonWordBytesAround", {"foo"}, false, false, true, "foobar _foo foo_ xfoo (foo)\nfoo\n",
         {{23, 3, 1}, {28, 3, 2}}},
        {"HighBytesAreWordCharacters", {"gr"}, false, false, true, "größe gr\xC3\n gr", {{13, 2, 2}}},
        {"WholeWordPatternTriesLongerAlternatives", {"ab|abc"}, true, false, true, "abc ab abcd\n",
         {{0, 3, 1}, {4, 2, 1}}},
        {"WholeWordsSideBySide", {"[-+]"}, true, false, true, " -+ a\n", {{1, 1, 1}, {2, 1, 1}}},
        {"SeveralTextsThatOverlap", {"abc", "bcd"}, false, false, false, "abcd bcd\n", {{0, 3, 1}, {5, 3, 1}}},
        {"SeveralTextsFirstListedWins", {"ab", "abc"}, false, false, false, "abc\n", {{0, 2, 1}}},
        {"SeveralTextsLeftmostWins", {"bc", "abcd"}, false, false, false, "abcd\n", {{0, 4, 1}}},
        {"SeveralTextsQuoteTheirBytes", {"a.b", "(x"}, false, true, false, "axb A.B (X\n", {{4, 3, 1}, {8, 2, 1}}},
        {"SeveralPatterns", {"[0-9]+", "id"}, true, false, false, "id 42\n", {{0, 2, 1}, {3, 2, 1}}},
        {"PlainPatternIsTheLiteral", {"size"}, true, false, false, "sizes size\n", {{0, 4, 1}, {6, 4, 1}}},
        {"AdversarialLineOfA", {"(a|aa)*[bc]"}, true, false, false, as + "\n" + as + "b\n",
         {{65537, 65537, 2}}},
    };
}

// The reference: each line (split at line feeds) taken alone, RE2's leftmost-first matches from
// left to right; an empty match only at the line's start; whole words tried at each start whose
// byte before is no word byte, with RE2 anchored there.
std::vector<Hit> reference(const Case& c)
{
    std::string pattern;
    RE2::Options options;
    options.set_log_errors(false);
    if (c.regex) {
        options.set_case_sensitive(!c.ignoreCase);
        // Each text gets its own group, which keeps its alternatives and a flag such as (?i) from
        // reaching into the next text. The groups capture nothing, so the added ones don't shift
        // the capture numbers used below.
        for (const std::string& t : c.texts)
            pattern += (pattern.empty() ? "(?:" : "|(?:") + t + ")";
    } else {
        // Latin-1 makes each byte one character, so a literal is compared byte by byte even where
        // the line is not valid UTF-8.
        options.set_encoding(RE2::Options::EncodingLatin1);
        for (const std::string& t : c.texts) {
            std::string q;
            for (const char ch : t) {
                const bool letter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
                // Case is folded by hand for ASCII letters alone: k becomes [Kk], which leaves the
                // Kelvin sign unmatched, while a dot is quoted and matches only a dot.
                q += c.ignoreCase && letter ? std::string("[") + char(ch & ~0x20) + char(ch | 0x20) + "]"
                                            : RE2::QuoteMeta(std::string(1, ch));
            }
            pattern += (pattern.empty() ? "" : "|") + q;
        }
    }
    const RE2 plain(pattern, options);
    // A whole word must be followed by the end of the line or an ASCII byte that is no letter,
    // digit or underscore. Bytes from 0x80 up are not in the class and so count as word bytes.
    // Because the condition is part of the pattern, RE2 goes on to a longer alternative when a
    // shorter one fails it: ab\|abc finds abc in "abc".
    const RE2 word("(" + pattern + ")(?:$|[\\x00-/:-@\\[-^`{-\\x7f])", options);
    EXPECT_TRUE(plain.ok()) << plain.error();
    std::vector<Hit> hits;
    std::size_t ls = 0;
    std::uint64_t line = 1;
    // Content that ends in a line feed has no further empty line after it, since ls then equals
    // the size. An empty line in the middle is still visited.
    while (ls < c.content.size()) {
        std::size_t le = c.content.find('\n', ls);
        if (le == std::string::npos)
            le = c.content.size();
        const re2::StringPiece text(c.content.data() + ls, le - ls);
        std::size_t p = 0;
        // The bound is inclusive so that an empty line, where p and the size are both 0, is tried
        // once for an empty match.
        while (p <= text.size()) {
            re2::StringPiece m[2];
            if (!c.words) {
                // The whole line is passed with a start position, not cut at p, so that ^ and \b
                // still judge by the bytes before p.
                if (!plain.Match(text, p, text.size(), RE2::UNANCHORED, m, 1))
                    break;
            } else {
                // The loop's ++p runs once more after a hit, leaving p one past the start of the
                // match. Nothing depends on that, as p is set again from s below.
                bool hit = false;
                for (; p <= text.size() && !hit; ++p)
                    hit = (p == 0 || !isWordByte(static_cast<unsigned char>(text[p - 1]))) &&
                          word.Match(text, p, text.size(), RE2::ANCHOR_START, m, 2);
                if (!hit)
                    break;
                // The full match may include the byte after the word, so the hit is taken from
                // group 1.
                m[0] = m[1];
            }
            const auto s = static_cast<std::size_t>(m[0].data() - text.data());
            // For x* on "axxb" this keeps the empty match at 0 and the xx at 1, then passes by the
            // empty ones at 3 and 4.
            if (m[0].empty() && s != 0) {
                p = s + 1;
                continue;
            }
            hits.push_back({static_cast<std::int64_t>(ls + s), static_cast<std::uint32_t>(m[0].size()), line});
            // An empty match has to move p by one, or the same place would be found for ever.
            p = s + (m[0].empty() ? 1 : m[0].size());
        }
        ls = le + 1;
        ++line;
    }
    return hits;
}

class Patterns : public Scanner, public ::testing::WithParamInterface<Case> {
protected:
    // ActiveMatcher and the RE2-only switch outlive a single test, so both are put back here, even
    // when an assertion ended the test early.
    void TearDown() override
    {
        ActiveMatcher = nullptr;
        forceRe2Only(false);
        Scanner::TearDown();
    }

    // Scans the case's content with `matcher` (null: the literal kernel of the first text).
    std::vector<Hit> scanWith(const Case& c, const Matcher* matcher, std::size_t blockSize)
    {
        file("F.TXT", c.content);
        // The hits are read from index 0 of the table below, so records of an earlier scan must
        // not remain in it.
        EXPECT_EQ(resetStore(), 0);
        DirRecorded = 0;
        Settings.IgnoreCase = c.ignoreCase;
        Settings.WholeWords = c.words;
        // Only the first text goes in here; any others reach the scan through the matcher.
        std::strcpy(Settings.LastSearch, c.texts[0].c_str());
        ActiveMatcher = matcher;
        dos::FindEntry entry{0, 0, c.content.size(), 0x20, "F.TXT"};
        EXPECT_EQ(scanFile(sink, "D:\\F.TXT", c.texts[0].size(), entry, blockSize), 0);
        // The matcher belongs to the caller and may be destroyed soon after this returns, so the
        // global must not keep pointing at it.
        ActiveMatcher = nullptr;
        std::vector<Hit> hits;
        for (int i = 0; i < App.RecordCount; ++i) {
            const MatchRecord& r = MatchTable[static_cast<std::size_t>(i)];
            // Directory records share the table with the matches and are told apart by this value
            // alone.
            if (r.value != kDirectoryRecord)
                hits.push_back({r.value, r.length, r.line});
        }
        return hits;
    }
};

TEST_P(Patterns, EveryPathFindsTheReferenceMatches)
{
    const Case& c = GetParam();
    // Checked before any engine runs, so that a wrong row is reported as such and not as a scanner
    // failure.
    ASSERT_EQ(reference(c), c.expected) << "the reference disagrees with the table";
    MatchRequest request{c.texts, c.regex, c.ignoreCase, c.words};
    // The small sizes put block edges inside lines and matches: with blocks of 2, the five bytes
    // of abbbc are spread over at least three.
    const std::size_t blocks[] = {kReadBufferSize, 61, 16, 5, 2};
    for (const bool re2Alone : {false, true}) {
        forceRe2Only(re2Alone);
        std::string error;
        // A null matcher means either that the literal kernel should be used or that the text was
        // refused. Only the error tells which, so it is checked before the null is acted on.
        const std::unique_ptr<Matcher> matcher = makeMatcher(request, &error);
        ASSERT_EQ(error, "");
        // For a literal of four bytes such as size, the test below skips blocks of 5 and 2 but
        // keeps 16 and 61.
        for (const std::size_t block : blocks) {
            // A literal needs blocks longer than itself; a pattern takes any.
            if (!matcher && block <= c.texts[0].size() + 1)
                continue;
            EXPECT_EQ(scanWith(c, matcher.get(), block), c.expected)
                << (matcher ? patternEngineName() : "literal kernel") << ", blocks of " << block;
        }
        if (!matcher && c.texts.size() == 1) {
            // The literal also as an alternation of itself, through the pattern matcher.
            MatchRequest twice = request;
            // A second copy of the text forces a matcher to be built, but cannot add or move a
            // match, so the same expected hits apply.
            twice.texts.push_back(c.texts[0]);
            const std::unique_ptr<Matcher> alternation = makeMatcher(twice, &error);
            ASSERT_TRUE(alternation);
            for (const std::size_t block : blocks)
                EXPECT_EQ(scanWith(c, alternation.get(), block), c.expected)
                    << patternEngineName() << " alternation, blocks of " << block;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Patterns, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(PatternCompile, RefusedPatternsNameTheConstructAndAreNeverLiterals)
{
    struct Row {
        const char* pattern;
        const char* named;
    };
    for (const Row& row : {Row{"(a)\\1", "\\1"}, Row{"foo(?=bar)", "(?="}, Row{"(?<!x)y", "(?<"}, Row{"a(b", "missing )"}}) {
        std::string error;
        // The fields are the texts, then regex, ignoreCase and words. A refusal is a null result
        // with an error that quotes the offending construct.
        EXPECT_FALSE(makeMatcher({{row.pattern}, true, false, false}, &error)) << row.pattern;
        EXPECT_NE(error.find(row.named), std::string::npos) << row.pattern << ": " << error;
    }
    // One bad text among several refuses the search; as literals, the same texts are fine.
    std::string error;
    // Each text has to be checked by itself: wrapped in a group, a)\|(b would become (?:a)\|(b),
    // which is balanced and would compile with a different meaning.
    EXPECT_FALSE(makeMatcher({{"ok", "a)|(b"}, true, false, false}, &error));
    EXPECT_NE(error, "");
    EXPECT_TRUE(makeMatcher({{"ok", "a)|(b"}, false, false, false}, &error));
    EXPECT_EQ(error, "");
}

TEST(PatternCompile, PlainPatternsAndSingleLiteralsUseTheLiteralKernel)
{
    std::string error;
    // Null with an empty error stands for the literal kernel. A pattern without operators
    // qualifies, also when case is ignored and whole words are asked for.
    EXPECT_FALSE(makeMatcher({{"size_t"}, true, false, false}, &error));
    EXPECT_FALSE(makeMatcher({{"size_t"}, true, true, true}, &error));
    EXPECT_FALSE(makeMatcher({{"a.b"}, false, false, false}, &error));
    EXPECT_TRUE(makeMatcher({{"a.b"}, true, false, false}, &error));
    // Case-blind, a non-ASCII text folds as RE2 folds, which the kernel cannot.
    EXPECT_TRUE(makeMatcher({{"größe"}, true, true, false}, &error));
    // With case respected there is nothing to fold, so the same non-ASCII text is plain bytes to
    // the kernel.
    EXPECT_FALSE(makeMatcher({{"größe"}, true, false, false}, &error));
    EXPECT_EQ(error, "");
}

}  // namespace
