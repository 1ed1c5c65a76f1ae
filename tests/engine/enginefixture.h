// A fresh engine over a temporary tree: shared records at their start values, an empty store,
// drive D: mapped to <tree>/d and made the start directory, and a recording sink.
#pragma once

#include "dos.h"
#include "matchstore.h"
#include "os2sound.h"
#include "recordingsink.h"
#include "sharedrecords.h"
#include "temptree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.dir("d");
        tree.mapDrives({{'D', "d"}});
        resetSharedRecords();
        ASSERT_EQ(createStore(), 0);
        ASSERT_EQ(resetStore(), 0);
        setStart("D:\\");
        std::strcpy(DriveList, "D");
        RequestRun.Running = true;
        os2::test::clearBeeps();
        os2::setBeepHandler({});
    }
    void TearDown() override
    {
        freeStore();
        resetSharedRecords();
        os2::test::setMsCountSource(nullptr);
    }

    // Makes a DOS directory the start directory and the current one, as the start-up does.
    void setStart(const char* dir)
    {
        std::strcpy(StartDir, dir);
        dos::setDefaultDisk(dir[0] - 'A' + 1);
        dos::setCurrentDir(dir);
    }

    // Creates a file on drive D: (path relative to its root, "/" separated).
    std::string file(const std::string& relative, std::string_view bytes = {})
    {
        return tree.file("d/" + relative, bytes);
    }

    // Text of the records, in store order: "dir:<text>", "match:<value>:<line>:<text>" or
    // "file:<text>\<name><ext>".
    static std::vector<std::string> records()
    {
        std::vector<std::string> out;
        for (int i = 0; i < App.RecordCount; ++i) {
            const MatchRecord& r = MatchTable[static_cast<std::size_t>(i)];
            if (r.value == kDirectoryRecord)
                out.push_back("dir:" + r.text);
            else if (FilesOnly)
                out.push_back("file:" + r.text + "\\" + r.name + r.ext);
            else
                out.push_back("match:" + std::to_string(r.value) + ":" + std::to_string(r.line) + ":" + r.text);
        }
        return out;
    }

    testsupport::TempTree tree;
    RecordingSink sink;
};
