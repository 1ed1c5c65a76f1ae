// The file scanner: counts every position where the search text occurs, overlapping ones too.
#include "vdlw.h"

#include "blockscan.h"
#include "dos.h"

#include <cstring>

namespace vdlw {

namespace {

// The engine's vector search finds a text of up to kMaxSearchText bytes; a longer text is found
// by its first kMaxSearchText bytes and the rest compared here. Case-blind, both sides fold only
// a-z and A-Z, so every other byte (UTF-8 included) compares as it is and a text always finds
// itself.
struct Matcher {
    ScanPattern pattern;
    const char* text = nullptr;
    std::size_t length = 0;
    bool fold = false;

    bool restMatches(const unsigned char* at) const
    {
        for (std::size_t i = pattern.length; i < length; ++i) {
            unsigned char a = at[i], b = static_cast<unsigned char>(text[i]);
            if (fold) {
                if (a >= 'a' && a <= 'z')
                    a = static_cast<unsigned char>(a - 'a' + 'A');
                if (b >= 'a' && b <= 'z')
                    b = static_cast<unsigned char>(b - 'a' + 'A');
            }
            if (a != b)
                return false;
        }
        return true;
    }
};

struct BlockCount {
    const Matcher* matcher;
    const unsigned char* block;
    std::size_t got;
    std::size_t found = 0;
    std::size_t resumeAt = 0;
    bool stopped = false;
};

// Counts the matches of one block, overlapping ones included: the engine's scan stops after each
// match it reports and is resumed one byte after the match's start.
std::size_t countMatches(const Matcher& m, const unsigned char* block, std::size_t got, bool firstOnly)
{
    BlockCount count{&m, block, got};
    ScanCursor cursor;
    for (;;) {
        count.stopped = false;
        scanBlock(m.pattern, block, got, &cursor,
                  [](void* context, const BlockMatch& match) {
                      auto* c = static_cast<BlockCount*>(context);
                      c->resumeAt = match.pos + 1;
                      c->stopped = true;
                      if (match.pos + c->matcher->length <= c->got && c->matcher->restMatches(c->block + match.pos))
                          ++c->found;
                      return false;
                  },
                  &count);
        if (!count.stopped || (firstOnly && count.found > 0) || count.resumeAt + m.length > got)
            break;
        // Line and binary bookkeeping of the cursor is not used here; only its position counts.
        cursor.pos = cursor.counted = count.resumeAt;
    }
    return count.found;
}

}  // namespace

bool scanFile(HWND hwnd, const std::string& path, std::uint64_t* counter, dos::FindEntry* listed,
              const std::string* hostPath, int directory)
{
    WinSearchState& s = SearchState;
    const std::string& text = Settings.LastSearch;
    const std::size_t n = text.size();
    char* buffer = s.ScanBuffer;
    if (n == 0 || !buffer)
        return false;
    dos::HFILE file = dos::kNoFile;
    const int rc = listed && hostPath ? dos::openListedFile(*hostPath, listed, &file, nullptr, directory)
                                      : dos::openFile(path, &file);
    if (rc != dos::kOk) {
        // A special file in a directory searched is passed over in silence; the walk tells of
        // one the filespec named.
        if (!(listed && (listed->attr & dos::kAttrSystem)))
            ++s.Unreadable;
        return false;
    }
    showProgress(hwnd, path);
    ++s.FilesSearched;

    Matcher matcher;
    matcher.text = text.c_str();
    matcher.length = n;
    matcher.fold = Settings.ChkCase == 0;
    makeScanPattern(text.c_str(), n, matcher.fold, &matcher.pattern);

    bool matched = false;
    for (;;) {
        std::size_t got = 0;
        if (dos::readFile(file, buffer, kScanBlock, &got) != dos::kOk) {
            ++s.Unreadable;   // what was found up to here counts
            break;
        }
        if (got < n)
            break;
        const std::size_t found = countMatches(matcher, reinterpret_cast<const unsigned char*>(buffer), got, s.FirstOnly);
        if (found) {
            s.FoundCount += found;
            *counter += found;
            matched = true;
        }
        drainMessageQueue();
        if ((s.FirstOnly && matched) || got != kScanBlock || !s.Running)
            break;
        // Step back so that a match across the end of the block is found by the next read.
        std::uint64_t position = 0;
        dos::seekFile(file, -static_cast<std::int64_t>(n - 1), &position);
    }
    dos::closeFile(file);
    if (matched)
        ++s.FilesWithMatches;
    return matched;
}

}  // namespace vdlw
