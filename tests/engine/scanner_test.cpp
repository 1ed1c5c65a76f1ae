#include "enginefixture.h"
#include "pathspec.h"
#include "scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// What a scan leaves in the store, in comparable form.
struct Found {
    bool directory;
    std::string text;
    std::int64_t value;
    std::uint32_t line;
    std::int32_t binary;
    bool operator==(const Found&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Found& f)
{
    os << (f.directory ? "dir " : "match ") << f.value << " line " << f.line << " bin " << f.binary << " \"";
    for (unsigned char c : f.text)
        os << (c >= 0x20 && c < 0x7F ? std::string(1, char(c)) : "\\x" + std::to_string(c));
    return os << "\"";
}

struct ScanResult {
    std::vector<Found> found;
    std::uint32_t matchCount = 0;
    bool hadMatch = false;
    bool operator==(const ScanResult&) const = default;
};

// The scanner's steps as written, byte by byte: read a block, test every start position with the
// binary test before it, keep the text window, skip past a match, count line feeds, overlap the
// next block at the first untested position. With the fixes: the kept text also ends at a line
// feed, control bytes become "." in the kept text only, and the kept text always holds the whole
// match (up to the end of the data, or moved to end with the match).
ScanResult referenceScan(const std::string& file, const std::string& text, bool ignoreCase, bool firstOnly,
                         std::size_t blockSize)
{
    auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : int(c); };
    auto isBinaryByte = [](unsigned char c) { return c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0C && c != 0x0D; };
    ScanResult r;
    const std::size_t L = text.size();
    std::size_t readPos = 0;
    std::uint64_t offset = 0;
    std::uint32_t line = 1;
    bool binary = false, dirRecorded = false;
    std::vector<unsigned char> buf(blockSize);
    for (;;) {
        const std::size_t n = std::min(blockSize, file.size() - readPos);
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(readPos), n, buf.begin());
        readPos += n;
        if (n < L)
            break;
        std::size_t lineStart = 0;
        std::size_t p = 0;
        bool stop = false;
        while (p <= n - L) {
            if (!binary && isBinaryByte(buf[p]))
                binary = true;
            bool match = true;
            for (std::size_t i = 0; i < L; ++i) {
                const unsigned char a = buf[p + i], b = static_cast<unsigned char>(text[i]);
                if (ignoreCase ? fold(a) != fold(b) : a != b) {
                    match = false;
                    break;
                }
            }
            std::size_t current = p;
            if (match) {
                if (binary)
                    lineStart = p < 16 ? 0 : p - 16;
                if (!dirRecorded) {
                    dirRecorded = true;
                    r.found.push_back({true, "D:\\", -1, 0, 0});
                }
                // Up to 96 bytes from the line start to the end of the data; when the match ends
                // beyond them, the 96 bytes that end with the match.
                std::size_t s = lineStart;
                const std::size_t c = std::min<std::size_t>(n - s, 96);
                if (s + c < p + L)
                    s = p + L - c;
                ++r.matchCount;
                std::string window(buf.begin() + static_cast<std::ptrdiff_t>(s),
                                   buf.begin() + static_cast<std::ptrdiff_t>(s + c));
                if (binary)
                    for (char& ch : window)
                        if (static_cast<unsigned char>(ch) < 0x20)
                            ch = '.';
                std::string kept = window;
                if (!binary)
                    kept = kept.substr(0, kept.find_first_of(std::string("\r\n\0", 3)));
                r.found.push_back({false, kept, static_cast<std::int64_t>(offset + p), line, binary ? 1 : 0});
                r.hadMatch = true;
                current = p + L - 1;
            }
            if (buf[current] == '\n' || buf[current] == '\r') {
                if (!binary)
                    lineStart = current + 1;
                if (buf[current] == '\n')
                    ++line;
            }
            p = current + 1;
            if (firstOnly && r.hadMatch) {
                stop = true;
                break;
            }
        }
        if (stop || n < blockSize)
            break;
        readPos -= n - p;
        offset += p;
    }
    return r;
}

