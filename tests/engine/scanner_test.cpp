#include "filescan.h"
#include "scannerfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace scannertest;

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
    {
        // The line end and the match lie in different pieces of the block's vector passes.
        std::string s = std::string(16380, 'x') + "\n" + std::string(19, 'y') + "NEEDLE\n";
        c.push_back({"LineStartFromAnEarlierStretch", s, "NEEDLE", false, false,
                     {{false, std::string(19, 'y') + "NEEDLE", 16400, 2, 0}}});
    }
    // Line feeds inside a match count for every line after it, and a line end inside a match
    // starts the next match's text.
    c.push_back({"LineFeedInsideAMatchIsCounted", "o\nb\no\nb\n", "o\nb", false, false,
                 {{false, "o", 0, 1, 0}, {false, "o", 4, 3, 0}}});
    c.push_back({"TextAfterACarriageReturnInsideAMatch", "xo\rbyyo\rb", "o\rb", false, false,
                 {{false, "xo", 1, 1, 0}, {false, "byyo", 6, 1, 0}}});
    {
        // Tiny blocks begin and end inside the line: its text is the same at every block size.
        const std::string line = std::string(40, 'a') + "NEEDLE" + std::string(20, 'b');
        c.push_back({"KeptTextDoesNotDependOnBlockBoundaries", "first line\n" + line + "\nlast", "NEEDLE", false,
                     false, {{false, line, 51, 2, 0}}});
        std::string bin = std::string("\x01") + std::string(30, 'z') + "NEEDLE" + std::string(100, 'y');
        c.push_back({"BinaryTextDoesNotDependOnBlockBoundaries", bin, "NEEDLE", false, false,
                     {{false, bin.substr(15, 96), 31, 1, 1}}});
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
            EXPECT_EQ(matches, c.expected);
            EXPECT_EQ(got.matchCount, c.expected.size());
            EXPECT_EQ(got, referenceScan(c.content, c.text, c.ignoreCase, c.firstOnly, block));
        }
    }
}

// Where each match's line begins, as the column of --vimgrep and --json needs it: after the last
// line feed before the match, or unknown (the front end then reads the file back), never wrong.
TEST_F(Scanner, LineStartIsRightOrUnknownAtEveryBlockSize)
{
    auto check = [&](const std::string& content, const std::string& text, bool ignoreCase, std::size_t block) {
        scan(content, text, ignoreCase, false, block);
        std::size_t known = 0;
        for (int i = 0; i < App.RecordCount; ++i) {
            const MatchRecord& m = MatchTable[static_cast<std::size_t>(i)];
            if (m.value == kDirectoryRecord || m.lineStart == kUnknownLineStart)
                continue;
            const std::size_t lf = content.rfind('\n', static_cast<std::size_t>(m.value) - (m.value > 0 ? 1 : 0));
            const std::uint64_t expected = m.value == 0 || lf == std::string::npos ? 0 : lf + 1;
            EXPECT_EQ(m.lineStart, expected) << "match at " << m.value;
            ++known;
        }
        return known;
    };
    for (const Case& c : cases())
        for (std::size_t block : blockSizesFor(c.text.size())) {
            SCOPED_TRACE(std::string(c.name) + " at block size " + std::to_string(block));
            check(c.content, c.text, c.ignoreCase, block);
        }
    // Lines shorter than a block: a line start is unknown only where a block begins after it and
    // before the line's first match (two here), CRLF text as well.
    std::string many;
    for (int i = 0; i < 3000; ++i)
        many += std::string(static_cast<std::size_t>(i % 37), 'x') + "ab ab\r\nab\n";
    EXPECT_GE(check(many, "ab", false, kReadBufferSize), 8990u);
    EXPECT_EQ(check("ab\ncd ab ab\nab", "ab", false, kReadBufferSize), 4u);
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
    // The second block starts two bytes before the match; the text starts with the line.
    EXPECT_EQ(r.found[1].text.substr(0, 8), "...QWERT");
    EXPECT_EQ(r.found[2].value, 69500);
    EXPECT_EQ(r.found[2].line, 3u);
    EXPECT_EQ(r, referenceScan(s, "QWERT", false, false, kReadBufferSize));
}

// A match 40 bytes into a line that the first default block cuts, 4 bytes before its end: the
// second block begins 36 bytes into the line, the text with the line.
TEST_F(Scanner, KeptTextStartsWithTheLineAcrossTheDefaultBlock)
{
    std::string s(70000, 'x');
    s[65494] = '\n';
    s.replace(65535, 5, "QWERT");
    const ScanResult r = scan(s, "QWERT", false, false);
    ASSERT_EQ(r.matchCount, 1u);
    EXPECT_EQ(r.found[1].value, 65535);
    EXPECT_EQ(r.found[1].text, s.substr(65495, 96));
    EXPECT_EQ(r, referenceScan(s, "QWERT", false, false, kReadBufferSize));
}

// Text with CR LF lines and a match of "QWERT" in blocks 1 and 3 of the default block only: block
// 2 holds none, and a NUL in it makes the file binary from there on.
std::string sparseFile()
{
    std::string s;
    while (s.size() < 300000)
        s += "some text\r\n";
    s.replace(100, 5, "QWERT");
    s[70000] = '\0';
    s.replace(140000, 5, "QWERT");
    s.replace(140020, 5, "QWERT");
    s.replace(250000, 5, "QWERT");
    return s;
}

