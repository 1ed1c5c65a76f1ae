// Files in other encodings than raw bytes: the scanner sees their decoded text, and every offset
// and line it stores is the file's own.
#include "filescan.h"
#include "scannerfixture.h"
#include "textdecode.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace scannertest;

// Writes each unit low byte first by shifting, so the result doesn't depend on the byte order of
// the machine. No mark is added; callers put kLeMark in front where they want one.
std::string le(std::u16string_view text)
{
    std::string s;
    for (char16_t u : text) {
        s += static_cast<char>(u & 0xFF);
        s += static_cast<char>(u >> 8);
    }
    return s;
}

// The same units with the high byte first, to go with kBeMark.
std::string be(std::u16string_view text)
{
    std::string s;
    for (char16_t u : text) {
        s += static_cast<char>(u >> 8);
        s += static_cast<char>(u & 0xFF);
    }
    return s;
}

const std::string kLeMark = "\xFF\xFE";
const std::string kBeMark = "\xFE\xFF";

// One file, one search and the matches it must give. The search text is UTF-8 whatever the file's
// encoding is, because the scanner compares it with the decoded text.
struct Case {
    const char* name;
    std::string bytes;
    TextEncoding encoding;
    std::string text;   // UTF-8, as typed
    bool ignoreCase;
    // Offsets count bytes of the file as stored, including its mark, while the kept text is the
    // decoded line.
    std::vector<Found> expected;   // kept text (UTF-8), file offset, line, binary
};

