/*
 * Tests how a program name and its argument text are looked up, classified, split and turned into
 * a running process on the host. The tests write files into the fixture's tree, adjust PATH and
 * other variables, then call the dos functions with DOS or host paths. Programs placed by
 * recorderAt report how they were run: record() gives the directory they started in, their own
 * path, then their arguments, in that order. Terminal, editor and DOS emulator are pinned through
 * dos::test setters, or left to discovery with std::nullopt. Desktop entries must be written
 * before the first query of a test, because the registry is read once per process.
 */
#include "programfixture.h"

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

using programtest::ElfSpec;
using programtest::makeElf;
using programtest::ProgramTest;
using programtest::setMode;

namespace {

using Kind = dos::ProgramKind;

// Picks a machine that differs from the one the test runs on: EM_S390 everywhere except on S390
// itself, where it is EM_X86_64. A fixed value would make the other-machine row fail on that one
// host.
std::uint16_t foreignMachine()
{
    return programtest::ownMachine() == EM_S390 ? EM_X86_64 : EM_S390;
}

// ---- classification -----------------------------------------------------------------------------

struct KindCase {
    const char* name;
    std::string bytes;
    mode_t mode;
    int rc;
    // Compared only in rows whose rc is 0; the rows that expect an error carry Kind::Text without
    // its being checked.
    Kind kind;
};

TEST_F(ProgramTest, ClassifiesGeneratedFilesByHeaderAndExecuteBit)
{
    // The first argument replaces spec.needed, so a row names its libraries there and uses the
    // designated initializers only for what departs from an ordinary program.
    auto elf = [](std::vector<std::string> needed, ElfSpec spec = {}) {
        spec.needed = std::move(needed);
        return makeElf(spec);
    };
    // Neither the header nor the mode decides alone. The same GTK dependency is Gui with 0755 and
    // 191 with 0644, while the MZ file needs no execute bit. A file without an interpreter is
    // still a program when its type is ET_EXEC, as in the static row, but gives 191 in the
    // shared-library row, which leaves the type at its default. The MZ bytes need an explicit
    // length of 8, since a plain literal would end at the first zero byte.
    const KindCase cases[] = {
        {"gtk", elf({"libc.so.6", "libgtk-3.so.0"}), 0755, 0, Kind::Gui},
        {"qt6widgets", elf({"libQt6Widgets.so.6", "libQt6Core.so.6"}), 0755, 0, Kind::Gui},
        {"qtcore-only", elf({"libQt6Core.so.6", "libstdc++.so.6"}), 0755, 0, Kind::Text},
        {"x11", elf({"libX11.so.6"}), 0755, 0, Kind::Gui},
        {"wayland", elf({"libwayland-client.so.0"}), 0755, 0, Kind::Gui},
        {"sdl2", elf({"libSDL2-2.0.so.0"}), 0755, 0, Kind::Gui},
        {"plain", elf({"libc.so.6"}), 0755, 0, Kind::Text},
        {"static", elf({}, {.type = ET_EXEC, .interp = false}), 0755, 0, Kind::Text},
        {"elf32-big-endian-x11", elf({"libX11.so.6"}, {.wide = false, .bigEndian = true}), 0755, 0, Kind::Gui},
        {"gtk-no-x-bit", elf({"libgtk-3.so.0"}), 0644, 191, Kind::Text},
        {"shared-library", elf({"libc.so.6"}, {.interp = false}), 0755, 191, Kind::Text},
        {"other-machine", elf({"libc.so.6"}, {.machine = foreignMachine()}), 0755, 192, Kind::Text},
        {"truncated", elf({"libc.so.6"}, {.cut = 30}), 0755, 191, Kind::Text},
        {"script", "#!/bin/sh\necho hi\n", 0755, 0, Kind::Text},
        {"script-no-x-bit", "#!/bin/sh\necho hi\n", 0644, 191, Kind::Text},
        {"dos-exe", std::string("MZ\x90\0\3\0\0\0", 8), 0644, 0, Kind::Dos},
        {"data", "just some text\n", 0755, 191, Kind::Text},
        {"empty", "", 0755, 191, Kind::Text},
    };
    for (auto& c : cases) {
        // The file is written under its host path but queried by its DOS path, so the check of
        // p.host below also covers the translation back.
        std::string host = tree_.file(std::string("fix/") + c.name, c.bytes);
        setMode(host, c.mode);
        dos::Program p;
        int rc = dos::queryProgram(tree_.dosPath(std::string("fix/") + c.name), &p);
        EXPECT_EQ(rc, c.rc) << c.name;
        if (rc == 0 && c.rc == 0) {
            EXPECT_EQ(p.kind, c.kind) << c.name;
            EXPECT_EQ(p.host, host) << c.name;
        }
    }
}

TEST_F(ProgramTest, CorruptElfHeadersAnswerWithoutCrashOrHang)
{
    // GTK among the libraries makes the undamaged file one whose dependencies matter, so damage
    // can also fall on the data that leads to their names.
    ElfSpec spec;
    spec.needed = {"libc.so.6", "libgtk-3.so.0"};
    const std::string good = makeElf(spec);
    // A fixed seed makes each run damage the same bytes, so the round number in a failure message
    // is enough to reproduce it. The 32-bit unsigned arithmetic wraps by definition, so the
    // sequence is the same on each host.
    std::uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 400; ++round) {
        std::string bytes = good;
        // Between 1 and 8 writes per round. Even rounds stay within offsets 0 to 127, odd rounds
        // may hit any offset of the file.
        for (int n = 1 + next() % 8; n > 0; --n)   // a few bytes anywhere, the header most often
            bytes[next() % (round % 2 ? bytes.size() : 128)] = char(next() >> 8);
        // Every fifth round also cuts the file to a length from 0 to one less than its size, so
        // offsets in the header can point past the end.
        if (round % 5 == 0)
            bytes.resize(next() % bytes.size());
        std::string host = tree_.file("fix/corrupt", bytes);
        setMode(host, 0755);
        dos::Program p;
        int rc = dos::queryProgram(host, &p);
        // Damage may leave a valid program, spoil it, or change its machine, so no single answer
        // can be expected. Each round only has to return one of the three codes the classification
        // rows use.
        EXPECT_TRUE(rc == 0 || rc == 191 || rc == 192) << "round " << round << " rc " << rc;
    }
}

