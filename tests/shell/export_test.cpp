// Copying to the clipboard and saving to a file through the main window's commands, with the file
// dialog and the message boxes answered in advance.
#include "shellfixture.h"

#include "exporttext.h"
#include "matchstore.h"
#include "sharedrecords.h"
#include "vdl2dlg.h"
#include "shellstate.h"
#include "workers.h"

#include "dos.h"
#include "os2sound.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Binary mode keeps each carriage return and line feed as written, which the comparisons with the
// exported text depend on.
std::string readHost(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Starts every test with a finished search and five list lines. The base SetUp has to run first,
// as the files and the window are made with its help.
class Export : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        makeFiles(4);
        open();
        setText(IDC_TEXT, "needle");
        setText(IDC_FILES, spec("src\\*.txt"));
        command(IDM_SEARCH);
        // The command returns before the search has ended, so the list may be counted only after
        // the wait.
        ASSERT_TRUE(waitIdle());
        ASSERT_EQ(listCount(), 5);
    }
    std::string expectedLines(std::initializer_list<int> lines) { return exportLines(lines); }
};

TEST_F(Export, CopyPutsTheSelectedLinesOnTheClipboard)
{
    select(1);
    select(3);
    const std::string expected = expectedLines({1, 3});
    ASSERT_NE(expected.find('\n'), std::string::npos);
    ASSERT_EQ(expected.find('\r'), std::string::npos);
    command(IDM_COPY);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(pm::test::clipboardBytes(), expected);
    EXPECT_EQ(text(IDC_STATUS), "Copying data to clipboard OK.");
}

TEST_F(Export, CopyWithoutSelectionDoesNothing)
{
    setText(IDC_STATUS, "before");
    command(IDM_COPY);
    // Idle is tested at once and not waited for: without a selection the command must not start
    // any work.
    EXPECT_TRUE(requestIdle());
    EXPECT_EQ(text(IDC_STATUS), "before");
}

// One answer to the overwrite question and its outcome. The number of file dialogs is 2 for No,
// which leads back to the choice of a name, and 1 for the other answers.
struct OverwriteCase {
    const char* name;
    ULONG answer;
    bool replaced;
    int dialogs;
};