// In the UTF-16 rows an offset is 2 bytes for the mark plus 2 for each unit before the match. In
// the first row "one", the line end and "two " make 8 units, so "find" starts at 2 + 2 * 8 = 18.
std::vector<Case> cases()
{
    const auto A = TextEncoding::Auto;
    std::vector<Case> c;
    c.push_back({"Utf16LeSecondLine", kLeMark + le(u"one\ntwo find\n"), A, "find", false,
                 {{false, "two find", 2 + 2 * 8, 2, 0}}});
    // The kept text ends before the CR, but both CR and LF count in the offset: 4 + 4 + 4 units
    // come before "word".
    c.push_back({"Utf16CrLfLinesAndKeptText", kLeMark + le(u"l1\r\nl2\r\nthe word\r\n"), A, "word", false,
                 {{false, "the word", 2 + 2 * 12, 3, 0}}});
    // A match that ignores case still keeps the line as the file spells it.
    c.push_back({"Utf16BeCaseBlind", kBeMark + be(u"x\nA Match"), A, "MATCH", true,
                 {{false, "A Match", 2 + 2 * 4, 2, 0}}});
    // Two-byte UTF-8 characters before the match are one unit each in the file.
    c.push_back({"Utf16NonAsciiBeforeTheMatch", kLeMark + le(u"h\u00e9llo w\u00f6rld find"), A, "find", false,
                 {{false, "h\xC3\xA9llo w\xC3\xB6rld find", 2 + 2 * 12, 1, 0}}});
    // The euro sign is three bytes in the search text and one unit in the file. The literal is
    // split before "5" because the hex escape would swallow the digit.
    c.push_back({"Utf16SearchForNonAscii", kLeMark + le(u"caf\u00e9 \u20ac5"), A, "\xE2\x82\xAC" "5", false,
                 {{false, "caf\xC3\xA9 \xE2\x82\xAC" "5", 2 + 2 * 5, 1, 0}}});
    // Nothing is left to search once the mark is passed over, and the mark itself must not show up
    // as text.
    c.push_back({"MarkOnlyFile", kLeMark, A, "a", false, {}});
    // The surrogate pair is split over the block edge at the tiny block sizes every case runs at.
    c.push_back({"SurrogatePair", kLeMark + le(u"a\U0001F600b"), A, "\xF0\x9F\x98\x80" "b", false,
                 {{false, "a\xF0\x9F\x98\x80" "b", 2 + 2, 1, 0}}});
    // Each pair is two units, so the two of them take 8 bytes after the mark, although they are
    // also 4 bytes each in the kept text.
    c.push_back({"AfterASurrogatePair", kLeMark + le(u"\U0001F600\U0001F600zz"), A, "zz", false,
                 {{false, "\xF0\x9F\x98\x80\xF0\x9F\x98\x80zz", 2 + 8, 1, 0}}});
    // The length is given because the low byte of this unit is NUL, which would otherwise end the
    // string at once.
    c.push_back({"LoneSurrogateIsReplaced", kLeMark + le(u"a") + std::string("\x00\xD8", 2) + le(u"b"), A, "a\xEF\xBF\xBD" "b",
                 false, {{false, "a\xEF\xBF\xBD" "b", 2, 1, 0}}});
    c.push_back({"LoneLowSurrogateIsReplaced", kLeMark + std::string("\x00\xDC", 2) + le(u"b"), A, "\xEF\xBF\xBD" "b", false,
                 {{false, "\xEF\xBF\xBD" "b", 2, 1, 0}}});
    // The last unit is D83D, a high half with no low half after it; at the end of the file it must
    // come out as U+FFFD and not be held back for more input.
    c.push_back({"HighSurrogateAtTheEnd", kLeMark + le(u"xy") + "\x3D\xD8", A, "y\xEF\xBF\xBD", false,
                 {{false, "xy\xEF\xBF\xBD", 4, 1, 0}}});
    // A single byte is left after "z" and makes one U+FFFD of its own, so the match starts at 2 +
    // 2 * 2 = 6.
    c.push_back({"OddLengthLastByteIsReplaced", kLeMark + le(u"xyz") + "A", A, "z\xEF\xBF\xBD", false,
                 {{false, "xyz\xEF\xBF\xBD", 6, 1, 0}}});
    // The binary test sees the decoded NUL, not the high bytes of ASCII units.
    c.push_back({"DecodedNulMakesBinary", kLeMark + le(std::u16string(u"ab\0cd find", 10)), A, "find", false,
                 {{false, "ab.cd find", 2 + 2 * 6, 1, 1}}});
    c.push_back({"Utf16TextIsNotBinary", kLeMark + le(u"\tplain\n"), A, "plain", false,
                 {{false, "\tplain", 4, 1, 0}}});
    // These bytes also begin with the UTF-16 mark, so the two zero bytes after it must be looked
    // at before the file is taken for UTF-16. The NULs show as dots in the kept text.
    c.push_back({"Utf32StaysRawAndBinary", std::string("\xFF\xFE\0\0f\0\0\0", 8), A, "f", false,
                 {{false, std::string("\xFF\xFE..f...", 8), 4, 1, 1}}});
    // The three bytes of the mark are left out of the kept text but still count in the offset.
    c.push_back({"Utf8MarkIsPassedOver", "\xEF\xBB\xBFmark it", A, "mark", false, {{false, "mark it", 3, 1, 0}}});
    // Without decoding, a zero byte stands between the letters, so the four bytes of "find" never
    // come together.
    c.push_back({"NoneSearchesTheRawBytes", kLeMark + le(u"find"), TextEncoding::None, "find", false, {}});
    // Each CP850 byte is one character: the offsets count them, not their UTF-8 bytes.
    c.push_back({"Cp850CaseBlindAsciiWord", "caf\x82 \x94\r\n\x82\x82 Word", TextEncoding::Cp850, "WORD", true,
                 {{false, "\xC3\xA9\xC3\xA9 Word", 11, 2, 0}}});
    // A code page that was asked for wins over the mark: FF and FE are decoded as two ordinary
    // characters and stay in the kept text.
    c.push_back({"Cp850MarkIsNotSniffed", kLeMark + "ab", TextEncoding::Cp850, "ab", false,
                 {{false, "\xC2\xA0\xE2\x96\xA0" "ab", 2, 1, 0}}});
    // The match is three bytes long in the decoded text but only one in the file, where it starts
    // after the "5".
    c.push_back({"Cp1252Euro", "5\x80", TextEncoding::Cp1252, "\xE2\x82\xAC", false, {{false, "5\xE2\x82\xAC", 1, 1, 0}}});
    c.push_back({"Latin1", "na\xEFve", TextEncoding::Latin1, "\xC3\xAFve", false, {{false, "na\xC3\xAFve", 2, 1, 0}}});
    return c;
}