TEST_F(ProgramTest, DirectoriesAndSpecialFilesAreNotProgramsAndNeverBlock)
{
    tree_.dir("fix/dir");
    std::string fifo = tree_.path("fix/fifo");
    // The fifo gets execute bits so that its mode alone does not rule it out. Opening a fifo for
    // reading normally waits for a writer, and none exists here, so the type has to be known
    // before any open.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0755), 0);
    dos::Program p;
    EXPECT_EQ(dos::queryProgram(tree_.dosPath("fix/dir"), &p), 191);
    EXPECT_EQ(dos::queryProgram(tree_.dosPath("fix/fifo"), &p), 191);   // would hang if opened
    EXPECT_EQ(dos::queryProgram("/dev/null", &p), 191);
}

TEST_F(ProgramTest, ProgramsOfThisMachineAreClassifiedByWhatTheyLink)
{
    // The desktop's registry reads its directories once per process: set before the first query.
    env_.set("XDG_DATA_DIRS", "/usr/share");
    dos::Program p;
    ASSERT_EQ(dos::queryProgram("/bin/sh", &p), 0);
    EXPECT_EQ(p.kind, Kind::Text);
    ASSERT_EQ(dos::queryProgram(PROGRAM_RECORDER, &p), 0);
    EXPECT_EQ(p.kind, Kind::Text);
#ifdef PROGRAM_GUIRECORDER
    // Checked only in builds that define PROGRAM_GUIRECORDER; the plain recorder above is tested
    // in all of them.
    ASSERT_EQ(dos::queryProgram(PROGRAM_GUIRECORDER, &p), 0);
    EXPECT_EQ(p.kind, Kind::Gui);
#endif
    // Whichever of these the machine has: X programs, one that reaches X only through another
    // library but has a desktop entry, and an interpreter whose entry runs it in a terminal.
    const std::pair<const char*, Kind> installed[] = {
        {"/usr/bin/viewres", Kind::Gui}, {"/usr/bin/editres", Kind::Gui}, {"/usr/bin/xmessage", Kind::Gui},
        {"/usr/bin/display-im6.q16", Kind::Gui}, {"/usr/bin/python3", Kind::Text}, {"/bin/ls", Kind::Text},
    };
    for (auto& [path, kind] : installed) {
        // Which of these are installed differs between machines, so an absent one is skipped
        // instead of failing the test.
        if (access(path, X_OK) != 0)
            continue;
        ASSERT_EQ(dos::queryProgram(path, &p), 0) << path;
        EXPECT_EQ(p.kind, kind) << path;
    }
}

TEST_F(ProgramTest, ProgramThatADesktopEntryStartsWithoutTerminalIsWindowed)
{
    // A script names no libraries to judge by, so the import of tkinter must not matter: only the
    // entry written below can make this one windowed.
    std::string script = tree_.file("fix/viewer.py", "#!/usr/bin/python3\nimport tkinter\n");
    std::string tool = tree_.file("fix/tool", "#!/bin/sh\n");
    std::string wrapped = tree_.file("fix/wrapped", "#!/bin/sh\n");
    setMode(script, 0755);
    setMode(tool, 0755);
    setMode(wrapped, 0755);
    // The path stands in quotes in Exec and is followed by a field code, so both have to be taken
    // off before the entry can be matched to the script.
    tree_.file("data-dirs/applications/viewer.desktop",
               "[Desktop Entry]\nType=Application\nName=Viewer\nExec=\"" + script + "\" %F\nTerminal=false\n");
    tree_.file("data-dirs/applications/tool.desktop",
               "[Desktop Entry]\nType=Application\nName=Tool\nExec=" + tool + "\nTerminal=true\n");
    // An entry that runs a program through sh says nothing about sh, nor about the wrapped one.
    tree_.file("data-dirs/applications/wrapped.desktop",
               "[Desktop Entry]\nType=Application\nName=W\nExec=sh " + wrapped + "\n");
    dos::Program p;
    ASSERT_EQ(dos::queryProgram(script, &p), 0);
    EXPECT_EQ(p.kind, Kind::Gui);
    ASSERT_EQ(dos::queryProgram(tool, &p), 0);
    EXPECT_EQ(p.kind, Kind::Text);
    ASSERT_EQ(dos::queryProgram(wrapped, &p), 0);
    EXPECT_EQ(p.kind, Kind::Text);
    // The wrapped entry has no Terminal key and names sh as its command. Counting it for sh would
    // turn each shell start into a windowed one.
    ASSERT_EQ(dos::queryProgram("/bin/sh", &p), 0);
    EXPECT_EQ(p.kind, Kind::Text);
}

