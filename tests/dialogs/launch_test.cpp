// startSession, editFile and the "Execute command" dialog (114), with a recorder program that
// writes the arguments it receives.
#include "dialogfixture.h"

#include "launch.h"

#include "program.h"
#include "searchsettings.h"
#include "vandrelversion.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

namespace {

using dialogtest::DialogTest;

// A private environment: PATH holds the tree's bin directory and the system's, no desktop or user
// configuration is read, the terminal is env (a text program runs as if in one) and the editor
// and the DOS emulator are pinned to none, so nothing but the recorder ever starts.
class LaunchTest : public DialogTest {
protected:
    // The base fixture is set up first and taken down last. Every environment change goes through
    // set(), so TearDown can put back what the process had before. ASSERT_EQ fails the whole
    // set-up: the test body is then skipped, but TearDown still runs.
    void SetUp() override
    {
        DialogTest::SetUp();
        set("XDG_DATA_HOME", tree_.dir("data-home"));
        set("XDG_DATA_DIRS", tree_.dir("data-dirs"));
        set("XDG_CONFIG_DIRS", tree_.dir("config-dirs"));
        set("VISUAL", std::nullopt);
        set("EDITOR", std::nullopt);
        set("PATH", tree_.dir("bin") + ":/usr/bin:/bin");
        // Nothing exists at this path until the recorder has run; record() takes the file's
        // appearance as the sign that the program started. The path reaches the recorder only
        // through the inherited RECORD_TO, without which it exits with 2 and writes nothing.
        record_ = tree_.path("record.out");
        set("RECORD_TO", record_);
        // env runs the command that follows it on its own command line, so a text program started
        // "in a terminal" runs directly and opens no window.
        dos::test::setTerminal(std::vector<std::string>{"/usr/bin/env"});
        dos::test::setEditor(std::vector<std::string>{});
        dos::test::setDosEmulator(std::vector<std::string>{});
        // Sets the DOS current directory to the root of the tree, so a program planted there lies
        // in the directory that a lookup must not search.
        ASSERT_EQ(dos::setCurrentDir(tree_.dosPath("")), 0);
        recorder_ = tree_.path("bin/rec");
        std::filesystem::copy_file(DIALOGS_RECORDER, recorder_);
        // Replaces the copied mode bits by read, write and execute for the owner: a file without
        // execute permission would be reported as no program.
        std::filesystem::permissions(recorder_, std::filesystem::perms::owner_all);
    }
    void TearDown() override
    {
        // nullopt lifts the setting made for the test, whereas the empty list used in SetUp means
        // that there is no such program.
        dos::test::setTerminal(std::nullopt);
        dos::test::setEditor(std::nullopt);
        dos::test::setDosEmulator(std::nullopt);
        // An empty optional records that the variable was not set at all; it is removed again,
        // because a variable set to "" is not the same as a missing one.
        for (auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        DialogTest::TearDown();
    }
    // Sets a variable, or removes it for nullopt. Only the first call for a name saves the old
    // value: a test that sets XDG_DATA_DIRS again after SetUp must not make the tree's directory
    // the value to restore.
    void set(const std::string& name, const std::optional<std::string>& value)
    {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            // The value is copied before the setenv below, which may invalidate the pointer that
            // getenv returned.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }

    // The arguments the recorder received (its own name first), waiting at most 10 seconds for
    // them; empty when it did not run. The record is removed for the next start.
    std::vector<std::string> record()
    {
        for (int i = 0; i < 1000; ++i) {
            // That the file opens is enough to know it is complete, since the recorder writes to a
            // ".part" name and renames it at the end.
            std::ifstream in(record_, std::ios::binary);
            if (in) {
                std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                in.close();
                // Without this the next call would find the old record at once and return the
                // arguments of the previous start.
                std::filesystem::remove(record_);
                std::vector<std::string> args;
                std::size_t start = 0;
                // Each NUL ends one argument. For "rec\0-l\0" the NUL at 3 yields "rec" and moves
                // start to 4, the NUL at 6 yields "-l". Two NULs in a row yield an empty argument,
                // so "" on a command line is kept.
                for (std::size_t k = 0; k < all.size(); ++k)
                    if (all[k] == '\0') {
                        args.push_back(all.substr(start, k - start));
                        start = k + 1;
                    }
                return args;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }
    static std::vector<std::string> boxTexts()
    {
        std::vector<std::string> out;
        for (auto& b : pm::test::messageBoxes())
            out.push_back(b.text);
        return out;
    }

    // Holds each changed variable's value from before the test; an empty optional stands for one
    // that was not set.
    std::map<std::string, std::optional<std::string>> saved_;
    std::string record_;
    // Host path of bin/rec. It is also the expected first argument whenever "rec" is found along
    // PATH, so comparing it shows which copy ran.
    std::string recorder_;
    dialogtest::Watchdog dog_;   // an error box nobody answers would wait for ever
};

// The editor is given a DOS path but must receive the host path, once with blanks in both
// directory and file name and once without any.
TEST_F(LaunchTest, EditorGetsThePathAsOneArgument)
{
    std::strcpy(Settings.Editor, "REC");   // found along PATH, case-blind
    for (const char* name : {"my files/a b.txt", "plain/a.txt"}) {
        std::string host = tree_.file(name, "x");
        EXPECT_EQ(editFile(tree_.dosPath(name).c_str(), 0), 0u) << name;
        EXPECT_EQ(record(), (std::vector<std::string>{recorder_, host})) << name;
    }
    EXPECT_TRUE(pm::test::messageBoxes().empty());
}

TEST_F(LaunchTest, EditorSettingsReachTheEditorAsTyped)
{
    const std::string spaced = tree_.path("my tools/rec");
    std::filesystem::create_directories(tree_.path("my tools"));
    std::filesystem::copy_file(recorder_, spaced);
    std::filesystem::copy_file(recorder_, tree_.path("bin/vim"));
    const std::string host = tree_.file("src/a b.c", "x");
    struct Case {
        const char* name;
        std::string editor;
        std::uint64_t line;
        std::vector<std::string> argv;
    };
    const Case cases[] = {
        {"options in mixed case", "rec --Standalone -X", 12, {recorder_, "--Standalone", "-X", host}},
        {"quoted path with a blank", "\"" + spaced + "\" --new-window", 3, {spaced, "--new-window", host}},
        {"editor with a known line option", "vim -R", 12, {tree_.path("bin/vim"), "-R", "+12", host}},
        {"a file record, no line", "vim", 0, {tree_.path("bin/vim"), host}},
    };
    for (const Case& c : cases) {
        // The setting is a fixed-size buffer, so the copy is bounded; a command cut short would
        // show up as a wrong argument list below.
        std::snprintf(Settings.Editor, sizeof Settings.Editor, "%s", c.editor.c_str());
        EXPECT_EQ(editFile(tree_.dosPath("src/a b.c").c_str(), c.line), 0u) << c.name;
        EXPECT_EQ(record(), c.argv) << c.name;
    }
    EXPECT_TRUE(pm::test::messageBoxes().empty());
}

// Names that someone else may give a file in a shared tree. Whatever they hold, the file reaches
// the editor, or the command typed around the prefilled path, as exactly one argument, also when
// it was renamed after the search, and nothing else comes from the name.
const char* const kHostileNames[] = {
    "x\" -c \"!touch PWNED", "e\" --new-window \"f.txt", "a b.txt", "tab\there.txt",
    "new\nline.txt", "-rf.txt", "--help", "$(touch PWNED).txt", "`touch PWNED`.txt", "\"\"",
    "it's \"quoted\".txt",
};

TEST_F(LaunchTest, HostileNamesReachEditorAndExecuteAsOneArgument)
{
    std::strcpy(Settings.Editor, "rec -R");   // a program and its option, split once
    for (const char* name : kHostileNames) {
        for (bool renamed : {false, true}) {
            const std::string label = std::string(name) + (renamed ? " (renamed)" : "");
            std::string host = tree_.file(std::string("files/") + name, "x");
            std::string path = tree_.dosPath(std::string("files/") + name);
            // The path was built before the rename, so from here on it names a file that no longer
            // exists.
            if (renamed)
                std::filesystem::rename(host, tree_.path("files/moved"));

            // The editor gets the host path even when the file is gone, unlike the Execute dialog
            // below, which then passes the path as typed.
            EXPECT_EQ(editFile(path.c_str(), 0), 0u) << label;
            EXPECT_EQ(record(), (std::vector<std::string>{recorder_, "-R", host})) << label;

            HWND dlg = open(wpExecuteDlg, DLG_EXECUTE, const_cast<char*>(path.c_str()));
            // The program name is put before the text the dialog prefilled, read back from the
            // field, so the dialog's own quoting of the name is what gets tested.
            WinSetDlgItemText(dlg, IDD_COMMAND, ("rec " + text(dlg, IDD_COMMAND)).c_str());
            command(dlg, IDD_OK);
            // An existing file arrives as its host path; a name that is gone as the path typed.
            EXPECT_EQ(record(), (std::vector<std::string>{recorder_, renamed ? path : host})) << label;
            WinDestroyWindow(dlg);
            // Clears the file under whichever name it has now, so that the next turn starts
            // without it.
            std::filesystem::remove(renamed ? tree_.path("files/moved") : host);
        }
    }
    // PWNED is what the touch commands inside the names would create. It is looked for in the
    // tree's root, beside the files and, by the relative path below, in the working directory of
    // the test process.
    for (const char* made : {"PWNED", "files/PWNED"})
        EXPECT_FALSE(std::filesystem::exists(tree_.path(made))) << made;
    EXPECT_FALSE(std::filesystem::exists("PWNED"));
    EXPECT_TRUE(pm::test::messageBoxes().empty());
}

// The planted copies are working recorders, so starting one would leave a record whose first
// argument lies in the tree's root instead of bin.
TEST_F(LaunchTest, AProgramPlantedInTheCurrentDirectoryNeverRuns)
{
    // The current directory is the tree's root; the names the editor settings use are planted there.
    for (const char* planted : {"e.exe", "E.EXE", "Notepad.exe", "rec"}) {
        std::string p = tree_.path(planted);
        std::filesystem::copy_file(DIALOGS_RECORDER, p);
        std::filesystem::permissions(p, std::filesystem::perms::owner_all);
    }
    tree_.file("a.txt", "x");
    // The extra option marks a start through the desktop's editor: E.EXE and NOTEPAD.EXE, in
    // either case, must lead here and not to the planted files of those names.
    dos::test::setEditor(std::vector<std::string>{recorder_, "--desktop-editor"});
    for (const char* editor : {"E.EXE", "e.exe", "NOTEPAD.EXE"}) {
        std::strcpy(Settings.Editor, editor);
        EXPECT_EQ(editFile(tree_.dosPath("a.txt").c_str()), 0u) << editor;
        EXPECT_EQ(record(), (std::vector<std::string>{recorder_, "--desktop-editor", tree_.path("a.txt")})) << editor;
    }
    std::strcpy(Settings.Editor, "rec");   // on PATH as well: the one on PATH starts
    EXPECT_EQ(editFile(tree_.dosPath("a.txt").c_str()), 0u);
    EXPECT_EQ(record(), (std::vector<std::string>{recorder_, tree_.path("a.txt")}));
}

// Had a shell read these names, it would have run the touch commands or redirected output:
// "$(touch x).txt" would leave x, and "a&&b|c>d.txt" would leave d.txt. The checks at the end look
// for such files.
TEST_F(LaunchTest, NamesHoldingShellCharactersArriveUnchangedAndRunNothing)
{
    std::strcpy(Settings.Editor, "rec");
    const char* names[] = {"$(touch x).txt", "a;touch y;b.txt", "say \"hi\" now.txt", "it's.txt",
                           "`touch z`.txt", "a&&b|c>d.txt"};
    for (const char* name : names) {
        std::string host = tree_.file(std::string("files/") + name, "x");
        EXPECT_EQ(editFile(tree_.dosPath(std::string("files/") + name).c_str()), 0u) << name;
        EXPECT_EQ(record(), (std::vector<std::string>{recorder_, host})) << name;
    }
    for (const char* made : {"x", "y", "z", "d.txt", "files/x", "files/d.txt"})
        EXPECT_FALSE(std::filesystem::exists(tree_.path(made))) << made;
    EXPECT_FALSE(std::filesystem::exists("x"));
    EXPECT_TRUE(pm::test::messageBoxes().empty());
}

TEST_F(LaunchTest, EachFailureIsReportedOnceWithItsText)
{
    tree_.file("docs/data.txt", "just text");
    // The length is given because the literal contains NULs; without it the string would end after
    // "MZ", the signature that opens a DOS executable.
    tree_.file("dos/OLD.EXE", std::string("MZ\0\0", 4));
    std::string data = tree_.dosPath("docs/data.txt");
    std::string old = tree_.dosPath("dos/OLD.EXE");
    struct Case {
        std::string program;
        std::uint32_t status;
        std::string text;
    } cases[] = {
        {data, 191,
         data + " is not executeble\nThe file is not a program: it has no execute permission, or is no "
                "executable file or script."},
        {"NOSUCH.EXE", 2,
         "DosQueryAppType for NOSUCH.EXE returns 2\nNo program of that name was found on PATH (the current "
         "directory is not searched)."},
        {old, dos::kNoDosEmulator,
         "Cannot start program " + old + " (rc = 1101)\nA DOS program needs a DOS emulator such as dosbox, and "
                                         "none is installed."},
        {"E.EXE", dos::kNoEditor,
         "Cannot start program E.EXE (rc = 1102)\nNo text editor is installed or set as the desktop's default "
         "for text files: install one, or name a program under Settings > User Settings > Editor."},
    };
    for (const Case& c : cases) {
        // Boxes and alarms add up across the cases, so they are cleared to let each case demand
        // exactly one of both. The answer is queued before the start, because the box waits for it
        // inside startSession.
        pm::test::clearMessageBoxes();
        pm::test::clearAlarms();
        pm::test::answerMessageBox(MBID_OK);
        const std::vector<std::string> args{"an argument"};
        EXPECT_EQ(startSession(nullptr, c.program.c_str(), &args), c.status) << c.program;
        auto boxes = pm::test::messageBoxes();
        // A fatal check, since boxes[0] is read next.
        ASSERT_EQ(boxes.size(), 1u) << c.program;
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].title, "Vandrel for OS/2 (beta " VANDREL_VERSION ")");
        EXPECT_EQ(boxes[0].style, MB_OK | MB_MOVEABLE | MB_NOICON);
        EXPECT_EQ(pm::test::alarms(), (std::vector<ULONG>{WA_WARNING}));
    }
}

// Unlike E.EXE, a name that is not found is not replaced by the desktop's editor: the error names
// it as typed and editFile returns 2.
TEST_F(LaunchTest, AnEditorFoundNowhereIsAskedForAsTyped)
{
    std::strcpy(Settings.Editor, "NOEDIT.EXE");
    tree_.file("a.txt", "x");
    pm::test::answerMessageBox(MBID_OK);
    EXPECT_EQ(editFile(tree_.dosPath("a.txt").c_str()), 2u);
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"DosQueryAppType for NOEDIT.EXE returns 2\nNo program of that "
                                                    "name was found on PATH (the current directory is not "
                                                    "searched)."}));
}

