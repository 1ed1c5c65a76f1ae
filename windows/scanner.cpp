// The file scanner: counts every position where the search text occurs, overlapping ones too.
#include "vdlw.h"

#include "dos.h"

#include <cstring>

namespace vdlw {

namespace {

// Case-blind comparison with an upper-cased text folds only a-z in the file's bytes, so a letter
// outside them matches in the form the text holds.
inline bool equalFolded(const char* bytes, const char* text, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        char c = bytes[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != text[i])
            return false;
    }
    return true;
}

}  // namespace

bool scanFile(HWND hwnd, const std::string& path, std::uint32_t* counter)
{
    WinSearchState& s = SearchState;
    const std::string text = Settings.LastSearch;
    const std::size_t n = text.size();
    char* buffer = s.ScanBuffer;
    if (n == 0 || !buffer)
        return false;
    dos::HFILE file = dos::kNoFile;
    if (dos::openFile(path, &file) != dos::kOk)
        return false;
    showProgress(hwnd, path);
    ++s.FilesSearched;

    const bool caseSensitive = Settings.ChkCase != 0;
    bool matched = false;
    bool firstFound = false;
    for (;;) {
        std::size_t got = 0;
        if (dos::readFile(file, buffer, kScanBlock, &got) != dos::kOk || got < n)
            break;
        for (std::size_t i = 0; i + n <= got; ++i) {
            bool hit = caseSensitive ? std::memcmp(buffer + i, text.data(), n) == 0
                                     : equalFolded(buffer + i, text.data(), n);
            if (!hit)
                continue;
            ++s.FoundCount;
            ++*counter;
            matched = true;
            if (s.FirstOnly) {
                firstFound = true;
                break;
            }
        }
        drainMessageQueue();
        // Step back so that a match across the end of the block is found by the next read.
        std::uint64_t position = 0;
        dos::seekFile(file, -static_cast<std::int64_t>(n - 1), &position);
        if (firstFound || got != kScanBlock || !s.Running)
            break;
    }
    dos::closeFile(file);
    if (matched)
        ++s.FilesWithMatches;
    return matched;
}

}  // namespace vdlw