// The registry's Terminal key decides over the libraries an ELF file names; those decide only
// where no entry starts the program or its entries disagree.
TEST_F(ProgramTest, ADesktopEntrysTerminalKeyDecidesOverTheElfGuess)
{
    // Writes one entry that starts the program. The id becomes the file name, so two entries for
    // one program need different ids or the second would overwrite the first.
    const auto entry = [&](const std::string& id, const std::string& program, bool terminal) {
        tree_.file("data-dirs/applications/" + id + ".desktop",
                   "[Desktop Entry]\nType=Application\nName=" + id + "\nExec=" + program + " %F\nTerminal=" +
                       (terminal ? "true" : "false") + "\n");
    };
    const struct {
        const char* name;
        std::vector<std::string> needed;
        // An empty list means no entry, and then the libraries decide. With {true, false} the
        // entries cancel out: the GTK program stays Gui, and the plain one with {false, true}
        // stays Text.
        std::vector<bool> entries;   // the Terminal key of each entry that starts it
        Kind kind;
    } cases[] = {
        {"gtk-in-a-terminal", {"libc.so.6", "libgtk-3.so.0"}, {true}, Kind::Text},
        {"plain-but-windowed", {"libc.so.6"}, {false}, Kind::Gui},
        {"gtk-entries-disagree", {"libgtk-3.so.0"}, {true, false}, Kind::Gui},
        {"plain-entries-disagree", {"libc.so.6"}, {false, true}, Kind::Text},
        {"gtk-without-entry", {"libgtk-3.so.0"}, {}, Kind::Gui},
    };
    for (const auto& c : cases) {
        ElfSpec spec;
        spec.needed = c.needed;
        const std::string host = tree_.file(std::string("fix/") + c.name, makeElf(spec));
        setMode(host, 0755);
        // The index keeps the entries of one program apart: gtk-entries-disagree gets the ids
        // gtk-entries-disagree-0 with Terminal=true and gtk-entries-disagree-1 with
        // Terminal=false.
        for (std::size_t i = 0; i < c.entries.size(); ++i)
            entry(std::string(c.name) + "-" + std::to_string(i), host, c.entries[i]);
    }
    const std::string script = tree_.file("fix/console.py", "#!/usr/bin/python3\n");
    setMode(script, 0755);
    entry("console-script", script, true);
    // The queries have a loop of their own because the registry is read once: with a query inside
    // the loop above, entries written for later rows would not be seen.
    for (const auto& c : cases) {
        dos::Program p;
        ASSERT_EQ(dos::queryProgram(tree_.path(std::string("fix/") + c.name), &p), 0) << c.name;
        EXPECT_EQ(p.kind, c.kind) << c.name;
    }
    dos::Program p;
    ASSERT_EQ(dos::queryProgram(script, &p), 0);
    EXPECT_EQ(p.kind, Kind::Text);
}

// ---- lookup -------------------------------------------------------------------------------------

TEST_F(ProgramTest, LooksUpPathsAsWrittenAndBareNamesAlongPathOnly)
{
    std::string inBin2 = recorderAt("bin2/Recorder");
    std::string exact = recorderAt("bin3/RECORDER");
    std::string local = recorderAt("here/Tool");
    tree_.dir("bin1/recorder");   // a directory on PATH is no program file
    // The double colon leaves an empty entry, which by Unix convention means the current
    // directory, and "relative" depends on that directory too. Both stand ahead of bin2, so a
    // lookup that honoured the empty entry would find the file planted in "here" further down.
    env_.set("PATH", tree_.path("bin1") + "::relative:" + tree_.path("bin2") + ":" + tree_.path("bin3"));
    std::string host;

    EXPECT_EQ(dos::findProgram("recorder", &host), 0);
    EXPECT_EQ(host, inBin2);
    EXPECT_EQ(dos::findProgram("RECORDER", &host), 0);
    EXPECT_EQ(host, inBin2);   // the first PATH directory that holds it wins, case-blind

    // A bare name never comes from the current directory, where anyone may have left a file.
    ASSERT_EQ(dos::setCurrentDir(tree_.dosPath("here")), 0);
    EXPECT_EQ(dos::findProgram("TOOL", &host), dos::kFileNotFound);
    // Now the name exists in the current directory and in bin2. The answer must stay bin2,
    // although the empty PATH entry comes first.
    recorderAt("here/recorder");
    EXPECT_EQ(dos::findProgram("recorder", &host), 0);
    EXPECT_EQ(host, inBin2);
    EXPECT_EQ(dos::findProgram(".\\tool", &host), 0);   // a path to it is asked for as written
    EXPECT_EQ(host, local);
    // A path is matched without regard to case in each part, so BIN3\recorder reaches
    // bin3/RECORDER, the file the bare name could not reach because bin2 comes first.
    EXPECT_EQ(dos::findProgram(tree_.dosPath("BIN3\\recorder"), &host), 0);
    EXPECT_EQ(host, exact);

    EXPECT_EQ(dos::findProgram("no-such-program-anywhere", &host), dos::kFileNotFound);
    // The string still held the path of the previous hit, so a failed lookup has to clear it; a
    // caller that ignores the code then gets no stale program.
    EXPECT_EQ(host, "");
    EXPECT_EQ(dos::findProgram("sub\\recorder", &host), dos::kFileNotFound);   // no PATH for paths
    // An unknown drive has its own code, distinct from a file missing on a known one.
    EXPECT_EQ(dos::findProgram("Q:\\RECORDER", &host), dos::kInvalidDrive);
    EXPECT_EQ(dos::findProgram("", &host), dos::kFileNotFound);
}