// Rows print as their names.
void PrintTo(const OverwriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class Overwrite : public Export, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(Overwrite, AnswersToTheOverwriteQuestion)
{
    const OverwriteCase& c = GetParam();
    const std::string host = tree.file("out/list.txt", "old contents\n");
    const std::string target = tree.dosPath("out\\list.txt");
    pm::test::answerFileDialog(DID_OK, target);
    pm::test::answerMessageBox(c.answer);
    if (c.answer == MBID_NO) {   // back to the dialog, which the user then cancels
        pm::test::answerFileDialog(DID_CANCEL);
    }
    setText(IDC_STATUS, "before");
    command(IDM_SAVEALL);
    ASSERT_TRUE(waitIdle());
    const auto dialogs = pm::test::fileDialogs();
    ASSERT_EQ(static_cast<int>(dialogs.size()), c.dialogs);
    EXPECT_EQ(dialogs[0].title, "Save all to file");
    EXPECT_EQ(dialogs[0].proposed, "");
    if (c.dialogs == 2) {
        EXPECT_EQ(dialogs[1].proposed, target);   // the name chosen before is proposed again
    }
    const auto boxes = pm::test::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The file exists. Do you want to overwrite it?");
    EXPECT_EQ(boxes[0].style, 21u);
    if (c.replaced) {
        EXPECT_EQ(readHost(host), exportAll());
        EXPECT_EQ(text(IDC_STATUS), "Writing to file " + target + " OK: " + std::to_string(App.RecordCount) + " lines.");
    } else {
        EXPECT_EQ(readHost(host), "old contents\n");
        EXPECT_EQ(text(IDC_STATUS), "before");
    }
}

// The name of each case becomes part of the test's name, so it must be unique and consist of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Answers, Overwrite,
                         ::testing::Values(OverwriteCase{"No", MBID_NO, false, 2},
                                           OverwriteCase{"Cancel", MBID_CANCEL, false, 1},
                                           OverwriteCase{"Yes", MBID_YES, true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Export, SaveSelectedWritesTheSelectedLinesToANewFile)
{
    select(2);
    select(4);
    pm::test::answerFileDialog(DID_OK, tree.dosPath("new.txt"));
    command(IDM_SAVESELECTED);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(pm::test::fileDialogs().at(0).title, "Save selected to file");
    EXPECT_TRUE(pm::test::messageBoxes().empty());
    EXPECT_EQ(readHost(tree.path("new.txt")), expectedLines({2, 4}));
    EXPECT_EQ(text(IDC_STATUS), "Writing to file " + tree.dosPath("new.txt") + " OK: 2 lines.");
}

TEST_F(Export, CancellingTheFileDialogWritesNothing)
{
    pm::test::answerFileDialog(DID_CANCEL);
    setText(IDC_STATUS, "before");
    command(IDM_SAVEALL);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(text(IDC_STATUS), "before");
    EXPECT_TRUE(pm::test::messageBoxes().empty());
}

TEST_F(Export, ATargetThatCannotBeWrittenGivesMessage709)
{
    // A directory is no file to save into: 709 at once. A read-only file (for the superuser too:
    // the mark its owner gave it) is asked about first, and then cannot be replaced.
    const std::string readOnly = tree.file("readonly.txt", "keep\n");
    chmod(readOnly.c_str(), 0444);
    struct Case {
        std::string target;
        // The answers also give the number of boxes expected: the directory leads straight to the
        // error message, the read-only file to the question and then to the message.
        std::vector<ULONG> answers;
    } cases[] = {{tree.dosPath("src"), {MBID_OK}}, {tree.dosPath("readonly.txt"), {MBID_YES, MBID_OK}}};
    for (const Case& c : cases) {
        // Drops the boxes of the case before, so that the count below covers a single save.
        pm::test::clearMessageBoxes();
        pm::test::answerFileDialog(DID_OK, c.target);
        for (ULONG a : c.answers)
            pm::test::answerMessageBox(a);
        command(IDM_SAVEALL);
        ASSERT_TRUE(waitIdle());
        const auto boxes = pm::test::messageBoxes();
        ASSERT_EQ(boxes.size(), c.answers.size()) << c.target;
        EXPECT_EQ(boxes.back().text, "Cannot open output file.");
        EXPECT_EQ(boxes.back().style, 64u);
        EXPECT_EQ(text(IDC_STATUS), "Cannot open output file.");
    }
    // The user agreed to overwrite, and still the old contents must be there after the failed
    // save.
    EXPECT_EQ(readHost(readOnly), "keep\n");
}

// Saving through a link writes the file it names, so the question names the link and where it
// points. A link is followed only by the kernel's rule for shared directories: another user's
// link in a sticky, world-writable directory is not, and the file it names stays as it was.
TEST_F(Export, TheQuestionNamesALinkAndWhereItPoints)
{
    chmod(tree.root().c_str(), 0755);
    tree.dir("gone");
    const std::string victim = tree.file("victim.txt", "someone else's\n");
    struct Case {
        const char* what;
        std::string destination;
        bool planted;   // by another user, in a sticky directory everyone may write
    } cases[] = {
        {"a dangling link", tree.path("gone/nowhere.txt"), false},
        {"another user's link in a shared directory", victim, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.planted && geteuid() != 0)
            continue;   // planting as another user needs root
        pm::test::clearMessageBoxes();
        std::filesystem::remove_all(tree.path("shared"));
        const std::string shared = tree.dir("shared");
        chmod(shared.c_str(), 01777);
        const std::string link = shared + "/list.txt";
        ASSERT_EQ(symlink(c.destination.c_str(), link.c_str()), 0);
        if (c.planted) {
            ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
        }
        pm::test::answerFileDialog(DID_OK, tree.dosPath("shared/list.txt"));
        pm::test::answerMessageBox(MBID_YES);
        pm::test::answerMessageBox(MBID_OK);
        command(IDM_SAVEALL);
        ASSERT_TRUE(waitIdle());
        const auto boxes = pm::test::messageBoxes();
        ASSERT_GE(boxes.size(), 1u);
        std::string shown;
        dos::dosPathFromHost(c.destination, &shown);
        EXPECT_EQ(boxes[0].text, tree.dosPath("shared/list.txt") + " is a link to " + shown
                                     + ". Do you want to overwrite that file?");
        EXPECT_EQ(boxes[0].style, 21u);
        if (c.planted) {
            ASSERT_EQ(boxes.size(), 2u);
            EXPECT_EQ(boxes[1].text, "Cannot open output file.");
            EXPECT_EQ(readHost(victim), "someone else's\n");
        } else {
            EXPECT_EQ(boxes.size(), 1u);
            EXPECT_EQ(readHost(c.destination), exportAll());
        }
        struct stat st{};
        ASSERT_EQ(lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
    }
}

TEST_F(Export, SavingKeepsTheSettingsMenusEnabled)
{
    // The dialog is answered only after the menus were looked at.
    const HWND bar = hwndOf(App.MenuHwnd);
    pm::test::answerFileDialog(DID_CANCEL);
    command(IDM_SAVEALL);
    // This stands before waitIdle because only here is the save still under way. The message
    // returns the item's state under the MIA_DISABLED mask, so zero means that the menu can be
    // used.
    EXPECT_FALSE(WinSendMsg(bar, MM_QUERYITEMATTR, MPFROM2SHORT(MENU_SETTINGS, TRUE),
                            MPFROMSHORT(MIA_DISABLED)));
    ASSERT_TRUE(waitIdle());
}

}  // namespace
