// Where the part of a large file lies that a browser shows: for every match offset of texts with
// LF, CR LF, long UTF-8 lines and bytes, the stretch holds the match, keeps to the capacity, and
// begins and ends where a line or at least a character does.
#include "stretch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

int readString(void* context, std::uint64_t offset, unsigned char* buffer, std::size_t n, std::size_t* got)
{
    const auto* s = static_cast<const std::string*>(context);
    *got = offset >= s->size() ? 0 : std::min<std::size_t>(n, s->size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer, s->data() + offset, *got);
    return 0;
}

int failingRead(void*, std::uint64_t, unsigned char*, std::size_t, std::size_t*)
{
    return 30;
}

struct Kind {
    const char* name;
    std::string text;
    bool binary;
};

std::string repeated(const std::string& piece, std::size_t size)
{
    std::string out;
    while (out.size() < size)
        out += piece;
    out.resize(size);
    return out;
}

const std::uint64_t kCapacity = 400;
const std::size_t kBlock = 64;   // the edges look at most this far for a line feed
const std::size_t kLength = 6;

bool isContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// Whether a stretch may begin or end at byte p of text: at either end of the file, after a line
// feed, or (no line feed near) never inside a UTF-8 sequence or a CR LF pair.
bool goodEdge(const Kind& k, std::uint64_t p)
{
    const std::string& t = k.text;
    if (p == 0 || p >= t.size() || t[p - 1] == '\n')
        return true;
    if (k.binary)
        return true;
    return !isContinuation(static_cast<unsigned char>(t[p])) && !(t[p - 1] == '\r' && t[p] == '\n');
}

TEST(Stretch, EveryMatchLiesInsideAStretchThatKeepsToTheCapacityAndToLineEdges)
{
    const Kind kinds[] = {
        {"lf", repeated("a line of text\n", 3 * kCapacity), false},
        {"crlf", repeated("a line\r\n", 3 * kCapacity), false},
        {"utf8 without line ends", repeated("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80x", 3 * kCapacity), false},
        {"crlf without line ends near", repeated(std::string(100, 'x') + "\r\n", 3 * kCapacity), false},
        {"bytes", repeated(std::string("\x00\x01\xFF\x80\n", 5) + std::string(90, 'b'), 3 * kCapacity), true},
    };
    unsigned char buffer[kBlock];
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        const std::uint64_t size = k.text.size();
        bool sawEdgeCut = false;
        for (std::uint64_t at = 0; at + kLength <= size; ++at) {
            Stretch s;
            ASSERT_EQ(placeStretch(readString, const_cast<std::string*>(&k.text), size, at, kLength, kCapacity,
                                   k.binary, buffer, kBlock, &s), 0);
            ASSERT_FALSE(s.whole);
            ASSERT_LE(s.start, at) << at;
            ASSERT_GE(s.end, at + kLength) << at;
            ASSERT_LE(s.end, size) << at;
            ASSERT_LE(s.end - s.start, kCapacity) << at;
            // Near the middle, unless the file's edge is nearer.
            ASSERT_GE(s.end - s.start, kCapacity - 2 * kBlock) << at;
            ASSERT_TRUE(goodEdge(k, s.start)) << "start " << s.start << " for " << at;
            ASSERT_TRUE(goodEdge(k, s.end)) << "end " << s.end << " for " << at;
            sawEdgeCut |= s.start > 0 && k.text[s.start - 1] != '\n';
        }
        // Texts whose lines are longer than a block are cut inside a line, yet never inside a
        // character.
        if (std::string(k.name).find("without") != std::string::npos) {
            EXPECT_TRUE(sawEdgeCut);
        }
    }
}

TEST(Stretch, AFileWithinTheCapacityIsWhole)
{
    const std::string text = repeated("line\n", kCapacity);
    unsigned char buffer[kBlock];
    Stretch s{5, 6, false};
    ASSERT_EQ(placeStretch(readString, const_cast<std::string*>(&text), text.size(), 100, kLength, kCapacity, false,
                           buffer, kBlock, &s), 0);
    EXPECT_TRUE(s.whole);
    EXPECT_EQ(s.start, 0u);
    EXPECT_EQ(s.end, text.size());
}

// A match beyond the file's present end (the file shrank after the search) gives the last part.
TEST(Stretch, AMatchBeyondTheEndGivesTheLastPart)
{
    const std::string text = repeated("a line of text\n", 3 * kCapacity);
    unsigned char buffer[kBlock];
    Stretch s;
    ASSERT_EQ(placeStretch(readString, const_cast<std::string*>(&text), text.size(), 10 * kCapacity, kLength,
                           kCapacity, false, buffer, kBlock, &s), 0);
    EXPECT_EQ(s.end, text.size());
    EXPECT_LE(s.end - s.start, kCapacity);
}

TEST(Stretch, AFailedReadLeavesTheStretchAsItWas)
{
    unsigned char buffer[kBlock];
    Stretch s{1, 2, false};
    EXPECT_EQ(placeStretch(failingRead, nullptr, 10 * kCapacity, 5 * kCapacity, kLength, kCapacity, false, buffer,
                           kBlock, &s), 30);
    EXPECT_EQ(s.start, 1u);
    EXPECT_EQ(s.end, 2u);
}

}  // namespace