TEST_F(ProgramTest, PlatformEditorNamesStandForTheDesktopEditorUnlessSuchAFileExists)
{
    dos::Program p;
    for (const char* name : {"E.EXE", "e.exe", "NOTEPAD.EXE", "C:\\OS2\\E.EXE"}) {
        ASSERT_EQ(dos::queryProgram(name, &p), 0) << name;
        EXPECT_EQ(p.kind, Kind::Editor) << name;
        // An editor name resolves to a role and not to a file, so the host path is empty. Which
        // editor runs is settled only when it is started.
        EXPECT_EQ(p.host, "") << name;
    }
    EXPECT_EQ(dos::queryProgram("EDIT.EXE", &p), dos::kFileNotFound);
    recorderAt("here/E.EXE");   // planted where the search runs: still the desktop editor
    ASSERT_EQ(dos::setCurrentDir(tree_.dosPath("here")), 0);
    ASSERT_EQ(dos::queryProgram("e.exe", &p), 0);
    EXPECT_EQ(p.kind, Kind::Editor);
    tree_.file("bin/e.exe", "not a program");
    // A real file on PATH takes the name over even though it cannot run: the answer is 191 and
    // does not fall back to the desktop editor.
    EXPECT_EQ(dos::queryProgram("E.EXE", &p), 191);   // one on PATH is what it is
}

// ---- argument splitting -------------------------------------------------------------------------

TEST_F(ProgramTest, SplitsArgumentTextByTheQuotingRule)
{
    tree_.file("dir/we\"ird  name.txt", "x");
    // Given unquoted, the quote inside the name opens a group that runs to the end of the text.
    // The quote is dropped and both blanks are kept, giving weird  name.txt as one argument.
    // Passed through quoteArgument, the name comes back exactly as it is.
    const std::string weird = tree_.dosPath("dir/we\"ird  name.txt");
    struct Case {
        std::string text;
        std::vector<std::string> args;
    };
    // Blanks and tabs separate, and only double quotes group. Inside a group, a doubled quote
    // stands for one quote, so four quotes in a row give a single quote character. Two quotes
    // alone give one empty argument, while empty or blank text gives none. Single quotes,
    // backslashes and shell characters are ordinary text.
    const Case cases[] = {
        {"a", {"a"}},
        {"a b", {"a", "b"}},
        {"  a \t  b  ", {"a", "b"}},
        {"\"a b\" c", {"a b", "c"}},
        {"x\"a b\"y z", {"xa by", "z"}},
        {"\"\"", {""}},
        {"\"unclosed group", {"unclosed group"}},
        {"'single' quotes", {"'single'", "quotes"}},
        {"`a`;$(b)|c&&d>e", {"`a`;$(b)|c&&d>e"}},
        {"", {}},
        {"   ", {}},
        {"C:\\no such dir\\file.txt", {"C:\\no", "such", "dir\\file.txt"}},
        // Split once, by the rule alone: an existing file's name gets no exception.
        {tree_.dosPath("dir/a b"), {tree_.dosPath("dir/a"), "b"}},
        {weird, {tree_.dosPath("dir/weird  name.txt")}},
        {dos::quoteArgument(weird), {weird}},
        {"\"a \"\"b\"\" c\"", {"a \"b\" c"}},
        {"\"\"\"\"", {"\""}},
        {dos::quoteArgument("") + " " + dos::quoteArgument("plain") + " " + dos::quoteArgument("\"") , {"", "plain", "\""}},
    };
    for (auto& c : cases)
        EXPECT_EQ(dos::splitArguments(c.text), c.args) << c.text;
}

// ---- starting -----------------------------------------------------------------------------------

TEST_F(ProgramTest, StartedProgramGetsSplitArgumentsHostPathsAndTheCurrentDirectory)
{
    std::string program = recorderAt("bin/rec");
    std::string blank = tree_.file("docs/my notes.txt", "x");
    std::string plain = tree_.file("docs/Plain.TXT", "x");
    tree_.dir("work");
    ASSERT_EQ(dos::setCurrentDir(tree_.dosPath("work")), 0);
    int pid = 0;
    // Four arguments with different fates: the first two name existing files in the wrong case and
    // become their host paths, Plain.TXT with its true spelling. The path to no existing file, the
    // option and the quoted words pass as written.
    std::string args = "\"" + tree_.dosPath("DOCS/MY NOTES.TXT") + "\" " + tree_.dosPath("docs/plain.txt")
                       + " C:\\NO\\SUCH.TXT -x \"two words\"";
    ASSERT_EQ(dos::startProgram("REC", args, {}, &pid), 0);
    EXPECT_GT(pid, 0);
    std::vector<std::string> expected{tree_.path("work"), program, blank, plain, "C:\\NO\\SUCH.TXT", "-x", "two words"};
    EXPECT_EQ(record(), expected);
    // The last start command holds the same words without the leading directory, which is not part
    // of the command.
    EXPECT_EQ(dos::test::lastStartCommand(),
              (std::vector<std::string>{program, blank, plain, "C:\\NO\\SUCH.TXT", "-x", "two words"}));
}