// Lets a failing test show the name of its row rather than a dump of the structure.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Joins the scanner's fixture with the table's parameter, so that each row gets a fresh set-up.
class Encodings : public Scanner, public ::testing::WithParamInterface<Case> {
protected:
    void TearDown() override
    {
        // The encoding is a global that outlives the test. Resetting it here also covers a test
        // that failed part way; otherwise later scans would use this row's code page.
        FileEncoding = TextEncoding::Auto;
        Scanner::TearDown();
    }
};

TEST_P(Encodings, AtEveryBlockSize)
{
    const Case& k = GetParam();
    FileEncoding = k.encoding;
    // Sizes 4 and 5 are added to those picked for the search text, so that UTF-16 units and pairs
    // meet block edges at many places.
    std::vector<std::size_t> sizes = blockSizesFor(k.text.size());
    sizes.push_back(4);
    sizes.push_back(5);
    for (std::size_t block : sizes) {
        // A block shorter than the search text is left out: the emoji followed by "b" is 5 bytes,
        // so that row skips size 4.
        if (block < k.text.size())
            continue;
        SCOPED_TRACE("block size " + std::to_string(block));
        const ScanResult r = scan(k.bytes, k.text, k.ignoreCase, false, block);
        std::vector<Found> matches;
        // The scan also reports directory records, which the table doesn't list, so only the
        // matches are compared.
        for (const Found& f : r.found)
            if (!f.directory)
                matches.push_back(f);
        EXPECT_EQ(matches, k.expected);
        EXPECT_EQ(lastCode, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Encodings, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A long UTF-16 copy of a text finds what the text finds, on the same lines and with the same
// kept texts, at the offsets of the copy: through the vector loop, checkpoints and block overlaps.
TEST_F(Scanner, Utf16CopyFindsWhatItsOriginalFinds)
{
    // A fixed seed, so that a failure can be repeated.
    std::mt19937 rng(7);
    // A match deep in a long run of ASCII maps by arithmetic from the run's checkpoint.
    const std::u16string pieces[] = {u"needle", u"x", u"\u00e9", u"\r\n", u"\n", u"\U0001F600", u"  ", u"\u20ac",
                                     std::u16string(1500, u' ') + u"needle"};
    std::u16string text;
    while (text.size() < 150000)
        text += pieces[rng() % std::size(pieces)] + std::u16string(rng() % 40, u'q');
    // The UTF-8 original and, for each of its offsets, the offset of the same character in the copy.
    std::string utf8;
    // Has one entry for each UTF-8 byte, so an offset found in the original can be used directly
    // as the index.
    std::vector<std::uint64_t> offsetIn16;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned cp = text[i];
        // Taken before the pair branch moves i on, so a pair maps to its high half. The 2 is the
        // mark.
        const std::uint64_t at = 2 + 2 * i;
        // The pieces hold whole pairs only, so the next unit is there and is a low half. D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (cp >= 0xD800 && cp < 0xDC00)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        std::string u;
        if (cp < 0x80) {
            u = static_cast<char>(cp);
        } else if (cp < 0x800) {
            u = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
        } else if (cp < 0x10000) {
            u = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                 static_cast<char>(0x80 | (cp & 0x3F))};
        } else {
            u = {static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
                 static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
        }
        // The later bytes of a character repeat its offset, which keeps the table in step with
        // utf8.
        for (std::size_t j = 0; j < u.size(); ++j)
            offsetIn16.push_back(at);
        utf8 += u;
    }
    // 61 is odd and so no multiple of a unit, which moves the block edges about within units and
    // characters.
    for (std::size_t block : {kReadBufferSize, std::size_t{4096}, std::size_t{61}}) {
        SCOPED_TRACE("block size " + std::to_string(block));
        ScanResult want = scan(utf8, "needle", false, false, block);
        // Only the offsets are translated. Lines and kept texts must already be equal, as the copy
        // holds the same characters.
        for (Found& f : want.found)
            if (!f.directory)
                f.value = static_cast<std::int64_t>(offsetIn16[static_cast<std::size_t>(f.value)]);
        // Without this, scans that found nothing at all would compare as equal and pass.
        ASSERT_GT(want.matchCount, 100u);
        EXPECT_EQ(scan(kLeMark + le(text), "needle", false, false, block), want);
        EXPECT_EQ(scan(kBeMark + be(text), "needle", false, false, block), want);
    }
}

// A scan paused at every match, or stopped by the flag, resumes in the decoded text where it
// stopped, on another buffer, and finds what one scan finds.
TEST_F(Scanner, PausedDecodedScansResumeWhereTheyStopped)
{
    // Every seventh line, starting with the first, has the word, so 3000 lines give 429 matches.
    // The varying tail of x keeps the lines from falling at regular offsets.
    std::u16string text;
    for (int i = 0; i < 3000; ++i)
        text += (i % 7 == 0 ? u"na\u00efve NEEDLE " : u"filler \U0001F600 ") + std::u16string(i % 13, u'x') + u"\n";
    file("F.BIN", kLeMark + le(text));
    ScanPattern pattern;
    makeScanPattern("NEEDLE", 6, false, &pattern);
    struct Seen {
        std::uint64_t offset;
        std::uint64_t line;
        std::string kept;
        bool operator==(const Seen&) const = default;
    };
    // Reaches the callback through its void pointer, as the lambda captures nothing. The state is
    // needed there because a match's position is relative to blockOffset.
    struct Run {
        const FileScanState* state;
        std::vector<Seen> seen;
        bool pause;
        std::atomic<bool>* running;
    };
    auto collect = [](void* ctx, const BlockMatch& m) {
        auto& run = *static_cast<Run*>(ctx);
        run.seen.push_back({run.state->blockOffset + m.pos, m.line, std::string(m.kept, m.keptLength)});
        // Asks for a stop from inside the callback while still returning true, so that the flag
        // alone ends this call.
        if (run.running)
            run.running->store(false);
        // Returning false is the other way to stop: the scan pauses right after this match.
        return !run.pause;
    };
    std::unique_ptr<unsigned char[]> other(new unsigned char[kReadBufferSize]);
    for (std::size_t block : {kReadBufferSize, std::size_t{61}}) {
        SCOPED_TRACE("block size " + std::to_string(block));
        std::vector<Seen> once;
        // Mode 0 runs straight through and must come first, since its matches are what the others
        // are compared with. Mode 1 pauses at each match, and mode 2 clears the running flag at
        // each match.
        for (int mode = 0; mode < 3; ++mode) {
            dos::HFILE f = dos::kNoFile;
            ASSERT_EQ(dos::openFile("D:\\F.BIN", &f), 0);
            std::atomic<bool> running{true};
            // Starts zeroed for a new scan and is then passed on unchanged, as it carries the
            // place to resume from.
            FileScanState state{};
            Run run{&state, {}, mode == 1, mode == 2 ? &running : nullptr};
            // Set to stopped so that the loop makes its first call.
            int rc = kScanStopped;
            for (int stops = 0; rc == kScanStopped; ++stops) {
                // A resume that made no progress would loop for ever; this bound turns that into a
                // failure.
                ASSERT_LT(stops, 10000);
                // The callback may have cleared the flag, and the next call would then be asked to
                // stop from the start.
                running = true;
                // Odd calls get the other buffer, so a resumed scan can't rely on bytes that the
                // call before left in memory.
                rc = scanOpenFile(f, stops % 2 ? other.get() : buffer.get(), block, pattern, &state, collect, &run,
                                  &running);
            }
            dos::closeFile(f);
            EXPECT_EQ(rc, kScanEnded);
            if (mode == 0)
                once = run.seen;
            else
                EXPECT_EQ(run.seen, once) << "mode " << mode;
        }
        ASSERT_EQ(once.size(), 429u);
        // The second match is in the line for i = 7, which is the eighth line. The first one
        // follows the six units of "naïve ", hence 2 + 2 * 6.
        EXPECT_EQ(once[1].line, 8u);
        EXPECT_EQ(once[0].kept, "na\xC3\xAFve NEEDLE ");
        EXPECT_EQ(once[0].offset, 2u + 2 * 6);
    }
}


// The decoder against a plain one-unit-at-a-time reading of random UTF-16, fed in reads of several
// sizes as the scanner feeds it: ASCII runs long enough for the vector loop, broken by other
// characters, pairs and lone halves, and odd lengths. Every character's file offset is checked
// through the checkpoints.
struct Decoded {
    std::string text;
    std::vector<std::uint64_t> offsets;   // file offset of the character starting at each byte, else ~0
};

// Expects bytes without a mark and reads them one unit at a time. A high half joins only with a
// low half right behind it; any other half becomes U+FFFD and takes just its own two bytes, so the
// next unit is read afresh.
Decoded referenceDecode(const std::string& bytes, bool big)
{
    Decoded r;
    auto unit = [&](std::size_t k) -> unsigned {
        const unsigned a = static_cast<unsigned char>(bytes[k]), b = static_cast<unsigned char>(bytes[k + 1]);
        return big ? (a << 8 | b) : (b << 8 | a);
    };
    // Adds one character and keeps offsets as long as text. U+00E9 at file offset 10 adds the
    // bytes C3 A9 and the entries 10 and ~0.
    auto put = [&](unsigned cp, std::size_t at) {
        std::string u;
        if (cp < 0x80) {
            u += static_cast<char>(cp);
        } else if (cp < 0x800) {
            u += static_cast<char>(0xC0 | (cp >> 6));
            u += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            u += static_cast<char>(0xE0 | (cp >> 12));
            u += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            u += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            u += static_cast<char>(0xF0 | (cp >> 18));
            u += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            u += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            u += static_cast<char>(0x80 | (cp & 0x3F));
        }
        r.offsets.push_back(at);
        r.offsets.resize(r.offsets.size() + u.size() - 1, ~std::uint64_t{0});
        r.text += u;
    };
    std::size_t i = 0;
    // Written as i + 1 so that empty input ends the loop at once and an odd last byte is left for
    // the step below it.
    while (i + 1 < bytes.size()) {
        const unsigned u = unit(i);
        // All four bytes must be there before the second unit is read. A high half followed by one
        // odd byte therefore gives two U+FFFD, one for each.
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) < 0xE000) {
            put(0x10000 + ((u - 0xD800) << 10) + (unit(i + 2) - 0xDC00), i);
            i += 4;
        } else {
            put(u >= 0xD800 && u < 0xE000 ? 0xFFFD : u, i);
            i += 2;
        }
    }
    if (i < bytes.size())
        put(0xFFFD, i);
    return r;
}

