// A match store filled by hand through addRecord, and a result list that records what it was told
// and can be made to refuse items.
#pragma once

#include "dos.h"
#include "matchstore.h"
#include "os2sound.h"
#include "searchsink.h"
#include "sharedrecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class ListSink : public SearchSink {
public:
    int refuseFrom = -1;            // item index from which insertListItem answers LIT_MEMERROR
    int items = 0;                  // items in the list
    int cleared = 0;
    std::vector<int> states;
    std::vector<std::string> statuses;

    bool isChecked(int) override { return false; }
    std::string searchText(std::size_t) override { return {}; }
    void clearStatusLine() override {}
    void clearResultList() override
    {
        ++cleared;
        items = 0;
    }
    void setTitle(std::string_view) override {}
    int findHistoryItem(int, std::string_view) override { return LIT_NONE; }
    void appendHistoryItem(int, std::string_view) override {}
    int insertListItem() override
    {
        if (refuseFrom >= 0 && items >= refuseFrom)
            return LIT_MEMERROR;
        return items++;
    }
    void postSearchState(int state) override { states.push_back(state); }
    void postProgress(std::uint32_t, std::string) override {}
    void restoreIfMinimised() override {}
    void setStatusText(std::string_view text) override { statuses.emplace_back(text); }
    void showWaitPointer(bool) override {}
};

class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetSharedRecords();
        ASSERT_EQ(createStore(), 0);
        ASSERT_EQ(resetStore(), 0);
        RequestRun.Running = true;
        os2::test::clearBeeps();
        os2::setBeepHandler({});
    }
    void TearDown() override
    {
        freeStore();
        resetSharedRecords();
    }

    static dos::FindEntry entry(const std::string& name, std::uint64_t size = 0, std::uint16_t date = 0,
                                std::uint32_t attr = 0x20)
    {
        dos::FindEntry e;
        e.name = name;
        e.size = size;
        e.date = date;
        e.attr = attr;
        return e;
    }

    // A files-only record of `dir`\`name`.
    void addFile(const std::string& dir, const dos::FindEntry& e)
    {
        FilesOnly = 1;
        ASSERT_EQ(storeName(dir + "\\" + e.name), 0);
        ASSERT_EQ(addRecord(sink, dir, 0, &e), 0);
        ++App.FileCount;
        ASSERT_EQ(finishName(), 0);
    }

    // A content-search file in `dir` with matches at the given lines, headed by the directory's
    // record when it is the directory's first file.
    void addMatches(const std::string& dir, const dos::FindEntry& e, const std::vector<std::uint32_t>& lines,
                    bool binary = false)
    {
        FilesOnly = 0;
        ASSERT_EQ(storeName(dir + "\\" + e.name), 0);
        if (!DirRecorded) {
            DirRecorded = 1;
            ASSERT_EQ(addRecord(sink, dir + "\\", kDirectoryRecord, nullptr), 0);
        }
        std::int64_t offset = 0;
        for (std::uint32_t line : lines) {
            MatchRecord& next = MatchTable[static_cast<std::size_t>(App.RecordCount)];
            next.line = line;
            next.binary = binary ? 1 : 0;
            ++App.MatchCount;
            ASSERT_EQ(addRecord(sink, "match on line " + std::to_string(line), offset += 10, &e), 0);
        }
        ++App.FileCount;
        ASSERT_EQ(finishName(), 0);
    }

    // listPos of every record and IndexTable of every line, to compare two fillings of the list.
    static std::vector<int> listShape()
    {
        std::vector<int> out;
        for (int i = 0; i < App.RecordCount; ++i)
            out.push_back(MatchTable[static_cast<std::size_t>(i)].listPos);
        out.push_back(-1);
        for (int k = 0; k < App.ListCount; ++k)
            out.push_back(IndexTable[static_cast<std::size_t>(k)]);
        return out;
    }

    ListSink sink;
};