TEST_F(ProgramTest, NoArgumentTextMeansNoArguments)
{
    std::string program = recorderAt("bin/rec");
    ASSERT_EQ(dos::startProgram("rec", "", {}, nullptr), 0);
    // Exactly two items: the start directory and the program. Passing an empty string on as an
    // argument would add a third.
    EXPECT_EQ(record(), (std::vector<std::string>{tree_.path(""), program}));
}

TEST_F(ProgramTest, ShellCharactersInNamesReachTheProgramUnchangedAndRunNothing)
{
    // Each name would run a touch command if a shell ever read it, by substitution, separator or
    // backquotes. The third adds double quotes and a variable, which must also survive the
    // quoting.
    const std::string names[] = {
        "$(touch pwned-a).txt",
        "a;touch pwned-b;'q'.txt",
        "`touch pwned-c` \"and\" $HOME.txt",
    };
    for (auto& name : names) {
        std::string file = tree_.file("docs/" + name, "x");
        std::string text = dos::quoteArgument(tree_.dosPath("docs/" + name));
        ASSERT_EQ(dos::startProgram(PROGRAM_RECORDER, text, {}, nullptr), 0) << name;
        auto rec = record();
        // Directory, program and one argument. A larger count would mean that a blank or quote in
        // the name had split it.
        ASSERT_EQ(rec.size(), 3u) << name;
        EXPECT_EQ(rec[2], file);
    }
    // The program itself may carry such a name too.
    std::string odd = recorderAt("bin/$(touch pwned-d);x");
    ASSERT_EQ(dos::startProgram(tree_.dosPath("bin/$(touch pwned-d);x"), "", {}, nullptr), 0);
    EXPECT_EQ(record().at(1), odd);
    // A command run by mistake could leave its file in the directory the program started in,
    // beside the documents, or in the test's own directory, so all three are searched.
    for (const char* p : {"pwned-a", "pwned-b", "pwned-c", "pwned-d"}) {
        EXPECT_FALSE(std::filesystem::exists(tree_.path(p))) << p;
        EXPECT_FALSE(std::filesystem::exists(tree_.path("docs/") + p)) << p;
        EXPECT_FALSE(std::filesystem::exists(p)) << p;
    }
}

TEST_F(ProgramTest, TextProgramsRunInTheTerminalAndWindowedOnesDirectly)
{
    std::string terminal = recorderAt("bin/term");
    std::string text = tree_.file("bin/tool", "#!/bin/sh\nexit 0\n");
    setMode(text, 0755);
    // The vector is the start of the command, and the program with its arguments is appended to
    // it. An empty vector, used further down, means there is no terminal; std::nullopt, in a later
    // test, leaves the choice to discovery.
    dos::test::setTerminal(std::vector<std::string>{terminal, "--run"});
    ASSERT_EQ(dos::startProgram("tool", "a", {.title = "T"}, nullptr), 0);
    // The recorder poses as the terminal, so what it notes is the command line a terminal would
    // get; the tool itself is not run. The title does not appear, because a pinned command is used
    // as given.
    EXPECT_EQ(record(), (std::vector<std::string>{tree_.path(""), terminal, "--run", text, "a"}));
    // Alone after the terminal's run option, a program could be handed to a shell by the
    // terminal when it fails to execute: it goes through env, which only executes.
    ASSERT_EQ(dos::startProgram("tool", "", {}, nullptr), 0);
    auto alone = record();
    // Directory, terminal, run option, env and the program. The size is asserted first, because
    // the indexes below would be out of range on a shorter record.
    ASSERT_EQ(alone.size(), 5u);
    EXPECT_EQ(std::filesystem::path(alone[3]).filename(), "env");
    EXPECT_EQ(alone[4], text);
    // Asked for a direct start, the same program gets no terminal.
    ASSERT_EQ(dos::startProgram(terminal, "b", {.mode = dos::StartMode::Direct}, nullptr), 0);
    EXPECT_EQ(record(), (std::vector<std::string>{tree_.path(""), terminal, "b"}));
#ifdef PROGRAM_GUIRECORDER
    ASSERT_EQ(dos::startProgram(PROGRAM_GUIRECORDER, "c", {}, nullptr), 0);
    EXPECT_EQ(record(), (std::vector<std::string>{tree_.path(""), PROGRAM_GUIRECORDER, "c"}));
#endif
    // Without a terminal emulator a text program still starts, directly.
    dos::test::setTerminal(std::vector<std::string>{});
    ASSERT_EQ(dos::startProgram(terminal, "d", {}, nullptr), 0);
    EXPECT_EQ(record(), (std::vector<std::string>{tree_.path(""), terminal, "d"}));
}