// Builds pieces that each have up to 200 printable ASCII characters and then one special item, so
// the decoder keeps entering and leaving its run of ASCII at changing places.
std::string randomUtf16(std::mt19937& rng, bool big)
{
    std::u16string units;
    std::uniform_int_distribution<int> run(0, 200), pick(0, 9), ascii(0x20, 0x7E), any(0x80, 0xFFFF);
    const int pieces = std::uniform_int_distribution<int>(1, 60)(rng);
    for (int p = 0; p < pieces; ++p) {
        for (int k = run(rng); k > 0; --k)
            units += static_cast<char16_t>(ascii(rng));
        switch (pick(rng)) {
        case 0: units += u'\xD83D'; units += u'\xDE00'; break;   // a pair
        case 1: units += u'\xD800'; break;                      // a lone high half
        case 2: units += u'\xDFFF'; break;                      // a lone low half
        case 3: units += u'\x00E9'; break;
        case 4: units += u'\x0800'; break;
        case 5: units += u'\x0180'; break;                      // high byte set, low byte ASCII
        case 6: units += u'\n'; break;
        case 7: units.append(std::uniform_int_distribution<std::size_t>(200, 3000)(rng), u'x'); break;   // a long run
        // Two picks in ten land here. The range includes the surrogates, so more lone halves can
        // turn up.
        default: units += static_cast<char16_t>(any(rng)); break;
        }
    }
    std::string bytes = big ? be(units) : le(units);
    // About one text in three gets an extra byte, which leaves half a unit at the end.
    if (rng() % 3 == 0)
        bytes += static_cast<char>(rng() % 256);   // an odd length
    return bytes;
}