TEST_F(Scanner, LinesAndBinaryOfSkippedBlocksReachTheNextMatch)
{
    std::string s = sparseFile();
    for (std::size_t block : {kReadBufferSize, std::size_t{4096}, std::size_t{61}, std::size_t{6}}) {
        SCOPED_TRACE("block size " + std::to_string(block));
        EXPECT_EQ(scan(s, "QWERT", false, false, block), referenceScan(s, "QWERT", false, false, block));
        EXPECT_EQ(scan(s, "qwert", true, true, block), referenceScan(s, "qwert", true, true, block));
    }
    const ScanResult r = scan(s, "QWERT", false, false);
    ASSERT_EQ(r.matchCount, 4u);
    EXPECT_EQ(r.found[2].line, 140000u / 11 + 1);
    EXPECT_EQ(r.found[2].binary, 1);
}

// A read that fails from an offset on: the bytes before it read again as they did the first time,
// and the error is the one of the first block that fails.
TEST_F(Scanner, ReadErrorAfterSkippedBlocks)
{
    const std::string s = sparseFile();
    const std::size_t step = kReadBufferSize - 4;   // no match straddles a block end
    for (std::uint64_t from : {std::uint64_t{100000}, std::uint64_t{150000}}) {
        SCOPED_TRACE("reads fail from " + std::to_string(from));
        dos::test::failReads("F.BIN", from);
        const ScanResult r = scan(s, "QWERT", false, false);
        dos::test::failReads("", 0);
        EXPECT_EQ(lastCode, dos::kReadFault);
        const std::size_t failing = (from + step - 1) / step * step;
        EXPECT_EQ(r, referenceScan(s.substr(0, failing + 4), "QWERT", false, false, kReadBufferSize));
    }
}

// scanOpenFile paused by the handler after every match, and stopped by the running flag cleared
// in the handler, resumes from its state to the matches of one uninterrupted scan; told the
// file's size, it finds the same.
TEST_F(Scanner, PausedAndStoppedScansResumeWhereTheyStopped)
{
    const std::string s = sparseFile();
    file("F.BIN", s);
    ScanPattern pattern;
    makeScanPattern("QWERT", 5, false, &pattern);
    struct Seen {
        std::uint64_t offset;
        std::uint64_t line;
        bool binary;
        std::string kept;
        bool operator==(const Seen&) const = default;
    };
    struct Run {
        const FileScanState* state;
        std::vector<Seen> seen;
        bool pause;
        std::atomic<bool>* running;
    };
    auto collect = [](void* ctx, const BlockMatch& m) {
        auto& run = *static_cast<Run*>(ctx);
        run.seen.push_back({run.state->blockOffset + m.pos, m.line, m.binary, std::string(m.kept, m.keptLength)});
        if (run.running)
            run.running->store(false);
        return !run.pause;
    };
    for (std::size_t block : {kReadBufferSize, std::size_t{4096}, std::size_t{61}}) {
        SCOPED_TRACE("block size " + std::to_string(block));
        std::vector<Seen> once;
        for (int mode = 0; mode < 5; ++mode) {
            dos::HFILE f = dos::kNoFile;
            ASSERT_EQ(dos::openFile("D:\\F.BIN", &f), 0);
            std::atomic<bool> running{true};
            FileScanState state{};
            if (mode >= 3)
                state.fileSize = s.size();
            Run run{&state, {}, mode == 1 || mode == 4, mode == 2 ? &running : nullptr};
            int rc = kScanStopped;
            int stops = 0;
            while (rc == kScanStopped) {
                running = true;
                rc = scanOpenFile(f, buffer.get(), block, pattern, &state, collect, &run, &running);
                ++stops;
                ASSERT_LT(stops, 10000);
            }
            dos::closeFile(f);
            EXPECT_EQ(rc, kScanEnded);
            if (mode == 0)
                once = run.seen;
            else
                EXPECT_EQ(run.seen, once) << "mode " << mode;
        }
        ASSERT_EQ(once.size(), 4u);
        EXPECT_EQ(once[3].offset, 250000u);
        EXPECT_EQ(once[3].line, 250000u / 11 + 1);
        EXPECT_TRUE(once[3].binary);
    }
}

// Lines are counted in 64 bits: a scan whose state stands 2^32 - 2 lines into the file numbers
// the matches past 2^32 in their records, also where the lines of blocks without a match are
// counted only when a later block holds one (blocks of 6 bytes).
TEST_F(Scanner, LinesPast2To32ReachTheRecords)
{
    const std::string s = "a\nb\nc\nQWERT QWERT\n" + std::string(200, 'x') + "\nQWERT\n";
    file("F.TXT", s);
    ScanPattern pattern;
    makeScanPattern("QWERT", 5, false, &pattern);
    const dos::FindEntry entry{0, 0, s.size(), 0x20, "F.TXT"};
    for (std::size_t block : {kReadBufferSize, std::size_t{6}}) {
        SCOPED_TRACE("block size " + std::to_string(block));
        ASSERT_EQ(resetStore(), 0);
        DirRecorded = 0;
        dos::HFILE f = dos::kNoFile;
        ASSERT_EQ(dos::openFile("D:\\F.TXT", &f), 0);
        FileScanState state;
        state.cursor.line = (std::uint64_t{1} << 32) - 2;
        DirectCommit commit{&sink, "D:\\F.TXT", &entry, &state};
        EXPECT_EQ(scanOpenFile(f, buffer.get(), block, pattern, &state, commitDirect, &commit, &RequestRun.Running),
                  kScanEnded);
        dos::closeFile(f);
        EXPECT_EQ(records(), (std::vector<std::string>{"dir:D:\\", "match:6:4294967297:QWERT QWERT",
                                                       "match:12:4294967297:QWERT QWERT", "match:219:4294967299:QWERT"}));
    }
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

}  // namespace