class Scanner : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        buffer.reset(new unsigned char[kReadBufferSize]);
        ReadBuffer = buffer.get();
        CurDirText = "D:\\";
    }
    void TearDown() override
    {
        ReadBuffer = nullptr;
        EngineFixture::TearDown();
    }

    // Scans `content` as the file D:\F.BIN with a fresh store; the text is given as typed and
    // upper-cased for IgnoreCase as the search run does.
    ScanResult scan(const std::string& content, const std::string& text, bool ignoreCase, bool firstOnly,
                    std::size_t blockSize = kReadBufferSize)
    {
        file("F.BIN", content);
        EXPECT_EQ(resetStore(), 0);
        DirRecorded = 0;
        RequestRun.Running = true;
        Settings.IgnoreCase = ignoreCase;
        FirstOnly = firstOnly;
        std::strcpy(Settings.LastSearch, text.c_str());
        if (ignoreCase)
            dos::upperAscii(Settings.LastSearch);
        dos::FindEntry entry{0, 0, content.size(), 0x20, "F.BIN"};
        lastCode = scanFile(sink, "D:\\F.BIN", text.size(), entry, blockSize);
        ScanResult r;
        for (int i = 0; i < App.RecordCount; ++i) {
            const MatchRecord& m = MatchTable[static_cast<std::size_t>(i)];
            const bool dir = m.value == kDirectoryRecord;
            r.found.push_back({dir, m.text, m.value, dir ? 0 : m.line, dir ? 0 : m.binary});
        }
        r.matchCount = App.MatchCount;
        r.hadMatch = NameCount == 1;
        EXPECT_EQ(App.FileCount, 1u);
        EXPECT_EQ(App.ListCount, App.RecordCount);
        return r;
    }

    std::unique_ptr<unsigned char[]> buffer;
    int lastCode = 0;
};

// Block sizes every case runs at: the default and several tiny ones (never below the text).
std::vector<std::size_t> blockSizesFor(std::size_t textLength)
{
    std::vector<std::size_t> sizes{kReadBufferSize};
    for (std::size_t b : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{16}, std::size_t{61}})
        if (b >= textLength)
            sizes.push_back(b);
    sizes.push_back(textLength + 1);
    return sizes;
}

struct Case {
    const char* name;
    std::string content;
    std::string text;
    bool ignoreCase;
    bool firstOnly;
    std::vector<Found> expected;   // the matches, without the directory record
};

std::string lines(int count, const std::string& each)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += each;
    return s;
}

std::vector<Case> cases()
{
    std::vector<Case> c;
    c.push_back({"RepeatsDoNotOverlap", "abcabc", "abc", false, false,
                 {{false, "abcabc", 0, 1, 0}, {false, "abcabc", 3, 1, 0}}});
    c.push_back({"PairsInARun", "aaaa", "aa", false, false, {{false, "aaaa", 0, 1, 0}, {false, "aaaa", 2, 1, 0}}});
    c.push_back({"IgnoreCaseFoldsAsciiOnly", "main Main MAIN \xE4\n", "MAIN", true, false,
                 {{false, "main Main MAIN \xE4", 0, 1, 0}, {false, "main Main MAIN \xE4", 5, 1, 0},
                  {false, "main Main MAIN \xE4", 10, 1, 0}}});
    c.push_back({"HighBytesAreNotFolded", "x\xE4y", "\xC4", true, false, {}});
    c.push_back({"CaseMattersWithoutIgnoreCase", "main MAIN", "MAIN", false, false,
                 {{false, "main MAIN", 5, 1, 0}}});
    {
        std::string s = lines(11, "line\r\n") + "1234needle rest\r\nnext";
        c.push_back({"LineTwelveTextEndsAtCarriageReturn", s, "needle", false, false,
                     {{false, "1234needle rest", 70, 12, 0}}});
    }
    {
        std::string s = lines(2, "x\n") + "1234needle rest\nnext";
        c.push_back({"TextEndsAtBareLineFeed", s, "needle", false, false, {{false, "1234needle rest", 8, 3, 0}}});
    }
    {
        std::string s = lines(2, "x\r") + "ab\n";
        c.push_back({"BareCarriageReturnStartsTextNotLine", s, "b", false, false, {{false, "ab", 5, 1, 0}}});
    }
    {
        std::string line(300, '-');
        line.replace(200, 3, "XYZ");
        // The 96 bytes of kept text are moved to end with the match.
        c.push_back({"LongLineMovesWindow", line + "\n", "XYZ", false, false,
                     {{false, line.substr(107, 96), 200, 1, 0}}});
    }
    {
        std::string s = std::string("head\n") + '\0' + "0123456789abcdefghij\tTARGET tail";
        c.push_back({"NulMakesBinaryAndShowsControlsAsDots", s, "TARGET", false, false,
                     {{false, "56789abcdefghij.TARGET tail", 27, 2, 1}}});
    }
    {
        std::string s = std::string("\x01") + "AB\tC AB\tC";
        // Dots replace control bytes in the kept text only; later matches see the file's bytes.
        c.push_back({"BinaryDotsNeverReachTheBuffer", s, "AB\tC", false, false,
                     {{false, ".AB.C AB.C", 1, 1, 1}, {false, ".AB.C AB.C", 6, 1, 1}}});
        c.push_back({"BinaryDotDoesNotMatchATab", std::string("\x01") + "X.Y X\tY", "X.Y", false, false,
                     {{false, ".X.Y X.Y", 1, 1, 1}}});
    }
    c.push_back({"OneByteAtTheEndAfterALineEnd", "a\nX", "X", false, false, {{false, "X", 2, 2, 0}}});
    c.push_back({"FirstOnlyStopsAtTheFirst", lines(10, "hit\n"), "hit", false, true, {{false, "hit", 0, 1, 0}}});
    c.push_back({"EmptyFile", "", "abc", false, false, {}});
    c.push_back({"ShorterThanText", "ab", "abc", false, false, {}});
    c.push_back({"ShortTextAtEnd", "xxab", "ab", false, false, {{false, "xxab", 2, 1, 0}}});
    return c;
}

