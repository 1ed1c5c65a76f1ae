// vdlc's sink in-process, on records added as the scanner adds them: what every output form prints
// of a record whose line lies past 2^32, which a test cannot reach by writing 4 G line feeds.
#include "consolesink.h"
#include "dos.h"
#include "matchstore.h"
#include "sharedrecords.h"
#include "temptree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <tuple>
#include <unistd.h>

namespace {

// One output form to test and the text it must print. The same three records are used for each
// form.
struct FormCase {
    const char* name;
    OutputForm form;
    // The parts are searched for one after another, each from the end of the one before, so two
    // equal parts need two separate places in the output.
    std::vector<std::string> shown;   // parts of the output, in this order
};

// Rows print as their names.
void PrintTo(const FormCase& c, std::ostream* os)
{
    *os << c.name;
}

const FormCase kFormCases[] = {
    {"List", OutputForm::List, {"Line:   4294967297 x QWERT QWERT\n", "Line:   4294967297 x QWERT QWERT\n",
                                "Line:   4294967298 QWERT\n"}},
    {"Vimgrep", OutputForm::Vimgrep, {"A.TXT:4294967297:3:x QWERT QWERT\n", "A.TXT:4294967297:9:x QWERT QWERT\n",
                                      "A.TXT:4294967298:1:QWERT\n"}},
    {"Json", OutputForm::Json, {"\"line\":4294967297,\"column\":3,", "\"line\":4294967297,\"column\":9,",
                                "\"line\":4294967298,\"column\":1,", "\"matches\":3,\"lines\":2}"}},
    {"Count", OutputForm::Count, {"A.TXT:2\n"}},
};

class SinkLines : public ::testing::TestWithParam<FormCase> {
protected:
    void SetUp() override
    {
        // The two lines take 14 and 6 bytes, which gives the size of 20 in the directory entry
        // below.
        tree.file("d/A.TXT", "x QWERT QWERT\nQWERT\n");
        tree.mapDrives({{'D', "d"}});
        // The shared records are reset before the store is created; TearDown goes the other way,
        // first the store, then the records.
        resetSharedRecords();
        ASSERT_EQ(createStore(), 0);
        ASSERT_EQ(resetStore(), 0);
        RequestRun.Running = true;
    }
    void TearDown() override
    {
        freeStore();
        resetSharedRecords();
    }

    testsupport::TempTree tree;
};

TEST_P(SinkLines, LinePast2To32)
{
    const std::string outPath = tree.path("out");
    const int fd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The block that follows ends the lives of the sink and of Output before the descriptor is
    // closed.
    ASSERT_GE(fd, 0);
    {
        Output out(fd);
        ConsoleConfig config;
        config.form = GetParam().form;
        ConsoleSink sink(out, stderr, config);
        const dos::FindEntry entry{0, 0, 20, 0x20, "A.TXT"};
        ASSERT_EQ(storeName("D:\\A.TXT"), 0);
        ASSERT_EQ(addRecord(sink, "D:\\", kDirectoryRecord, nullptr), 0);
        const std::uint64_t past = std::uint64_t{1} << 32;
        // Offsets count from 0 and columns from 1: offset 2 prints as column 3 and 8 as column 9.
        // Offset 14 is the first byte of the second line, hence column 1.
        for (auto [line, offset, text] : {std::tuple{past + 1, 2, "x QWERT QWERT"}, {past + 1, 8, "x QWERT QWERT"},
                                          {past + 2, 14, "QWERT"}}) {
            // addRecord takes no line number, so it is put beforehand into the table slot that
            // App.RecordCount points at.
            MatchTable[static_cast<std::size_t>(App.RecordCount)].line = line;
            ASSERT_EQ(addRecord(sink, text, offset, &entry), 0);
        }
        ASSERT_EQ(finishName(), 0);
        sink.finish();
        ASSERT_TRUE(out.flush());
    }
    ::close(fd);
    std::ifstream in(outPath, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string shown = s.str();
    std::size_t from = 0;
    for (const std::string& part : GetParam().shown) {
        const std::size_t at = shown.find(part, from);
        ASSERT_NE(at, std::string::npos) << part << " in\n" << shown;
        // Moving past the part just found is what makes the order count.
        from = at + part.size();
    }
}

INSTANTIATE_TEST_SUITE_P(Vdlc, SinkLines, ::testing::ValuesIn(kFormCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