TEST(TextDecoder, MatchesAScalarReadingAtEveryReadSize)
{
    std::mt19937 rng(20270102);
    for (const bool big : {false, true}) {
        const TextDecoder decoder(big ? TextForm::Utf16BE : TextForm::Utf16LE, TextEncoding::Auto);
        for (int round = 0; round < 40; ++round) {
            const std::string bytes = randomUtf16(rng, big);
            const Decoded want = referenceDecode(bytes, big);
            const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
            // The smallest size still holds a whole surrogate pair, so a read can always move
            // forward. The odd sizes end in the middle of a unit.
            for (const std::size_t readSize : {std::size_t{4}, std::size_t{7}, std::size_t{66}, std::size_t{513},
                                               std::size_t{1} << 16}) {
                SCOPED_TRACE(testing::Message() << (big ? "BE" : "LE") << " round " << round << " read "
                                                << readSize);
                // A unit of two bytes gives at most three bytes of UTF-8, and a single byte left
                // at the end gives three as well, so three for each input byte is enough.
                std::vector<unsigned char> out(3 * bytes.size() + 8);
                std::vector<DecodeCheckpoint> checkpoints;
                std::size_t length = 0, pos = 0;
                for (;;) {
                    const std::size_t n = std::min(readSize, bytes.size() - pos);
                    // Tells the decoder that nothing follows, so that half a unit or a lone high
                    // half at the end is written as U+FFFD instead of being left for the next
                    // read.
                    const bool last = pos + n == bytes.size();
                    std::size_t consumed = 0;
                    // Gets the file offset of this read and the decoded length so far, because the
                    // checkpoints tie the one to the other across all reads.
                    length += decoder.decode(in + pos, n, pos, last, out.data() + length, length, &checkpoints,
                                             &consumed);
                    // Moves on by what was used, not by n: a unit or pair cut off at the end of
                    // the read is then read again in full.
                    pos += consumed;
                    if (last)
                        break;
                }
                ASSERT_EQ(std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(length)), want.text);
                ASSERT_FALSE(checkpoints.empty() && length > 0);
                // Each character both ways through its checkpoint; as a span in order through the
                // end mapped before, as a scan maps its matches; and in long strides through the
                // search.
                std::size_t c = 0, before = 0;
                MappedPosition last;
                for (std::size_t d = 0; d < length; ++d) {
                    // Bytes inside a character have no offset of their own and are passed over.
                    if (want.offsets[d] == ~std::uint64_t{0})
                        continue;
                    // Moves to the last checkpoint at or before d. As d only grows, c never has to
                    // go back.
                    while (c + 1 < checkpoints.size() && checkpoints[c + 1].decoded <= d)
                        ++c;
                    ASSERT_EQ(decoder.fileOffsetOf(out.data(), checkpoints[c], d), want.offsets[d]) << "at " << d;
                    // Both bytes of a character's first unit must lead back to the start of that
                    // character in the decoded text.
                    for (const std::uint64_t inside : {want.offsets[d], want.offsets[d] + 1})
                        ASSERT_EQ(decoder.decodedPositionOf(out.data(), length, checkpoints[c], inside), d)
                            << "offset " << inside;
                    if (d > 0) {
                        // The span runs from the previous character to this one, so its start and
                        // its end must be the two characters' own offsets.
                        std::uint64_t end = 0;
                        ASSERT_EQ(decoder.fileSpanOf(out.data(), 0, checkpoints, before, d - before, &last, &end),
                                  want.offsets[before]) << "at " << before;
                        ASSERT_EQ(end, want.offsets[d]) << "at " << d;
                    }
                    before = d;
                }
                // Forgets the last mapped position, which is at the end of the text by now, before
                // starting over from the front.
                last = {};
                for (std::size_t d = 0; d < length; d += 1499) {
                    std::uint64_t end = 0;
                    // A stride can land inside a character, where there is no offset to compare
                    // with. The spans have no length, so only their start is checked.
                    if (want.offsets[d] != ~std::uint64_t{0}) {
                        ASSERT_EQ(decoder.fileSpanOf(out.data(), 0, checkpoints, d, 0, &last, &end), want.offsets[d])
                            << "at " << d;
                    }
                }
            }
        }
    }
}

}  // namespace
