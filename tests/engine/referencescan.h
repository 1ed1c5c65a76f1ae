// The scanner's rules as a literal, step-by-step reference over bytes in memory, for the tests
// and the fuzz target that compare the fast scanner with it. No test framework here.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace scannertest {

// What a scan leaves in the store, in comparable form.
struct Found {
    bool directory;
    std::string text;
    std::int64_t value;
    std::uint64_t line;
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
// match (up to the end of the data, or moved to end with the match); every byte of a match is
// looked at for line ends; the line start is a place in the file, not in the block, and the
// window is taken from the file, so the kept text does not depend on where a block begins or ends.
inline ScanResult referenceScan(const std::string& file, const std::string& text, bool ignoreCase, bool firstOnly,
                         std::size_t blockSize)
{
    auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : int(c); };
    auto isBinaryByte = [](unsigned char c) { return c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0C && c != 0x0D; };
    ScanResult r;
    const std::size_t L = text.size();
    std::size_t readPos = 0;
    std::uint64_t offset = 0;
    std::uint64_t line = 1;
    std::uint64_t lineStart = 0;   // file offset
    bool binary = false, dirRecorded = false;
    std::vector<unsigned char> buf(blockSize);
    for (;;) {
        const std::size_t n = std::min(blockSize, file.size() - readPos);
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(readPos), n, buf.begin());
        readPos += n;
        if (n < L)
            break;
        std::size_t p = 0;
        bool stop = false;
        // A byte looked at for line ends.
        auto lookAt = [&](std::size_t i) {
            if (buf[i] == '\n' || buf[i] == '\r') {
                if (!binary)
                    lineStart = offset + i + 1;
                if (buf[i] == '\n')
                    ++line;
            }
        };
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
            if (match) {
                const std::uint64_t at = offset + p;
                if (binary)
                    lineStart = at < 16 ? 0 : at - 16;
                if (!dirRecorded) {
                    dirRecorded = true;
                    r.found.push_back({true, "D:\\", -1, 0, 0});
                }
                // Up to 96 bytes of the file from the line start to the end of the file; when the
                // match ends beyond them, the 96 bytes that end with the match.
                std::uint64_t s = lineStart;
                const std::uint64_t c = std::min<std::uint64_t>(file.size() - s, 96);
                if (s + c < at + L)
                    s = at + L - c;
                ++r.matchCount;
                std::string window = file.substr(s, c);
                if (binary)
                    for (char& ch : window)
                        if (static_cast<unsigned char>(ch) < 0x20)
                            ch = '.';
                std::string kept = window;
                if (!binary)
                    kept = kept.substr(0, kept.find_first_of(std::string("\r\n\0", 3)));
                r.found.push_back({false, kept, static_cast<std::int64_t>(at), line, binary ? 1 : 0});
                r.hadMatch = true;
                for (std::size_t i = p; i < p + L; ++i)
                    lookAt(i);
                p += L;
            } else {
                lookAt(p);
                ++p;
            }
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

}  // namespace scannertest
