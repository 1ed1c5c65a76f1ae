// The literal reference scanner and the fixture that scans one file through scanFile, shared by
// the scanner's case table and its random comparisons.
#pragma once

#include "enginefixture.h"
#include "pathspec.h"
#include "scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace scannertest {

// What a scan leaves in the store, in comparable form.
struct Found {
    bool directory;
    std::string text;
    std::int64_t value;
    std::uint32_t line;
    std::int32_t binary;
    bool operator==(const Found&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Found& f)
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
inline ScanResult referenceScan(const std::string& file, const std::string& text, bool ignoreCase, bool firstOnly,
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
inline std::vector<std::size_t> blockSizesFor(std::size_t textLength)
{
    std::vector<std::size_t> sizes{kReadBufferSize};
    for (std::size_t b : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{16}, std::size_t{61}})
        if (b >= textLength)
            sizes.push_back(b);
    sizes.push_back(textLength + 1);
    return sizes;
}

}  // namespace scannertest
