// The drive dialog (107) and the directory dialog (106) on drives mapped to temporary trees.
#include "dialogfixture.h"

#include "dirdlg.h"
#include "drivedlg.h"

#include "searchsettings.h"

#include <cstring>

namespace {

using dialogtest::DialogTest;

// Drives C (the root), D and E in the tree, F mapped to a directory that is missing (not ready).
class SelectTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        tree_.dir("d/src/Beta");
        tree_.dir("d/src/alpha");
        tree_.dir("d/src/.hidden");
        tree_.file("d/src/file.txt", "x");
        tree_.dir("e/tools");
        tree_.mapDrives({{'D', "d"}, {'E', "e"}, {'F', "gone"}});
        ASSERT_EQ(dos::setDefaultDisk(4), 0);
        ASSERT_EQ(dos::setCurrentDir("D:\\src"), 0);
        startAt("D");
    }
    // As the main window leaves them: DriveList and StartDir from the current drive.
    static void startAt(const char* drives)
    {
        std::strcpy(DriveList, drives);
        queryCurrentDir(StartDir, sizeof StartDir);
    }
};

// ---- drives ---------------------------------------------------------------------------------------

TEST_F(SelectTest, DriveListShowsEveryDriveAndSelectsTheCurrentOneAndThoseOfDriveList)
{
    struct Case {
        int current;
        const char* driveList;
        std::vector<std::string> selected;
    } cases[] = {
        {4, "D", {"[-D-]"}},
        {3, "C", {"[-C-]"}},
        {4, "DE", {"[-D-]", "[-E-]"}},
        {5, "E", {"[-E-]"}},
        // DriveList need not begin with the current drive (OK in the directory dialog on a path
        // of another drive leaves it so): both show.
        {4, "E", {"[-D-]", "[-E-]"}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(dos::setDefaultDisk(c.current), 0);
        std::strcpy(DriveList, c.driveList);
        HWND dlg = open(wpDrivesDlg, DLG_DRIVES);
        EXPECT_EQ(items(dlg, IDD_DRIVELIST),
                  (std::vector<std::string>{"[-C-]", "[-D-]", "[-E-]", "[-F-]"}));
        EXPECT_EQ(selected(dlg, IDD_DRIVELIST), c.selected) << c.driveList;
        EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(dlg, IDD_UNDO)));
        EXPECT_EQ(text(dlg, IDD_STATUS), "");
        WinDestroyWindow(dlg);
    }
}

TEST_F(SelectTest, ChangingTheSelectionEnablesUndoWhichBringsBackTheFirstOne)
{
    HWND dlg = open(wpDrivesDlg, DLG_DRIVES);
    selectOnly(dlg, IDD_DRIVELIST, {"[-C-]", "[-E-]"});
    EXPECT_TRUE(WinIsWindowEnabled(WinWindowFromID(dlg, IDD_UNDO)));
    command(dlg, IDD_UNDO);
    EXPECT_EQ(selected(dlg, IDD_DRIVELIST), (std::vector<std::string>{"[-D-]"}));
    EXPECT_TRUE(WinIsWindowEnabled(WinWindowFromID(dlg, IDD_UNDO)));
    EXPECT_TRUE(isOpen(dlg));
}

TEST_F(SelectTest, OkWithTwoDrivesMakesTheFirstCurrentAndItsDirectoryTheStart)
{
    ASSERT_EQ(dos::setCurrentDir("E:\\tools"), 0);
    HWND dlg = open(wpDrivesDlg, DLG_DRIVES);
    selectOnly(dlg, IDD_DRIVELIST, {"[-E-]", "[-C-]"});
    command(dlg, IDD_OK);
    EXPECT_EQ(result(dlg), 1u);
    EXPECT_STREQ(DriveList, "CE");
    EXPECT_EQ(currentDrive(), 'C');
    EXPECT_EQ(StartDir, dirOf('C'));
    EXPECT_EQ(dirOf('E'), "E:\\tools");
}

