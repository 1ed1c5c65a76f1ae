// The scanner against a literal step-by-step reference (the steps as written, byte by byte), on
// any file content, search text, case switch, first-only switch and block size.
// Input: a byte of switches (bit 0 ignore case, bit 1 first only, bits 2-4 the block size), a
// byte with the text's length, the text, the file's content.
#include "fuzzsupport.h"
#include "matchstore.h"
#include "pathspec.h"
#include "referencescan.h"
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

using scannertest::Found;
using scannertest::ScanResult;
using scannertest::referenceScan;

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
