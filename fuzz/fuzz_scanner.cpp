// The scanner against a literal step-by-step reference (the steps as written, byte by byte), on
// any file content, search text, case switch, first-only switch and block size.
// Input: a byte of switches (bit 0 ignore case, bit 1 first only, bits 2-4 the block size), a
// byte with the text's length, the text, the file's content.
#include "fuzzsupport.h"
#include "matchstore.h"
#include "pathspec.h"
#include "scanner.h"
#include "searchsink.h"
#include "sharedrecords.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Found {
    bool directory;
    std::string text;
    std::int64_t value;
    std::uint32_t line;
    std::int32_t binary;
    bool operator==(const Found&) const = default;
};

struct ScanResult {
    std::vector<Found> found;
    std::uint32_t matchCount = 0;
    bool hadMatch = false;
    bool operator==(const ScanResult&) const = default;
};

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

// A result list that takes every line.
class AcceptingSink : public SearchSink {
public:
    bool isChecked(int) override { return false; }
    std::string searchText(std::size_t) override { return {}; }
    void clearStatusLine() override {}
    void clearResultList() override {}
    void setTitle(std::string_view) override {}
    int findHistoryItem(int, std::string_view) override { return LIT_NONE; }
    void appendHistoryItem(int, std::string_view) override {}
    int insertListItem() override { return App.ListCount - 1; }
    void postSearchState(int) override {}
    void postProgress(std::uint32_t, std::string) override {}
    void restoreIfMinimised() override {}
    void setStatusText(std::string_view) override {}
    void showWaitPointer(bool) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const bool ignoreCase = data[0] & 1;
    const bool firstOnly = data[0] & 2;
    const std::size_t L = std::clamp<std::size_t>(data[1], 1, std::min<std::size_t>(79, size - 2));
    std::string text(reinterpret_cast<const char*>(data + 2), L);
    std::replace(text.begin(), text.end(), '\0', '\1');   // a typed text holds no NUL
    const std::string content(reinterpret_cast<const char*>(data + 2 + L), size - 2 - L);
    const std::size_t blocks[] = {kReadBufferSize, L, L + 1, 7, 16, 61, 100, 4096};
    const std::size_t block = std::max(blocks[(data[0] >> 2) & 7], L);

    fuzzsupport::treeRoot();
    static bool ready = [] {
        resetSharedRecords();
        return createStore() == 0;
    }();
    static std::unique_ptr<unsigned char[]> buffer(new unsigned char[kReadBufferSize]);
    if (!ready || !fuzzsupport::writeFile("d/F.BIN", reinterpret_cast<const unsigned char*>(content.data()), content.size()))
        std::abort();
    if (resetStore() != 0)
        std::abort();
    ReadBuffer = buffer.get();
    CurDirText = "D:\\";
    DirRecorded = 0;
    FilesOnly = 0;
    RequestRun.Running = true;
    Settings.IgnoreCase = ignoreCase;
    FirstOnly = firstOnly;
    std::memcpy(Settings.LastSearch, text.c_str(), L + 1);
    if (ignoreCase)
        dos::upperAscii(Settings.LastSearch);
    AcceptingSink sink;
    dos::FindEntry entry{0, 0, content.size(), 0x20, "F.BIN"};
    if (scanFile(sink, "D:\\F.BIN", L, entry, block) != 0)
        std::abort();

    ScanResult got;
    for (int i = 0; i < App.RecordCount; ++i) {
        const MatchRecord& m = MatchTable[static_cast<std::size_t>(i)];
        const bool dir = m.value == kDirectoryRecord;
        got.found.push_back({dir, m.text, m.value, dir ? 0 : m.line, dir ? 0 : m.binary});
    }
    got.matchCount = App.MatchCount;
    got.hadMatch = NameCount == 1;
    if (App.FileCount != 1 || !(got == referenceScan(content, text, ignoreCase, firstOnly, block)))
        std::abort();
    return 0;
}