TEST_F(ProgramTest, DosProgramsNeedADosEmulator)
{
    // The length of 4 keeps the zero bytes. No execute bit is set, as a DOS program is read by the
    // emulator and not executed by the host.
    std::string exe = tree_.file("dos/GAME.EXE", std::string("MZ\0\0", 4));
    // Tried before an emulator is pinned, so the file is recognised but cannot be started, and
    // that has a code of its own.
    EXPECT_EQ(dos::startProgram(tree_.dosPath("dos/game.exe"), "", {}, nullptr), dos::kNoDosEmulator);
    std::string emulator = recorderAt("bin/emu");
    dos::test::setDosEmulator(std::vector<std::string>{emulator, "-exit"});
    ASSERT_EQ(dos::startProgram(tree_.dosPath("dos/game.exe"), "/q", {}, nullptr), 0);
    EXPECT_EQ(record(), (std::vector<std::string>{tree_.path(""), emulator, "-exit", exe}));
}

TEST_F(ProgramTest, EditorNamesStartThePinnedEditorWithTheHostPath)
{
    std::string editor = recorderAt("bin/ed");
    std::string file = tree_.file("my docs/a.txt", "x");
    std::string quoted = "\"" + tree_.dosPath("MY DOCS/A.TXT") + "\"";
    // The name is accepted as the editor but none is available at this point, so the start fails
    // with kNoEditor and not with kFileNotFound.
    EXPECT_EQ(dos::startProgram("E.EXE", quoted, {.title = "Editor"}, nullptr), dos::kNoEditor);
    dos::test::setEditor(std::vector<std::string>{editor, "--new-window"});
    ASSERT_EQ(dos::startProgram("E.EXE", quoted, {.title = "Editor"}, nullptr), 0);
    EXPECT_EQ(record(), (std::vector<std::string>{tree_.path(""), editor, "--new-window", file}));
    // Both editor names lead to the same command, and text quoted by hand or by quoteArgument
    // gives the same host path.
    ASSERT_EQ(dos::startProgram("NOTEPAD.EXE", dos::quoteArgument(tree_.dosPath("MY DOCS/A.TXT")), {}, nullptr), 0);
    EXPECT_EQ(record(), (std::vector<std::string>{tree_.path(""), editor, "--new-window", file}));
}

TEST_F(ProgramTest, DesktopEditorComesFromTheDefaultTextApplication)
{
    dos::test::setEditor(std::nullopt);
    std::string editor = recorderAt("bin/my-editor");
    std::string file = tree_.file("a b.txt", "x");
    std::string config = tree_.path(".config-home");
    // The defaults are tried in order: missing.desktop has no entry file, gone.desktop has one
    // whose program does not exist, so the third, mine.desktop, is used.
    tree_.file(".config-home/mimeapps.list",
               "[Added Associations]\ntext/plain=later.desktop;\n"
               "[Default Applications]\ntext/plain=missing.desktop;gone.desktop;mine.desktop;\n");
    // An entry whose program is not installed is passed over.
    tree_.file("data-home/applications/gone.desktop",
               "[Desktop Entry]\nType=Application\nName=Gone\nExec=/no/such/editor %f\n");
    // The file holds --line\s1, where \s is the desktop entry escape for a blank. It is undone
    // before the words are split, so it yields two arguments, --line and 1. In the quoted word %%
    // becomes a single %, and %U is replaced by the plain host path.
    tree_.file("data-home/applications/mine.desktop",
               "[Desktop Entry]\nType=Application\nName=Mine\nExec=my-editor --line\\s1 \"--x=%%\" %U\n");
    ASSERT_EQ(dos::startProgram("E.EXE", "\"" + tree_.dosPath("a b.txt") + "\"", {.title = "Editor"}, nullptr), 0);
    // Started by the command its entry writes, its program found along PATH.
    EXPECT_EQ(record(), (std::vector<std::string>{tree_.path(""), editor, "--line", "1", "--x=%", file}));
}

// PATH holds its empty and "." entries, and someone left a program named as the desktop editor's
// command in the directory searched, where the editor starts: that program never runs.
TEST_F(ProgramTest, DesktopEditorIsNeverTakenFromTheDirectoryItStartsIn)
{
    dos::test::setEditor(std::nullopt);
    const std::string planted = tree_.path("planted.out");
    // If this script ever runs it leaves a marker file. The marker has an absolute path, so it is
    // found whatever directory the script was started in.
    tree_.file("my-editor", "#!/bin/sh\necho planted > '" + planted + "'\n");
    setMode(tree_.path("my-editor"), 0755);
    tree_.file(".config-home/mimeapps.list", "[Default Applications]\ntext/plain=mine.desktop;\n");
    tree_.file("data-home/applications/mine.desktop",
               "[Desktop Entry]\nType=Application\nName=Mine\nExec=my-editor %f\n");
    std::string file = tree_.file("a.txt", "x");
    // Empty entries stand at the start, in the middle and at the end, next to "." and a relative
    // bin. The only absolute entry is the tree's bin directory, and the editor has to be found
    // through that one.
    env_.set("PATH", ":.:bin::" + tree_.path("bin") + ":");

    // Installed where PATH names it: that one starts, in the directory searched.
    const std::string installed = recorderAt("bin/my-editor");
    ASSERT_EQ(dos::startProgram("E.EXE", dos::quoteArgument(tree_.dosPath("a.txt")), {.title = "Editor"}, nullptr), 0);
    EXPECT_EQ(record(), (std::vector<std::string>{tree_.path(""), installed, file}));
    // Installed nowhere but there: no editor.
    std::filesystem::remove(tree_.path("bin/my-editor"));
    // The same start now fails, so the editor's program is looked for again on each start and not
    // remembered from the first.
    EXPECT_EQ(dos::startProgram("E.EXE", dos::quoteArgument(tree_.dosPath("a.txt")), {.title = "Editor"}, nullptr),
              dos::kNoEditor);
    // A start returns without waiting for the program to finish. The pause gives a wrongly started
    // script time to write its marker; without it the check could pass too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(std::filesystem::exists(planted));
}