// A null argument list leaves the program with its own name alone, not with an empty argument.
TEST_F(LaunchTest, ACommandWithoutArgumentsGetsNoneAndNullInputsAreNoArgument)
{
    EXPECT_EQ(startSession(nullptr, "rec", nullptr), 0u);
    EXPECT_EQ(record(), (std::vector<std::string>{recorder_}));
}

// Blanks separate arguments, quotes hold them together and a doubled quote inside quotes stands
// for one quote: "say ""hi""" becomes say "hi", and "" an empty argument. The quoted path exists
// and arrives as a host path; unquoted it falls into three pieces that name no file and stay as
// typed.
TEST_F(LaunchTest, ExecuteSplitsTheTypedCommandOnceByTheQuotingRule)
{
    std::string file = tree_.file("my files/a b.txt", "x");
    std::string path = tree_.dosPath("my files/a b.txt");
    struct Case {
        std::string typed;
        std::vector<std::string> args;
    } cases[] = {
        {"rec", {}},
        {"rec one two", {"one", "two"}},
        {"  rec   one", {"one"}},
        {"rec \"" + path + "\"", {file}},
        {"rec " + path, {tree_.dosPath("my"), "files\\a", "b.txt"}},
        {"rec \"say \"\"hi\"\"\" \"\"", {"say \"hi\"", ""}},
        {"\"" + tree_.dosPath("bin/rec") + "\" x", {"x"}},
    };
    for (const Case& c : cases) {
        HWND dlg = open(wpExecuteDlg, DLG_EXECUTE, const_cast<char*>(path.c_str()));
        // The prefilled path is quoted here because it contains blanks; the data file test below
        // expects a path without blanks to appear bare.
        EXPECT_EQ(text(dlg, IDD_COMMAND), "\"" + path + "\"");
        WinSetDlgItemText(dlg, IDD_COMMAND, c.typed.c_str());
        command(dlg, IDD_OK);
        EXPECT_EQ(result(dlg), 1u) << c.typed;
        std::vector<std::string> expected{recorder_};
        expected.insert(expected.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(record(), expected) << c.typed;
        WinDestroyWindow(dlg);
    }
    EXPECT_TRUE(pm::test::messageBoxes().empty());
}

// A data file is offered to the desktop's application for it; No, or no such application, keeps
// the dialog and its text.
TEST_F(LaunchTest, ExecuteOnADataFileOffersTheDesktopsApplication)
{
    tree_.file("docs/data.txt", "just text");
    std::string path = tree_.dosPath("docs/data.txt");
    HWND dlg = open(wpExecuteDlg, DLG_EXECUTE, const_cast<char*>(path.c_str()));
    // Answers are used in the order they are queued. The first OK meets No and ends after one box;
    // the second meets Yes, then the box saying that no application was found, which makes three
    // texts in all.
    pm::test::answerMessageBox(MBID_NO);
    command(dlg, IDD_OK);
    EXPECT_TRUE(isOpen(dlg));
    EXPECT_EQ(text(dlg, IDD_COMMAND), path);
    pm::test::answerMessageBox(MBID_YES);
    pm::test::answerMessageBox(MBID_OK);
    command(dlg, IDD_OK);
    EXPECT_TRUE(isOpen(dlg));
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{
                              path + " is not a program. Open it with the desktop's application for it?",
                              path + " is not a program. Open it with the desktop's application for it?",
                              "The desktop has no application that opens " + path + "."}));
    command(dlg, IDD_CANCEL);
}