TEST_F(Scanner, CaseTableAtEveryBlockSize)
{
    for (const Case& c : cases()) {
        for (std::size_t block : blockSizesFor(c.text.size())) {
            SCOPED_TRACE(std::string(c.name) + " at block size " + std::to_string(block));
            const ScanResult got = scan(c.content, c.text, c.ignoreCase, c.firstOnly, block);
            EXPECT_EQ(lastCode, 0);
            std::vector<Found> matches;
            for (const Found& f : got.found)
                if (!f.directory)
                    matches.push_back(f);
            if (block >= 97 + 16)   // the kept texts of tiny blocks are cut by the block
                EXPECT_EQ(matches, c.expected);
            else
                ASSERT_EQ(matches.size(), c.expected.size());
            for (std::size_t i = 0; i < std::min(matches.size(), c.expected.size()); ++i) {
                EXPECT_EQ(matches[i].value, c.expected[i].value);
                EXPECT_EQ(matches[i].line, c.expected[i].line);
                EXPECT_EQ(matches[i].binary, c.expected[i].binary);
            }
            EXPECT_EQ(got.matchCount, c.expected.size());
            EXPECT_EQ(got, referenceScan(c.content, c.text, c.ignoreCase, c.firstOnly, block));
        }
    }
}

TEST_F(Scanner, BlockBoundaryOfTheDefaultBlock)
{
    // 70,000 bytes and a text of 5: a match at 65,530 is the last start of the first block, a line
    // feed at 65,529 is counted once, a match at 65,533 straddles the boundary.
    std::string s(70000, '.');
    s[65529] = '\n';
    s.replace(65530, 5, "QWERT");
    ScanResult r = scan(s, "QWERT", false, false);
    ASSERT_EQ(r.matchCount, 1u);
    EXPECT_EQ(r.found[1].value, 65530);
    EXPECT_EQ(r.found[1].line, 2u);

    s.replace(65530, 5, ".....");
    s.replace(65533, 5, "QWERT");
    s[69000] = '\n';
    s.replace(69500, 5, "QWERT");
    r = scan(s, "QWERT", false, false);
    ASSERT_EQ(r.matchCount, 2u);
    EXPECT_EQ(r.found[1].value, 65533);
    EXPECT_EQ(r.found[1].line, 2u);
    // The second block starts two bytes before the match, and so does its text.
    EXPECT_EQ(r.found[1].text.substr(0, 7), "..QWERT");
    EXPECT_EQ(r.found[2].value, 69500);
    EXPECT_EQ(r.found[2].line, 3u);
    EXPECT_EQ(r, referenceScan(s, "QWERT", false, false, kReadBufferSize));
}