TEST_F(SelectTest, OkOnADriveThatIsNotReadyShowsWhyInRedAndKeepsEverything)
{
    HWND dlg = open(wpDrivesDlg, DLG_DRIVES);
    selectOnly(dlg, IDD_DRIVELIST, {"[-F-]"});
    command(dlg, IDD_OK);
    EXPECT_TRUE(isOpen(dlg));
    EXPECT_EQ(text(dlg, IDD_STATUS), "Drive not ready.");
    ULONG colour = 0, found = 0;
    WinQueryPresParam(WinWindowFromID(dlg, IDD_STATUS), PP_FOREGROUNDCOLOR, 0, &found,
                      sizeof colour, &colour, QPF_NOINHERIT);
    EXPECT_EQ(colour, 0xFF0000u);
    EXPECT_STREQ(DriveList, "D");
    EXPECT_EQ(currentDrive(), 'D');
    EXPECT_STREQ(StartDir, "D:\\src");

    // Another choice clears the message and goes through: only the first drive is checked, the
    // search checks each one when it comes to it.
    selectOnly(dlg, IDD_DRIVELIST, {"[-E-]", "[-F-]"});
    command(dlg, IDD_OK);
    EXPECT_EQ(result(dlg), 1u);
    EXPECT_STREQ(DriveList, "EF");
    EXPECT_EQ(text(dlg, IDD_STATUS), "");
}

TEST_F(SelectTest, OkWithNothingChosenAndCancelChangeNothing)
{
    HWND dlg = open(wpDrivesDlg, DLG_DRIVES);
    selectOnly(dlg, IDD_DRIVELIST, {});
    command(dlg, IDD_OK);
    EXPECT_TRUE(isOpen(dlg));
    selectOnly(dlg, IDD_DRIVELIST, {"[-C-]"});
    command(dlg, IDD_CANCEL);
    EXPECT_EQ(result(dlg), 0u);
    EXPECT_STREQ(DriveList, "D");
    EXPECT_EQ(currentDrive(), 'D');
    EXPECT_STREQ(StartDir, "D:\\src");
}

TEST_F(SelectTest, DriveErrorTexts)
{
    HWND dlg = open(wpDrivesDlg, DLG_DRIVES);
    showDriveError(dlg, 21);
    EXPECT_EQ(text(dlg, IDD_STATUS), "Drive not ready.");
    showDriveError(dlg, 15);
    EXPECT_EQ(text(dlg, IDD_STATUS), "Drive open error: 15");
}

TEST_F(SelectTest, CurrentDirectoryTextIsCutToItsBufferAndSaysSo)
{
    char text[256];
    EXPECT_EQ(queryCurrentDir(text, sizeof text), 0);
    EXPECT_STREQ(text, "D:\\src");
    char small[6];
    EXPECT_EQ(queryCurrentDir(small, sizeof small), 1);
    EXPECT_STREQ(small, "D:\\sr");
    ASSERT_EQ(dos::setCurrentDir("D:\\"), 0);
    EXPECT_EQ(queryCurrentDir(text, sizeof text), 0);
    EXPECT_STREQ(text, "D:\\");
}

// ---- directory ----------------------------------------------------------------------------------------

TEST_F(SelectTest, DirectoryDialogOpensOnTheCurrentDriveAndItsSortedSubdirectories)
{
    HWND dlg = open(wpDirDlg, DLG_DIRECTORY);
    EXPECT_EQ(selected(dlg, IDD_DRIVELIST), (std::vector<std::string>{"[-D-]"}));
    EXPECT_EQ(text(dlg, IDD_PATH), "D:\\src");
    EXPECT_EQ(items(dlg, IDD_DIRLIST), (std::vector<std::string>{"..", "alpha", "Beta"}));

    // ".." entered (Enter on the line) goes up; the root has no "..".
    selectOnly(dlg, IDD_DIRLIST, {".."});
    key(dlg, IDD_DIRLIST, Qt::Key_Return);
    EXPECT_EQ(text(dlg, IDD_PATH), "D:\\");
    EXPECT_STREQ(StartDir, "D:\\");
    EXPECT_EQ(dirOf('D'), "D:\\");
    EXPECT_EQ(items(dlg, IDD_DIRLIST), (std::vector<std::string>{"src"}));
}