TEST_F(LaunchTest, ExecuteOnADataFileOpensItWithTheDesktopsApplication)
{
    // The file's type comes from the system's MIME database; the applications from the test's.
    if (!std::filesystem::exists("/usr/share/mime/globs2"))
        GTEST_SKIP() << "no MIME database in /usr/share/mime";
    set("XDG_DATA_DIRS", tree_.dir("data-dirs") + ":/usr/share");
    // Three files make the viewer known: the default for text/plain, the entry with its command,
    // and the cache that maps the type to the entry. In the command, %f stands for the file's host
    // path.
    tree_.file("data-home/applications/mimeapps.list", "[Default Applications]\ntext/plain=viewer.desktop;\n");
    tree_.file("data-home/applications/viewer.desktop",
               "[Desktop Entry]\nType=Application\nName=Viewer\nMimeType=text/plain;\nExec=rec --view %f\n");
    tree_.file("data-home/applications/mimeinfo.cache", "[MIME Cache]\ntext/plain=viewer.desktop;\n");
    const std::string host = tree_.file("docs/data.txt", "just text");
    std::string path = tree_.dosPath("docs/data.txt");
    HWND dlg = open(wpExecuteDlg, DLG_EXECUTE, const_cast<char*>(path.c_str()));
    pm::test::answerMessageBox(MBID_YES);
    pm::test::answerMessageBox(MBID_OK);   // should it fail, its box ends the test
    command(dlg, IDD_OK);
    EXPECT_EQ(boxTexts().size(), 1u);
    EXPECT_EQ(result(dlg), 1u);
    // The first argument is the bare "rec" as written in the Exec line, not the full path as with
    // a program started by the dialog itself.
    EXPECT_EQ(record(), (std::vector<std::string>{"rec", "--view", host}));
}