TEST_F(Scanner, EmptyFileIsCountedWithoutRecords)
{
    const ScanResult r = scan("", "abc", false, false);
    EXPECT_TRUE(r.found.empty());
    EXPECT_EQ(App.FileCount, 1u);
    ASSERT_EQ(sink.progress.size(), 1u);
    EXPECT_EQ(sink.progress[0].text, "D:\\F.BIN");
}

TEST_F(Scanner, UnopenableFilesArePassedOverUncounted)
{
    tree.dir("d/SUBDIR");
    dos::FindEntry entry{0, 0, 0, 0x10, "SUBDIR"};
    Settings.IgnoreCase = 0;
    std::strcpy(Settings.LastSearch, "x");
    EXPECT_EQ(scanFile(sink, "D:\\SUBDIR", 1, entry), 0);
    EXPECT_EQ(scanFile(sink, "D:\\MISSING.TXT", 1, entry), 0);
    EXPECT_EQ(App.FileCount, 0u);
    EXPECT_TRUE(sink.progress.empty());
}

// Random inputs over a small alphabet of letters, line ends, NULs, dots, tabs and high bytes,
// at the sizes around the text length and the default block, compared with the reference.
TEST_F(Scanner, MatchesTheReferenceOnRandomInputs)
{
    std::mt19937 rng(20240521);
    // Half the inputs hold no byte that makes a file binary, so text-mode windows get exercised.
    const std::string controlAlphabet("aAbB\r\n\r\n\0.\t \xE4\xC4xyz", 18);
    const std::string plainAlphabet("aAbB\r\n\r\n\f.\t \xE4\xC4xyz", 18);
    const std::string patternAlphabet("aAbB.\t\xE4", 7);
    auto randomText = [&](std::size_t n, const std::string& from) {
        std::string s(n, ' ');
        for (char& ch : s)
            ch = from[rng() % from.size()];
        return s;
    };
    for (int round = 0; round < 400; ++round) {
        const std::size_t L = 1 + rng() % 4;
        std::string text = randomText(L, patternAlphabet);
        std::size_t size;
        switch (round % 8) {
        case 0: size = L - 1; break;
        case 1: size = L; break;
        default: size = rng() % 400; break;
        }
        std::string content = randomText(size, round % 2 ? controlAlphabet : plainAlphabet);
        // Plant copies of the text so that matches are frequent.
        for (int k = 0; k < 6 && content.size() >= L; ++k)
            content.replace(rng() % (content.size() - L + 1), L, text);
        const bool ignoreCase = rng() % 2;
        const bool firstOnly = rng() % 5 == 0;
        const auto sizes = blockSizesFor(L);
        const std::size_t block = sizes[rng() % sizes.size()];
        SCOPED_TRACE("round " + std::to_string(round) + " block " + std::to_string(block));
        // The scanner gets the text upper-cased when ignoring case; the reference folds both.
        const ScanResult got = scan(content, text, ignoreCase, firstOnly, block);
        ASSERT_EQ(got, referenceScan(content, text, ignoreCase, firstOnly, block));
    }
    // The sizes around the default block.
    for (std::size_t size : {std::size_t{65534}, std::size_t{65535}, std::size_t{65536}, std::size_t{200000}})
    for (const std::string* alphabet : {&controlAlphabet, &plainAlphabet}) {
        std::string content = randomText(size, *alphabet);
        const std::string text = "ab";
        for (std::size_t at : {std::size_t{0}, size / 2, std::size_t{65533}, std::size_t{65534}, size - 2})
            if (at + 2 <= size)
                content.replace(at, 2, text);
        for (bool ignoreCase : {false, true}) {
            SCOPED_TRACE("size " + std::to_string(size));
            ASSERT_EQ(scan(content, text, ignoreCase, false), referenceScan(content, text, ignoreCase, false, kReadBufferSize));
        }
    }
}

}  // namespace