// A stock desktop: the registry under XDG_DATA_DIRS, whose default for text may be a console
// editor, and a terminal emulator that may be missing. "{bin}" and "{file}" in the expected
// command stand for the tree's bin directory and the file.
struct StockDesktopCase {
    const char* name;
    // The second string is pasted directly after Exec=, so a line break in it begins another key:
    // "vim %F\nTerminal=true" writes an Exec line and a Terminal line. The first pair also becomes
    // the default for text, so the list must not be empty.
    std::vector<std::pair<std::string, std::string>> entries;   // desktop file, Exec and options
    bool terminal;
    std::vector<std::string> expected;   // empty: kNoEditor
};

// GoogleTest finds this overload through the type's namespace, so it has to stay in the same one.
// Failures then show the row's name instead of a dump of its bytes.
void PrintTo(const StockDesktopCase& c, std::ostream* os)
{
    *os << c.name;
}

class StockDesktopTest : public ProgramTest, public ::testing::WithParamInterface<StockDesktopCase> {};

TEST_P(StockDesktopTest, EditOpensAtTheLineInAnEditorThatCanRun)
{
    const StockDesktopCase& c = GetParam();
    dos::test::setEditor(std::nullopt);
    // Only the tree's bin is searched, so editors installed on the machine cannot change the
    // outcome.
    env_.set("PATH", tree_.path("bin"));
    // As a distribution's registry has it: the index that its tools write, and the default.
    std::string cache = "[MIME Cache]\ntext/plain=";
    for (auto& [desktop, exec] : c.entries) {
        // The command's first word, up to the first blank: "vim %F\nTerminal=true" gives vim. A
        // recorder of that name is installed, so each entry in a row has a program that exists.
        const std::string program = exec.substr(0, exec.find(' '));
        recorderAt("bin/" + program);
        tree_.file("data-dirs/applications/" + desktop,
                   "[Desktop Entry]\nType=Application\nName=" + program + "\nMimeType=text/plain;\nExec=" + exec + "\n");
        cache += desktop + ";";
    }
    tree_.file("data-dirs/applications/mimeinfo.cache", cache + "\n");
    tree_.file("data-dirs/applications/mimeapps.list",
               "[Default Applications]\ntext/plain=" + c.entries.front().first + ";\n");
    const std::string xterm = recorderAt("bin/x-terminal-emulator");
    // The emulator's file exists on PATH in each row. Pinning an empty command is what makes it
    // missing, and it also keeps discovery from finding that file.
    dos::test::setTerminal(c.terminal ? std::vector<std::string>{xterm, "-e"} : std::vector<std::string>{});
    const std::string file = tree_.file("src/a b.c", "x");

    // The leading +12 is a line number for the editor and not a file. Each editor should get it in
    // its own form, or not at all where no form is known.
    const int rc = dos::startProgram("E.EXE", "+12 " + dos::quoteArgument(tree_.dosPath("src/a b.c")),
                                     {.title = "Editor"}, nullptr);
    if (c.expected.empty()) {
        EXPECT_EQ(rc, dos::kNoEditor);
        return;
    }
    ASSERT_EQ(rc, 0);
    std::vector<std::string> expected;
    // Taken by value, because the placeholders are replaced in place and the row is const. {file}
    // may stand inside a longer word: {file}:12 becomes the path followed by :12.
    for (std::string e : c.expected) {
        if (e.starts_with("{bin}"))
            e = tree_.path("bin") + e.substr(5);
        if (auto at = e.find("{file}"); at != std::string::npos)
            e.replace(at, 6, file);
        expected.push_back(e);
    }
    EXPECT_EQ(dos::test::lastStartCommand(), expected);
}

// An editor that can open its own window is preferred to a console default. The console editor is
// used only when nothing else is registered and a terminal exists; with neither, the start fails.
const StockDesktopCase kStockDesktops[] = {
    {"ConsoleDefaultPassedOverForAWindowedOne",
     {{"vim.desktop", "vim %F\nTerminal=true"}, {"gedit.desktop", "gedit --new-window %U"}},
     true,
     {"{bin}/gedit", "--new-window", "+12", "{file}"}},
    {"EditorTakingFileColonLine", {{"subl.desktop", "subl %F"}}, false, {"{bin}/subl", "{file}:12"}},
    {"EditorWithoutKnownLineOption", {{"mousepad.desktop", "mousepad %F"}}, false, {"{bin}/mousepad", "{file}"}},
    {"OnlyAConsoleEditorRunsInTheTerminal",
     {{"vim.desktop", "vim %F\nTerminal=true"}},
     true,
     {"{bin}/x-terminal-emulator", "-e", "{bin}/vim", "+12", "{file}"}},
    {"OnlyAConsoleEditorAndNoTerminal", {{"vim.desktop", "vim %F\nTerminal=true"}}, false, {}},
};