// A text program's window waits for Enter; with no terminal it is said, and the dialog stays.
TEST_F(LaunchTest, ExecuteKeepsATextProgramsTerminalOpenOrSaysThereIsNone)
{
    HWND dlg = open(wpExecuteDlg, DLG_EXECUTE, const_cast<char*>(""));
    WinSetDlgItemText(dlg, IDD_COMMAND, "rec -l");
    command(dlg, IDD_OK);
    EXPECT_EQ(result(dlg), 1u);
    EXPECT_EQ(record(), (std::vector<std::string>{recorder_, "-l"}));
    const std::vector<std::string> started = dos::test::lastStartCommand();
    // Guards the index below. The command holds at least env, the shell, "-c" and the shell's
    // script.
    ASSERT_GE(started.size(), 4u);
    EXPECT_EQ(started[2], "-c");   // env, then the shell that waits for Enter

    // Takes the terminal away in mid-test; the same command must now end in one message box and
    // leave the dialog open.
    dos::test::setTerminal(std::vector<std::string>{});
    dlg = open(wpExecuteDlg, DLG_EXECUTE, const_cast<char*>(""));
    WinSetDlgItemText(dlg, IDD_COMMAND, "rec -l");
    pm::test::answerMessageBox(MBID_OK);
    command(dlg, IDD_OK);
    EXPECT_TRUE(isOpen(dlg));
    ASSERT_EQ(boxTexts().size(), 1u);
    EXPECT_NE(boxTexts()[0].find("needs a terminal emulator"), std::string::npos) << boxTexts()[0];
    command(dlg, IDD_CANCEL);
}