TEST_F(SelectTest, EnterInThePathFieldActsOnceOnTheKeyGoingDown)
{
    HWND dlg = open(wpDirDlg, DLG_DIRECTORY);
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
    } cases[] = {{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}};
    for (const Case& c : cases) {
        ASSERT_EQ(dos::setCurrentDir("D:\\src"), 0);
        ASSERT_EQ(dos::setCurrentDir("E:\\"), 0);
        // A path on another drive: that drive's directory changes, the field and the list go on
        // showing the current drive.
        WinSetDlgItemText(dlg, IDD_PATH, "E:\\TOOLS");
        key(dlg, IDD_PATH, c.key, false, c.mods);
        EXPECT_EQ(dirOf('E'), "E:\\tools");
        EXPECT_EQ(currentDrive(), 'D');
        EXPECT_EQ(text(dlg, IDD_PATH), "D:\\src");
        EXPECT_STREQ(StartDir, "D:\\src");

        // The release does nothing: no beep, no refill, and the dialog stays open.
        WinSetDlgItemText(dlg, IDD_PATH, "D:\\NOSUCHDIR");
        key(dlg, IDD_PATH, c.key, true, c.mods);
        EXPECT_TRUE(os2::test::beeps().empty());
        EXPECT_EQ(text(dlg, IDD_PATH), "D:\\NOSUCHDIR");
        EXPECT_TRUE(isOpen(dlg));

        // A path that cannot be made current beeps and changes nothing else.
        key(dlg, IDD_PATH, c.key, false, c.mods);
        EXPECT_EQ(os2::test::beeps(), (std::vector<os2::Beep>{{500, 50}}));
        EXPECT_EQ(text(dlg, IDD_PATH), "D:\\NOSUCHDIR");
        EXPECT_EQ(items(dlg, IDD_DIRLIST), (std::vector<std::string>{"..", "alpha", "Beta"}));
        EXPECT_EQ(dirOf('D'), "D:\\src");
        EXPECT_TRUE(isOpen(dlg));
        os2::test::clearBeeps();
    }
}

TEST_F(SelectTest, OkTakesATypedPathWithItsDriveAndDropsOneWithout)
{
    struct Case {
        const char* typed;
        const char* startDir;
        const char* driveList;
        char current;
    } cases[] = {
        {"E:\\TOOLS", "E:\\tools", "E", 'D'},   // D stays current; E's directory is set
        {"e:tools", "E:\\tools", "E", 'D'},     // relative to E's directory, kept as what it became
        {"tools", "D:\\src", "D", 'D'},         // no drive: the selected drive's directory
        {"E:\\NOSUCH", "E:\\", "E", 'D'},       // cannot be made current: E's directory, where
                                                // the next search starts
    };
    for (const Case& c : cases) {
        ASSERT_EQ(dos::setDefaultDisk(4), 0);
        ASSERT_EQ(dos::setCurrentDir("D:\\src"), 0);
        ASSERT_EQ(dos::setCurrentDir("E:\\"), 0);
        startAt("D");
        HWND dlg = open(wpDirDlg, DLG_DIRECTORY);
        WinSetDlgItemText(dlg, IDD_PATH, c.typed);
        command(dlg, IDD_OK);
        EXPECT_EQ(result(dlg), 1u) << c.typed;
        EXPECT_STREQ(StartDir, c.startDir) << c.typed;
        EXPECT_STREQ(DriveList, c.driveList) << c.typed;
        EXPECT_EQ(currentDrive(), c.current) << c.typed;
        WinDestroyWindow(dlg);
    }
    EXPECT_EQ(dirOf('E'), "E:\\");
}

