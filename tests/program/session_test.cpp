/*
 * Checks the OS/2 calls that query and start programs. Start tests fill a STARTDATA through
 * startRecord, pass it to DosStartSession and compare what a recorder copy received, read back
 * through the fixture's record(). The session type chooses between terminal and direct start, but
 * a DOS program goes to the emulator regardless. Failures are checked both by code and by what is
 * left in the output variables.
 */
#include "os2session.h"
#include "programfixture.h"

#include <cstring>

using programtest::ProgramTest;
using programtest::setMode;

namespace {

using SessionTest = ProgramTest;

// A start record as a caller fills it: zeroed, then the fields it names.
STARTDATA startRecord(const char* title, const char* program, const char* inputs, std::uint16_t type = SSF_TYPE_DEFAULT)
{
    STARTDATA sd;
    std::memset(&sd, 0, sizeof sd);
    sd.Length = 60;
    sd.Related = SSF_RELATED_INDEPENDENT;
    sd.FgBg = SSF_FGBG_FORE;
    sd.TraceOpt = SSF_TRACEOPT_NONE;
    // The three strings are stored as pointers, so they must outlive the start call. The tests
    // keep built paths in named variables for this; c_str() of a temporary would dangle.
    sd.PgmTitle = title;
    sd.PgmName = program;
    sd.PgmInputs = inputs;
    sd.InheritOpt = SSF_INHERTOPT_PARENT;
    sd.SessionType = type;
    sd.PgmControl = SSF_CONTROL_VISIBLE;
    return sd;
}

TEST_F(SessionTest, QueryAppTypeAnswersTypeBitsOrWhyNot)
{
    std::string script = tree_.file("bin/tool", "#!/bin/sh\n");
    setMode(script, 0755);
    tree_.file("dos/OLD.EXE", std::string("MZ\0\0", 4));
    tree_.file("docs/data.txt", "text");
    struct Case {
        std::string name;
        std::uint32_t rc, flags;
    };
    // A text program answers WINDOWCOMPAT and a windowed one WINDOWAPI. E.EXE counts as windowed
    // although no file stands behind the name.
    const Case cases[] = {
        {"TOOL", 0, APPTYPE_WINDOWCOMPAT},
        {tree_.dosPath("dos/old.exe"), 0, APPTYPE_DOS},
        {"E.EXE", 0, APPTYPE_WINDOWAPI},
#ifdef PROGRAM_GUIRECORDER
        {PROGRAM_GUIRECORDER, 0, APPTYPE_WINDOWAPI},
#endif
        {tree_.dosPath("docs/data.txt"), ERROR_INVALID_EXE_SIGNATURE, 0},
        {"NOWHERE.EXE", 2, 0},
    };
    for (auto& c : cases) {
        // Preset to a value no row expects, so the failing rows prove that flags is set to 0.
        std::uint32_t flags = 0xffff;
        EXPECT_EQ(DosQueryAppType(c.name.c_str(), &flags), c.rc) << c.name;
        EXPECT_EQ(flags, c.flags) << c.name;
    }
}

TEST_F(SessionTest, StartSessionPassesQuotedPathAsOneArgumentAndNullInputsAsNone)
{
    std::string program = recorderAt("bin/rec");
    std::string file = tree_.file("my files/a.txt", "x");
    std::string quoted = "\"" + tree_.dosPath("my files/a.txt") + "\"";
    STARTDATA sd = startRecord("Editor", "rec", quoted.c_str());
    std::uint32_t session = 0, pid = 0;
    ASSERT_EQ(DosStartSession(&sd, &session, &pid), 0u);
    EXPECT_NE(session, 0u);
    EXPECT_NE(pid, 0u);
    EXPECT_EQ(record(), (std::vector<std::string>{tree_.path(""), program, file}));

    // Null inputs must add no argument, not even an empty one, and both output pointers may be
    // null.
    sd = startRecord(nullptr, "rec", nullptr);
    ASSERT_EQ(DosStartSession(&sd, nullptr, nullptr), 0u);
    EXPECT_EQ(record(), (std::vector<std::string>{tree_.path(""), program}));
}

TEST_F(SessionTest, SessionTypeChoosesTerminalEmulatorDirectStartOrDosEmulator)
{
    std::string program = recorderAt("bin/rec");
    std::string terminal = recorderAt("bin/term");
    dos::test::setTerminal(std::vector<std::string>{terminal, "-e"});
    STARTDATA sd = startRecord(nullptr, "rec", "x", SSF_TYPE_WINDOWABLEVIO);
    ASSERT_EQ(DosStartSession(&sd, nullptr, nullptr), 0u);
    EXPECT_EQ(record(), (std::vector<std::string>{tree_.path(""), terminal, "-e", program, "x"}));
    sd = startRecord(nullptr, "rec", "x", SSF_TYPE_PM);
    ASSERT_EQ(DosStartSession(&sd, nullptr, nullptr), 0u);
    EXPECT_EQ(record(), (std::vector<std::string>{tree_.path(""), program, "x"}));
    // Only a DOS program goes to the DOS emulator, whatever the session type asks for.
    std::string emulator = recorderAt("bin/emu");
    dos::test::setDosEmulator(std::vector<std::string>{emulator});
    // The recorder is no DOS program, so the requested DOS session is ignored and it runs in the
    // terminal like other text programs.
    sd = startRecord(nullptr, "rec", "x", SSF_TYPE_WINDOWEDVDM);
    ASSERT_EQ(DosStartSession(&sd, nullptr, nullptr), 0u);
    EXPECT_EQ(record(), (std::vector<std::string>{tree_.path(""), terminal, "-e", program, "x"}));
    std::string exe = tree_.file("dos/OLD.EXE", std::string("MZ\0\0", 4));
    std::string path = tree_.dosPath("dos/OLD.EXE");
    // The reverse case: a direct start is asked for, but the file is a DOS program and gets the
    // emulator.
    sd = startRecord(nullptr, path.c_str(), nullptr, SSF_TYPE_PM);
    ASSERT_EQ(DosStartSession(&sd, nullptr, nullptr), 0u);
    EXPECT_EQ(record(), (std::vector<std::string>{tree_.path(""), emulator, exe}));
}

TEST_F(SessionTest, StartFailuresComeBackAsCodes)
{
    tree_.file("dos/OLD.EXE", std::string("MZ\0\0", 4));
    std::string path = tree_.dosPath("dos/OLD.EXE");
    STARTDATA sd = startRecord(nullptr, path.c_str(), nullptr, SSF_TYPE_WINDOWEDVDM);
    // Preset to 7 so that the zeros below can come only from the failed call.
    std::uint32_t session = 7, pid = 7;
    EXPECT_EQ(DosStartSession(&sd, &session, &pid), std::uint32_t(dos::kNoDosEmulator));
    EXPECT_EQ(session, 0u);
    EXPECT_EQ(pid, 0u);
    sd = startRecord("Editor", "E.EXE", "x");
    EXPECT_EQ(DosStartSession(&sd, nullptr, nullptr), std::uint32_t(dos::kNoEditor));
    sd = startRecord(nullptr, "NOWHERE.EXE", nullptr);
    EXPECT_EQ(DosStartSession(&sd, nullptr, nullptr), 2u);
}

TEST_F(SessionTest, SearchPathGivesTheFullDosPathOfWhatItFinds)
{
    recorderAt("bin/MyEdit");
    tree_.file("here/local.exe", "x");
    ASSERT_EQ(dos::setCurrentDir(tree_.dosPath("here")), 0);
    std::string full;
    EXPECT_EQ(os2::searchPath("myedit", &full), 0);
    EXPECT_EQ(full, tree_.dosPath("bin/MyEdit"));
    // Not from the current directory: a bare name is a program on PATH.
    EXPECT_EQ(os2::searchPath("LOCAL.EXE", &full), 2);
    // The file holds a single letter and is no program; the search asks whether it exists, not
    // whether it can be started.
    EXPECT_EQ(os2::searchPath(".\\LOCAL.EXE", &full), 0);
    EXPECT_EQ(full, tree_.dosPath("here/local.exe"));
    // The editor names have no file to report, so the search fails and clears the path found
    // before.
    EXPECT_EQ(os2::searchPath("E.EXE", &full), 2);
    EXPECT_EQ(full, "");
}

}  // namespace
