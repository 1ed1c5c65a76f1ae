// The literal reference scanner and the fixture that scans one file through scanFile, shared by
// the scanner's case table and its random comparisons.
#pragma once

#include "enginefixture.h"
#include "referencescan.h"
#include "pathspec.h"
#include "scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace scannertest {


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