TEST_F(SelectTest, ADriveChosenInTheDialogThatIsNotReadyChangesNothing)
{
    HWND dlg = open(wpDirDlg, DLG_DIRECTORY);
    selectOnly(dlg, IDD_DRIVELIST, {"[-F-]"});
    EXPECT_EQ(text(dlg, IDD_STATUS), "Drive not ready.");
    EXPECT_EQ(currentDrive(), 'D');
    EXPECT_EQ(items(dlg, IDD_DIRLIST), (std::vector<std::string>{"..", "alpha", "Beta"}));
    selectOnly(dlg, IDD_DRIVELIST, {"[-E-]"});
    EXPECT_EQ(text(dlg, IDD_STATUS), "");
    EXPECT_EQ(currentDrive(), 'E');
    EXPECT_EQ(text(dlg, IDD_PATH), "E:\\");
    EXPECT_EQ(items(dlg, IDD_DIRLIST), (std::vector<std::string>{"tools"}));
}

TEST_F(SelectTest, CancelAndTheSystemCloseGoBackToTheDriveAndDirectoryOfTheOpening)
{
    for (bool systemClose : {false, true}) {
        ASSERT_EQ(dos::setDefaultDisk(4), 0);
        ASSERT_EQ(dos::setCurrentDir("D:\\src"), 0);
        ASSERT_EQ(dos::setCurrentDir("E:\\"), 0);
        startAt("D");
        HWND dlg = open(wpDirDlg, DLG_DIRECTORY);
        selectOnly(dlg, IDD_DRIVELIST, {"[-E-]"});
        selectOnly(dlg, IDD_DIRLIST, {"tools"});
        key(dlg, IDD_DIRLIST, Qt::Key_Return);
        ASSERT_EQ(text(dlg, IDD_PATH), "E:\\tools");
        if (systemClose)
            WinSendMsg(dlg, WM_CLOSE, 0, 0);
        else
            command(dlg, IDD_CANCEL);
        EXPECT_EQ(result(dlg), 0u);
        EXPECT_STREQ(StartDir, "D:\\src");
        EXPECT_EQ(currentDrive(), 'D');
        EXPECT_EQ(dirOf('D'), "D:\\src");
        EXPECT_STREQ(DriveList, "D");
        WinDestroyWindow(dlg);
    }
}

// OK on D:\TEXT with C current, then the dialog again and Cancel: StartDir (field 241) read C:\...
// while the next search ran in D:\TEXT. After every way out, StartDir is the directory the next
// search starts in: the current directory of the first drive of DriveList.
TEST_F(SelectTest, AfterEveryWayOutStartDirIsWhereTheNextSearchStarts)
{
    struct Step {
        const char* typed;   // typed, then OK; null: Cancel; "" : the system Close
    };
    const std::vector<std::vector<Step>> runs = {
        {{"E:\\TOOLS"}, {nullptr}},
        {{"E:\\TOOLS"}, {""}},
        {{"E:\\TOOLS"}, {"D:\\src\\alpha"}, {nullptr}},
        {{"E:\\NOSUCH"}},
        {{"E:\\TOOLS"}, {"tools"}},
        {{"e:tools"}, {nullptr}, {nullptr}},
    };
    for (const auto& run : runs) {
        ASSERT_EQ(dos::setDefaultDisk(4), 0);
        ASSERT_EQ(dos::setCurrentDir("D:\\src"), 0);
        ASSERT_EQ(dos::setCurrentDir("E:\\"), 0);
        startAt("D");
        std::string trace;
        for (const Step& step : run) {
            trace += step.typed ? (*step.typed ? step.typed : "Close") : "Cancel";
            trace += " ";
            HWND dlg = open(wpDirDlg, DLG_DIRECTORY);
            if (step.typed && *step.typed) {
                WinSetDlgItemText(dlg, IDD_PATH, step.typed);
                command(dlg, IDD_OK);
            } else if (step.typed) {
                WinSendMsg(dlg, WM_CLOSE, 0, 0);
            } else {
                command(dlg, IDD_CANCEL);
            }
            WinDestroyWindow(dlg);
            SCOPED_TRACE(trace);
            ASSERT_NE(DriveList[0], '\0');
            EXPECT_EQ(std::string(StartDir), dirOf(DriveList[0])) << DriveList;
        }
    }
    os2::test::clearBeeps();
}

}  // namespace