TEST_F(LaunchTest, ExecuteOkFollowsTheFieldAndEscCancels)
{
    dialogtest::Watchdog dog;
    HWND dlg = open(wpExecuteDlg, DLG_EXECUTE, const_cast<char*>("C:\\A.TXT"));
    HWND ok = WinWindowFromID(dlg, IDD_OK);
    EXPECT_TRUE(WinIsWindowEnabled(ok));
    WinSetDlgItemText(dlg, IDD_COMMAND, "");
    // The OK button follows the field's text as it changes: empty disables it, while blanks count
    // as text and enable it, so the handler itself has to ignore a blank command.
    EXPECT_FALSE(WinIsWindowEnabled(ok));
    WinSetDlgItemText(dlg, IDD_COMMAND, "   ");
    EXPECT_TRUE(WinIsWindowEnabled(ok));
    command(dlg, IDD_OK);   // only blanks: nothing to start, the dialog stays
    EXPECT_TRUE(isOpen(dlg));
    EXPECT_TRUE(pm::test::messageBoxes().empty());
    key(dlg, IDD_COMMAND, Qt::Key_Escape);
    // Runs the event loop until the key press has closed the dialog; only then is its result read.
    EXPECT_TRUE(pm::test::pumpUntil([&] { return !isOpen(dlg); }));
    EXPECT_EQ(result(dlg), 0u);

    // The button must also be disabled at the opening, before any change of the text.
    HWND empty = open(wpExecuteDlg, DLG_EXECUTE, const_cast<char*>(""));
    EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(empty, IDD_OK)));
    command(empty, IDD_CANCEL);
    EXPECT_EQ(result(empty), 0u);
}

}  // namespace