// The row's name becomes part of the test's name, where GoogleTest allows only letters, digits and
// underscores, so new rows must keep to these.
INSTANTIATE_TEST_SUITE_P(Rows, StockDesktopTest, ::testing::ValuesIn(kStockDesktops),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileAtLine, KnownEditorsGetTheirFormOthersTheFileAlone)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(dos::fileAtLine("/usr/bin/nvim", "/a b", 3), (V{"+3", "/a b"}));
    EXPECT_EQ(dos::fileAtLine("emacsclient", "/a", 40), (V{"+40", "/a"}));
    EXPECT_EQ(dos::fileAtLine("/opt/sublime/sublime_text", "/a", 7), (V{"/a:7"}));
    EXPECT_EQ(dos::fileAtLine("featherpad", "/a", 7), (V{"/a"}));
    EXPECT_EQ(dos::fileAtLine("vim", "/a", 0), (V{"/a"}));
}

TEST_F(ProgramTest, DiscoveredTerminalAndEditorsGetTitleProgramAndFileAsSeparateArguments)
{
    dos::test::setTerminal(std::nullopt);
    dos::test::setEditor(std::nullopt);
    env_.set("PATH", tree_.path("bin"));   // only what the test puts there
    std::string file = tree_.file("a b.txt", "x");
    std::string quoted = "\"" + tree_.dosPath("a b.txt") + "\"";
    std::string tool = recorderAt("bin/tool");
    std::string xterm = recorderAt("bin/xterm");
    std::string nano = recorderAt("bin/nano");
    // This name is not one that discovery knows, so it is used only once VISUAL names it; until
    // then nano is the terminal editor that is found.
    std::string vi = recorderAt("bin/myvi");

    ASSERT_EQ(dos::startProgram("tool", quoted, {.title = "My tool"}, nullptr), 0);
    EXPECT_EQ(record(), (std::vector<std::string>{tree_.path(""), xterm, "-T", "My tool", "-e", tool, file}));

    // No desktop editor: a terminal editor in the terminal, $VISUAL first (its words split, no shell).
    ASSERT_EQ(dos::startProgram("E.EXE", quoted, {.title = "Editor"}, nullptr), 0);
    EXPECT_EQ(record(), (std::vector<std::string>{tree_.path(""), xterm, "-T", "Editor", "-e", nano, file}));
    env_.set("VISUAL", "myvi -R");
    ASSERT_EQ(dos::startProgram("E.EXE", quoted, {.title = "Editor"}, nullptr), 0);
    EXPECT_EQ(record(), (std::vector<std::string>{tree_.path(""), xterm, "-T", "Editor", "-e", vi, "-R", file}));

    // A well-known desktop editor on PATH comes before any terminal editor.
    std::string mousepad = recorderAt("bin/mousepad");
    // Mousepad is installed only now, since earlier it would have been chosen over nano and the
    // VISUAL editor. It opens its own window, so neither the terminal nor its options appear in
    // the command.
    ASSERT_EQ(dos::startProgram("NOTEPAD.EXE", quoted, {}, nullptr), 0);
    EXPECT_EQ(record(), (std::vector<std::string>{tree_.path(""), mousepad, file}));
}

TEST_F(ProgramTest, ExecutionFailureIsReportedAndStartsLeaveNoChildBehind)
{
    std::string broken = tree_.file("bin/broken", "#!/no/such/interpreter\n");
    setMode(broken, 0755);
    dos::Program p;
    // The execute bit and the #! line are enough to count as a program; the missing interpreter
    // shows only when the file is executed. The start has to carry that failure back from the
    // attempt to execute and not report success.
    ASSERT_EQ(dos::queryProgram("broken", &p), 0);
    EXPECT_EQ(dos::startProgram(p, {}, {}, nullptr), dos::kFileNotFound);

    recorderAt("bin/rec");
    ASSERT_EQ(dos::startProgram("rec", "", {}, nullptr), 0);
    record();
    int status;
    errno = 0;
    // With WNOHANG, 0 would mean a child still running and a positive value one that had ended
    // unreaped. Only -1 with ECHILD shows that the process has no children at all, and errno is
    // cleared first so that an old value cannot pass for it.
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);   // nothing of ours left to reap
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(ProgramTest, NamesThatAreNoProgramsAreNotStarted)
{
    tree_.file("docs/data.txt", "text");
    // An existing file that is no program and a name that is not found keep their separate codes
    // when started, the same ones the query and the lookup give.
    EXPECT_EQ(dos::startProgram(tree_.dosPath("docs/data.txt"), "", {}, nullptr), 191);
    EXPECT_EQ(dos::startProgram("no-such-program-anywhere", "x", {}, nullptr), dos::kFileNotFound);
}

}  // namespace
