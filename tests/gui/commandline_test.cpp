// vdl2 and vdlw on the command line: --help and --version answer on stdout with or without a
// display, and without one the programs say so instead of letting the toolkit abort.
#include "runprogram.h"
#include "temptree.h"
#include "vandrelversion.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// No desktop session at all: the variables that name one are empty, as if unset.
const std::vector<std::string> kNoDisplay = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};

struct Program {
    const char* name;
    const char* path;
};

void PrintTo(const Program& p, std::ostream* os)
{
    *os << p.name;
}

const Program kPrograms[] = {{"vdl2", VDL2_PATH}, {"vdlw", VDLW_PATH}};

class GuiCommandLine : public ::testing::TestWithParam<Program> {
protected:
    ProgramResult run(const std::vector<std::string>& args)
    {
        return runProgram(GetParam().path, args, tree.root(), kNoDisplay, std::chrono::seconds(30));
    }
    testsupport::TempTree tree;   // its configuration directory, never the real one
};

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        all.push_back(line);
    return all;
}

TEST_P(GuiCommandLine, HelpIsPrintedWithoutADisplay)
{
    const ProgramResult r = run({"/S", "--help", "text"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind(std::string("Usage: ") + GetParam().name + " ", 0), 0u) << r.out;
    for (const std::string& line : lines(r.out))
        EXPECT_LE(line.size(), 80u) << line;
}

TEST_P(GuiCommandLine, VersionIsTheProjectVersion)
{
    const ProgramResult r = run({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(GetParam().name) + " (Vandrel) " VANDREL_VERSION "\n");
}

TEST_P(GuiCommandLine, WithoutADisplayItSaysSoAndEnds)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"/S", "*.txt", "hello"}, {"-platform", "xcb", "hello"}}) {
        const ProgramResult r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string(GetParam().name)
                             + ": no display (DISPLAY and WAYLAND_DISPLAY are unset); vdlc searches on the console\n");
    }
}

// A closed pipe or a full disk: the answer's write is checked.
TEST_P(GuiCommandLine, AFailedWriteOfTheHelpIsAnError)
{
    const ProgramResult r = runProgram("/bin/sh", {"-c", std::string("exec \"$0\" --help >/dev/full"), GetParam().path},
                                       tree.root(), kNoDisplay);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(std::string(GetParam().name) + ": write error: "), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Programs, GuiCommandLine, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& info) { return std::string(info.param.name); });

TEST(ConsoleCommandLine, HelpFitsEightyColumns)
{
    const ProgramResult r = runProgram(VDLC_PATH, {"--help"}, "/", {});
    EXPECT_EQ(r.status, 0);
    for (const std::string& line : lines(r.out))
        EXPECT_LE(line.size(), 80u) << line;
}

}  // namespace
