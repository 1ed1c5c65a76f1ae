// vdlw's dialogs, its settings file, its start and both template series.
#include "windowsfixture.h"

#include "dos.h"

#include <sys/inotify.h>
#include <unistd.h>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vdlwtest {
namespace {

using vdlw::SearchState;
using vdlw::Settings;

// Reads in binary so that line ends are compared byte for byte. A file that cannot be opened gives
// an empty string, the same as an empty file.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Selects the list line whose text is given; -1 when none.
int selectText(HWND dialog, int id, const std::string& text, bool multiple)
{
    // The text must match whole and in the same case, so "[Sub]" never selects "[sub]"; the first
    // match wins. Selecting by message sends the dialog no notification, so callers that want a
    // reaction send LBN_SELCHANGE or LBN_DBLCLK through command() themselves.
    HWND list = GetDlgItem(dialog, id);
    auto n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        // LB_GETTEXT is given no buffer size, so this array must stay longer than the longest line
        // in the lists used here.
        char item[300];
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
        if (text == item) {
            // The two messages take their arguments differently: LB_SETSEL has the state first and
            // the line second, LB_SETCURSEL has the line first. A list of multiple selection needs
            // the former.
            if (multiple)
                SendMessage(list, LB_SETSEL, TRUE, i);
            else
                SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return i;
        }
    }
    return -1;
}

// Sends what a control's notification would, with the code in the high word and no control handle.
// SendMessage returns after the command was handled, so a command that opens a modal dialog comes
// back when that dialog has ended, and its effects can be checked on the next line.
void command(HWND dialog, int id, int code = 0)
{
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id), static_cast<unsigned>(code)), 0);
}

class VdlwDialogs : public VdlwTest {};

TEST_F(VdlwDialogs, FirstRunStartsWithDefaultsAndWritesTheFileInKeyOrder)
{
    runMain([&](HWND hwnd) {
        // The box is the reverse of the stored key: ChkCase=0 shows as checked here, and ChkCase=1
        // as unchecked in SettingsComeBackFromTheFile.
        EXPECT_EQ(IsDlgButtonChecked(hwnd, vdlw::IDC_IGNORECASE), 1u);
        EXPECT_EQ(IsDlgButtonChecked(hwnd, vdlw::IDC_SUBDIRS), 0u);
        EXPECT_EQ(IsDlgButtonChecked(hwnd, vdlw::IDC_ENTIREDRIVE), 0u);
        EXPECT_EQ(itemText(hwnd, vdlw::IDC_TEXT), "");
        EXPECT_EQ(itemText(hwnd, vdlw::IDC_FILES), "");
        EXPECT_EQ(itemText(hwnd, vdlw::IDC_CURRENTDIR), "d:\\");
        EXPECT_EQ(std::string(SearchState.DriveLetters), "d");
        // GetWindowText cuts at the buffer's size, so a title of more than 63 characters would
        // fail the comparison.
        char title[64];
        GetWindowText(hwnd, title, sizeof title);
        EXPECT_STREQ(title, vdlw::kTitle);
    });
    EXPECT_EQ(Settings.BrowserName, "NOTEPAD.EXE");
    // The file is written by the time runMain returns. The comparison covers the whole text, so a
    // new key or another order of writing fails here. IncFlags=39 is 0x27, the bits that
    // ConfigureBits sees as four checked boxes.
    EXPECT_EQ(readFile(profilePath("vdlw.ini")),
              "[Vandrel]\nChkDirs=0\nIncFlags=39\nChkCase=0\nBrowserName=NOTEPAD.EXE\nLastSearch=\nLastPath=\n");
}

// The settings go to the file in one replacement with every key: an end in the middle of storing
// leaves the old settings or the new ones, never some of each.
TEST_F(VdlwDialogs, SettingsAreStoredInOneReplacement)
{
    // LastPath is already in the file and another section follows, so the store has to change one
    // key in place, add the other five to the same section and carry the foreign section over.
    WritePrivateProfileString("Vandrel", "LastPath", "old", "vdlw.ini");
    WritePrivateProfileString("Other", "Kept", "yes", "vdlw.ini");
    const std::string path = profilePath("vdlw.ini");
    // Without IN_NONBLOCK the read loop below would wait for ever once the queue is empty; with
    // it, read returns -1 and the loop ends.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The directory is watched, not the file, because a watch on the file would stay with the old
    // file that the replacement pushes out. The watch starts after the two preparing writes, so
    // their replacements are not counted.
    ASSERT_GE(inotify_add_watch(watch, path.substr(0, path.rfind('/')).c_str(), IN_MOVED_FROM), 0);
    Settings.LastPath = "D:\\*.TXT";
    Settings.LastSearch = "new";
    ASSERT_TRUE(vdlw::saveWinSettings());
    int replacements = 0;
    // The buffer is read through inotify_event pointers, so it needs that type's alignment.
    alignas(inotify_event) char events[4096];
    for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;)
        for (char* at = events; at < events + n;) {
            // IN_MOVED_FROM names the file that was moved away, here the temporary one. The rfind
            // call with position 0 is a test for the beginning of the name.
            const auto* e = reinterpret_cast<const inotify_event*>(at);
            // Each replacement moves a temporary file of its own onto the file; identical events for
            // the file itself would be merged.
            if (e->len && std::string(e->name).rfind("vdlw.ini.", 0) == 0)
                ++replacements;
            // Events differ in length: a fixed head is followed by len bytes of padded name. With
            // a head of 16 bytes and a name field of 32, the next event begins 48 bytes on.
            at += sizeof(inotify_event) + e->len;
        }
    close(watch);
    EXPECT_EQ(replacements, 1);
    // LastPath keeps its first place because it was there before; the other keys follow in the
    // order in which they are stored, and the next section comes after them.
    EXPECT_EQ(readFile(path), "[Vandrel]\nLastPath=D:\\*.TXT\nChkDirs=0\nIncFlags=39\nChkCase=0\nBrowserName=NOTEPAD.EXE\n"
                              "LastSearch=new\n\n[Other]\nKept=yes\n");
}

TEST_F(VdlwDialogs, SettingsComeBackFromTheFile)
{
    WritePrivateProfileString("Vandrel", "ChkCase", "1", "vdlw.ini");
    WritePrivateProfileString("Vandrel", "ChkDirs", "1", "vdlw.ini");
    // The blanks at both ends matter: a search text may begin or end with them, and plain trimming
    // of the value would change what is searched.
    WritePrivateProfileString("Vandrel", "LastSearch", " two blanks ", "vdlw.ini");
    WritePrivateProfileString("Vandrel", "LastPath", "D:\\*.TXT", "vdlw.ini");
    vdlw::loadWinSettings();
    EXPECT_EQ(Settings.LastSearch, " two blanks ");
    runMain([&](HWND hwnd) {
        EXPECT_EQ(IsDlgButtonChecked(hwnd, vdlw::IDC_IGNORECASE), 0u);
        EXPECT_EQ(IsDlgButtonChecked(hwnd, vdlw::IDC_SUBDIRS), 1u);
        EXPECT_EQ(itemText(hwnd, vdlw::IDC_FILES), "D:\\*.TXT");
        EXPECT_EQ(SendDlgItemMessage(hwnd, vdlw::IDC_FILES, CB_GETCOUNT, 0, 0), 1);
        EXPECT_EQ(SendDlgItemMessage(hwnd, vdlw::IDC_TEXT, CB_GETEXTENDEDUI, 0, 0), 1);
    });
    // The window's end has stored the settings again, so this second load checks the whole round
    // trip: the blanks and ChkCase must survive writing as well as reading.
    vdlw::loadWinSettings();
    EXPECT_EQ(Settings.LastSearch, " two blanks ");
    EXPECT_EQ(Settings.ChkCase, 1);
}

// A settings directory or file that someone else could have written is not used: the program
// starts with its defaults (not another user's viewer program) and says why, at start and when
// its store at the end fails.
TEST_F(VdlwDialogs, SettingsOthersCouldChangeAreNotUsedAndThatIsSaid)
{
    const std::string file = profilePath("vdlw.ini");
    const std::string dir = file.substr(0, file.rfind('/'));
    struct Case {
        const char* what;
        bool directory;
        // 0 stands for the user who runs the tests, not for root; the chown call below puts in the
        // real number. Another value is used as both user and group.
        uid_t owner;
        mode_t mode;
    } cases[] = {
        {"a settings directory of another user's", true, 65534, 0700},
        {"a settings directory everyone may write", true, 0, 0777},
        {"a settings directory the group may write", true, 0, 0770},
        {"a settings file everyone may write", false, 0, 0666},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.owner != 0 && geteuid() != 0)
            continue;   // handing the directory to another user needs root
        // The path given to the tree is relative to its root, hence the cut of the root's length
        // and one slash. The viewer named in the file differs from the default, so a file that was
        // read after all shows up in BrowserName.
        tree.file(file.substr(tree.root().size() + 1), "[Vandrel]\nBrowserName=/home/other/run-me\n");
        const std::string target = c.directory ? dir : file;
        ASSERT_EQ(chown(target.c_str(), c.owner == 0 ? geteuid() : c.owner, c.owner == 0 ? getegid() : c.owner), 0);
        ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
        std::vector<std::string> boxes;
        setMessageBoxHook([&](const char* text, const char*, UINT) {
            boxes.push_back(text);
            return IDOK;
        });
        // Loading refuses the file and leaves the defaults; the report then shows the first box.
        // The second box comes from the store when runMain ends, so the order of these calls is
        // the order of the expected texts.
        vdlw::loadWinSettings();
        vdlw::reportUnusableSettings();
        EXPECT_EQ(Settings.BrowserName, "NOTEPAD.EXE");
        runMain([](HWND) {});
        std::string shown;
        dos::dosPathFromHost(file, &shown);
        const std::string why = ": it or its directory belongs to another user or may be written by others.";
        EXPECT_EQ(boxes, (std::vector<std::string>{"The settings file " + shown + " is not used" + why,
                                                   "The settings could not be written to " + shown + why}));
        // The refused file must also stay as it was: the defaults now in Settings may not
        // overwrite it.
        EXPECT_EQ(readFile(file), "[Vandrel]\nBrowserName=/home/other/run-me\n");
        // Owner and mode go back to normal so that the next case fails for its own reason alone,
        // and so that its file can be written.
        ASSERT_EQ(chown(target.c_str(), geteuid(), getegid()), 0);
        ASSERT_EQ(chmod(target.c_str(), c.directory ? 0700 : 0600), 0);
    }
}

// A store that fails at the end is said, in a box; while SIGTERM ends the program nobody could
// answer a box, so standard error says it.
TEST_F(VdlwDialogs, AFailedStoreIsReportedButNeverHoldsUpTheEnd)
{
    const std::string file = profilePath("vdlw.ini");
    tree.file(file.substr(tree.root().size() + 1), "[Vandrel]\n");
    // A rename onto a read-only file succeeds when the directory may be written, and root may
    // write to it anyway. The expected refusal therefore depends on the store looking at the
    // file's mode itself.
    chmod(file.c_str(), 0444);
    std::string shown;
    dos::dosPathFromHost(file, &shown);
    const std::string message = "The settings could not be written to " + shown + ": it is read-only.";
    std::vector<std::string> boxes;
    setMessageBoxHook([&](const char* text, const char*, UINT) {
        boxes.push_back(text);
        return IDOK;
    });
    runMain([](HWND) {});
    EXPECT_EQ(boxes, std::vector<std::string>{message});

    boxes.clear();
    // The handler has to be in place before the signal is raised, since SIGTERM's default action
    // would end the test program.
    ASSERT_TRUE(installTerminationHandler());
    ::testing::internal::CaptureStderr();
    runMain([](HWND) { std::raise(SIGTERM); });
    // Searched for, not compared, because other lines may stand on standard error too.
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(message), std::string::npos);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(readFile(file), "[Vandrel]\n");
}

TEST_F(VdlwDialogs, DrivesDialog)
{
    std::string dirText;
    // Two drives: the first becomes current, both are searched.
    handlers[vdlw::DLG_DRIVES] = [](HWND dialog) {
        // Line -1 means all lines, so this clears the preselection and leaves exactly the two
        // drives chosen next.
        SendDlgItemMessage(dialog, vdlw::IDC_DRIVELIST, LB_SETSEL, FALSE, -1);
        // "e" is selected before "c", yet "ce" is expected below: the letters follow the list, not
        // the order of selecting.
        selectText(dialog, vdlw::IDC_DRIVELIST, "[-e-]", true);
        selectText(dialog, vdlw::IDC_DRIVELIST, "[-c-]", true);
        command(dialog, IDOK);
    };
    runMain([&](HWND hwnd) {
        command(hwnd, vdlw::IDC_DRIVES);
        dirText = itemText(hwnd, vdlw::IDC_CURRENTDIR);
    });
    EXPECT_EQ(std::string(SearchState.DriveLetters), "ce");
    int drive = 0;
    dos::queryCurrentDisk(&drive, nullptr);
    // Drives count from 1 for a, so 3 is c.
    EXPECT_EQ(drive, 3);
    EXPECT_EQ(dirText.substr(0, 3), "c:\\");

    // Nothing selected: no drives, the field keeps its text; the dialog preselects the current
    // drive and those of the list.
    handlers[vdlw::DLG_DRIVES] = [](HWND dialog) {
        EXPECT_EQ(SendDlgItemMessage(dialog, vdlw::IDC_DRIVELIST, LB_GETSEL, 1, 0), 1);   // [-d-]
        SendDlgItemMessage(dialog, vdlw::IDC_DRIVELIST, LB_SETSEL, FALSE, -1);
        command(dialog, IDOK);
    };
    // Drive d is not in the list "ce" left by the first part, so it can be preselected only for
    // being the current drive.
    dos::setDefaultDisk(4);
    runMain([&](HWND hwnd) {
        command(hwnd, vdlw::IDC_DRIVES);
        EXPECT_EQ(itemText(hwnd, vdlw::IDC_CURRENTDIR), "d:\\");
        EXPECT_EQ(SearchState.DriveLetters[0], '\0');
    });
}

TEST_F(VdlwDialogs, DirectoryDialogOkWithTypedAndRelativeTexts)
{
    // Host names differ by case, so both directories exist side by side under names that DOS would
    // take for one.
    tree.dir("d/Sub/inner");
    tree.dir("d/sub");
    tree.dir("e/x");
    // Stepping into "Sub" (not "sub") and OK keeps exactly that directory.
    handlers[vdlw::DLG_DIRS] = [](HWND dialog) {
        EXPECT_EQ(itemText(dialog, vdlw::IDC_PATH), "d:\\");
        ASSERT_GE(selectText(dialog, vdlw::IDC_DIRLIST, "[Sub]", false), 0);
        command(dialog, vdlw::IDC_DIRLIST, LBN_DBLCLK);
        EXPECT_EQ(itemText(dialog, vdlw::IDC_PATH), "d:\\Sub");
        // "[..]" is selected but not double-clicked: OK must go by the path stepped into and
        // ignore the line that happens to be highlighted.
        EXPECT_GE(selectText(dialog, vdlw::IDC_DIRLIST, "[..]", false), 0);
        command(dialog, IDOK);
    };
    runMain([&](HWND hwnd) {
        command(hwnd, vdlw::IDC_DIRECTORY);
        EXPECT_EQ(itemText(hwnd, vdlw::IDC_CURRENTDIR), "d:\\Sub");
    });
    std::string dir;
    // Drive 4 is d. The result has neither drive letter nor leading backslash; the root gives an
    // empty string.
    dos::queryCurrentDir(4, &dir);
    EXPECT_EQ(dir, "Sub");

    // A relative text is replaced by the current directory of the drive selected in the list;
    // an upper-case drive letter selects the same drive as a lower-case one.
    handlers[vdlw::DLG_DIRS] = [](HWND dialog) {
        SetDlgItemText(dialog, vdlw::IDC_PATH, "relative\\path");
        command(dialog, IDOK);
    };
    runMain([&](HWND hwnd) {
        command(hwnd, vdlw::IDC_DIRECTORY);
        EXPECT_EQ(itemText(hwnd, vdlw::IDC_CURRENTDIR), "d:\\Sub");
    });
    EXPECT_EQ(std::string(SearchState.DriveLetters), "d");
    handlers[vdlw::DLG_DIRS] = [](HWND dialog) {
        // The drive and directory are typed in upper case, while the letter is kept as "e" and the
        // directory is reported as "x", the way it is spelled on the disk.
        SetDlgItemText(dialog, vdlw::IDC_PATH, "E:\\X");
        command(dialog, IDOK);
    };
    runMain([&](HWND hwnd) { command(hwnd, vdlw::IDC_DIRECTORY); });
    EXPECT_EQ(std::string(SearchState.DriveLetters), "e");
    dos::queryCurrentDir(5, &dir);
    EXPECT_EQ(dir, "x");
    int drive = 0;
    dos::queryCurrentDisk(&drive, nullptr);
    EXPECT_EQ(drive, 4);   // a typed path on another drive leaves the current drive
}

// Field 221 shows what the next search covers: a typed directory that does not exist is said so
// and the dialog stays open, and the previous start directory stays.
TEST_F(VdlwDialogs, ATypedDirectoryThatDoesNotExistIsRefused)
{
    // Both directories hold a file that matches, so the search finds something wherever it starts
    // and the first list line tells which start it used.
    tree.file("d/old/a.txt", "x");
    tree.file("d/a.txt", "x");
    dos::setCurrentDir("D:\\old");
    std::vector<std::string> boxes;
    setMessageBoxHook([&](const char* text, const char*, UINT) {
        boxes.emplace_back(text);
        return IDOK;
    });
    bool stillOpen = false;
    handlers[vdlw::DLG_DIRS] = [&](HWND dialog) {
        SetDlgItemText(dialog, vdlw::IDC_PATH, "D:\\nowhere");
        command(dialog, IDOK);
        // The hook has answered the box by the time command() returns, so visibility can be read
        // at once. Cancel is then needed to end the dialog that was kept open.
        stillOpen = reinterpret_cast<QWidget*>(dialog)->isVisible();
        command(dialog, IDCANCEL);
    };
    runMain([&](HWND hwnd) {
        SearchState.CurrentDirText = "d:\\old";
        command(hwnd, vdlw::IDC_DIRECTORY);
        EXPECT_EQ(itemText(hwnd, vdlw::IDC_CURRENTDIR), "d:\\old");
        SetDlgItemText(hwnd, vdlw::IDC_TEXT, "x");
        SetDlgItemText(hwnd, vdlw::IDC_FILES, "*.TXT");
        command(hwnd, vdlw::IDC_FIND);
        EXPECT_EQ(vdlw::listLineText(0), "D:\\old\\");
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Directory not found: D:\\nowhere"}));
}

// A window manager may offer to minimise a dialog owned by the main window, and hide the main
// window with it; both come back at once.
TEST_F(VdlwDialogs, AMinimisedDialogComesBackWithItsOwner)
{
    // Both start as true so that the test fails if the handler never runs.
    bool minimisedAfter = true, ownerMinimisedAfter = true;
    handlers[vdlw::DLG_ABOUT] = [&](HWND dialog) {
        auto* d = reinterpret_cast<QWidget*>(dialog);
        d->parentWidget()->showMinimized();
        d->showMinimized();
        // Restoring may need several turns of the event loop. The wait ends as soon as both
        // windows are back, and after twenty turns of at most about 10 ms each in the other case.
        for (int i = 0; i < 20 && (d->isMinimized() || d->parentWidget()->isMinimized()); ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        minimisedAfter = d->isMinimized();
        ownerMinimisedAfter = d->parentWidget()->isMinimized();
    };
    runMain([&](HWND hwnd) { command(hwnd, vdlw::IDC_ABOUT); });
    EXPECT_FALSE(minimisedAfter);
    EXPECT_FALSE(ownerMinimisedAfter);
}

TEST_F(VdlwDialogs, DirectoryDialogCancelRestoresAndSystemCloseDoesNot)
{
    tree.dir("d/one/two");
    tree.dir("e/far");
    // Leaves three traces to check afterwards: d stands in one\two, e stands in far, and e is the
    // current drive. It has to start in d's root, where "[one]" is listed, so the second use
    // relies on the first one's Cancel having restored that.
    auto wander = [](HWND dialog) {
        selectText(dialog, vdlw::IDC_DIRLIST, "[one]", false);
        command(dialog, vdlw::IDC_DIRLIST, LBN_DBLCLK);
        selectText(dialog, vdlw::IDC_DIRLIST, "[two]", false);
        command(dialog, vdlw::IDC_DIRLIST, LBN_DBLCLK);
        selectText(dialog, vdlw::IDC_DRIVELIST, "[-e-]", false);
        command(dialog, vdlw::IDC_DRIVELIST, LBN_SELCHANGE);
        selectText(dialog, vdlw::IDC_DIRLIST, "[far]", false);
        command(dialog, vdlw::IDC_DIRLIST, LBN_DBLCLK);
        EXPECT_EQ(itemText(dialog, vdlw::IDC_PATH), "e:\\far");
    };
    handlers[vdlw::DLG_DIRS] = [&](HWND dialog) {
        wander(dialog);
        command(dialog, IDCANCEL);
    };
    std::strcpy(SearchState.DriveLetters, "d");
    runMain([&](HWND hwnd) {
        command(hwnd, vdlw::IDC_DIRECTORY);
        EXPECT_EQ(itemText(hwnd, vdlw::IDC_CURRENTDIR), "d:\\");
    });
    int drive = 0;
    // The start value is one that no query gives, so an untouched string cannot pass for the
    // root's empty one.
    std::string dir = "?";
    dos::queryCurrentDisk(&drive, nullptr);
    dos::queryCurrentDir(4, &dir);
    EXPECT_EQ(drive, 4);
    EXPECT_EQ(dir, "");

    handlers[vdlw::DLG_DIRS] = [&](HWND dialog) {
        wander(dialog);
        // Closing by the system menu takes another way than IDCANCEL: the drive and directories
        // stay where the user went, 5 for e and one\two on d, while the drives to search remain
        // "d".
        SendMessage(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    };
    runMain([&](HWND hwnd) {
        std::strcpy(SearchState.DriveLetters, "d");
        command(hwnd, vdlw::IDC_DIRECTORY);
        EXPECT_EQ(std::string(SearchState.DriveLetters), "d");
    });
    dos::queryCurrentDisk(&drive, nullptr);
    dos::queryCurrentDir(4, &dir);
    EXPECT_EQ(drive, 5);
    EXPECT_EQ(dir, "one\\two");
}

TEST_F(VdlwDialogs, ConfigureBits)
{
    // 0x67 in all: the four bits with boxes and 0x40 without one. Clearing read-only (0x01) and
    // hidden (0x02) and dropping 0x40 leaves 0x24, system and archived.
    Settings.IncFlags = 0x27 | 0x40;
    handlers[vdlw::DLG_CONFIG] = [](HWND dialog) {
        EXPECT_EQ(IsDlgButtonChecked(dialog, vdlw::IDC_READONLY), 1u);
        EXPECT_EQ(IsDlgButtonChecked(dialog, vdlw::IDC_HIDDEN), 1u);
        EXPECT_EQ(IsDlgButtonChecked(dialog, vdlw::IDC_SYSTEM), 1u);
        EXPECT_EQ(IsDlgButtonChecked(dialog, vdlw::IDC_ARCHIVED), 1u);
        EXPECT_EQ(itemText(dialog, vdlw::IDC_BROWSER), "NOTEPAD.EXE");
        CheckDlgButton(dialog, vdlw::IDC_READONLY, 0);
        CheckDlgButton(dialog, vdlw::IDC_HIDDEN, 0);
        SetDlgItemText(dialog, vdlw::IDC_BROWSER, "VIEW.EXE");
        command(dialog, IDOK);
    };
    runMain([&](HWND hwnd) { command(hwnd, vdlw::IDC_CONFIGURE); });
    EXPECT_EQ(Settings.IncFlags, 0x24);   // the bit no box stands for is dropped
    EXPECT_EQ(Settings.BrowserName, "VIEW.EXE");

    handlers[vdlw::DLG_CONFIG] = [](HWND dialog) {
        // If Cancel stored this change, the flags would become 0x04 instead of staying 0x24.
        CheckDlgButton(dialog, vdlw::IDC_ARCHIVED, 0);
        command(dialog, IDCANCEL);
    };
    runMain([&](HWND hwnd) { command(hwnd, vdlw::IDC_CONFIGURE); });
    EXPECT_EQ(Settings.IncFlags, 0x24);
}

TEST_F(VdlwDialogs, HiddenFilesOnlyWithTheirBit)
{
    tree.file("d/.hidden", "x");
    tree.file("d/plain", "x");
    std::string withBit, without;
    runMain([&](HWND hwnd) {
        // With no search text the files are only listed by name, so the status counts files found,
        // not matches. The default flags 0x27 include the hidden bit 0x02.
        setForm(hwnd, "", "D:\\*.*");
        command(hwnd, vdlw::IDC_FIND);
        withBit = itemText(hwnd, vdlw::IDC_STATUS);
        // 0x21 lacks 0x02, so the file whose name begins with a dot drops out. The plain one is
        // still found.
        Settings.IncFlags = 0x21;   // read-only and archived select nothing
        command(hwnd, vdlw::IDC_FIND);
        without = itemText(hwnd, vdlw::IDC_STATUS);
    });
    EXPECT_EQ(withBit, "2 files found. ");
    EXPECT_EQ(without, "1 files found. ");
}

TEST_F(VdlwDialogs, ListOptionsBoxesStartEmptyEveryTime)
{
    // The checks sit inside the handler and would be skipped silently if a dialog did not open;
    // the count shows that both did.
    int opened = 0;
    handlers[vdlw::DLG_LISTOPTS] = [&](HWND dialog) {
        ++opened;
        for (int id : {vdlw::IDC_OPT_SIZE, vdlw::IDC_OPT_DATE, vdlw::IDC_OPT_ATTRIBUTES, vdlw::IDC_OPT_FOUNDTEXT})
            EXPECT_EQ(IsDlgButtonChecked(dialog, id), 0u);
        // Ticked and confirmed with OK at the first opening, so a remembered state would be seen
        // at the second.
        CheckDlgButton(dialog, vdlw::IDC_OPT_SIZE, 1);
        command(dialog, IDOK);
    };
    runMain([&](HWND hwnd) {
        command(hwnd, vdlw::IDC_LISTOPTS);
        command(hwnd, vdlw::IDC_LISTOPTS);
    });
    EXPECT_EQ(opened, 2);
}

TEST_F(VdlwDialogs, EscapeIsCancelAndAboutEnds)
{
    // -2 is none of the results expected here, so a call that never happened cannot pass for one.
    int about = -2;
    handlers[vdlw::DLG_ABOUT] = [&](HWND dialog) { command(dialog, IDOK); };
    runMain([&](HWND hwnd) { about = vdlw::runDialog(vdlw::Instance, vdlw::DLG_ABOUT, hwnd, vdlw::ABOUTDLGPROC); });
    EXPECT_EQ(about, 1);
    // QDialog itself calls reject() for the Escape key, so this takes the same way without a key
    // event.
    handlers[vdlw::DLG_ABOUT] = [&](HWND dialog) { reinterpret_cast<QDialog*>(dialog)->reject(); };
    runMain([&](HWND hwnd) { about = vdlw::runDialog(vdlw::Instance, vdlw::DLG_ABOUT, hwnd, vdlw::ABOUTDLGPROC); });
    EXPECT_EQ(about, 0);
}

TEST_F(VdlwDialogs, WithoutTheLibraryItsSeriesCannotBeShown)
{
    std::vector<std::string> boxes;
    setMessageBoxHook([&](const char* text, const char* caption, UINT style) {
        boxes.push_back(std::string(caption) + ": " + text);
        EXPECT_EQ(style, MB_SYSTEMMODAL | MB_ICONHAND);
        return IDOK;
    });
    int result = -2;
    runMain([&](HWND hwnd) {
        // Numbers from kLibraryDialogBase up belong to the library's series, whose control classes
        // are not there until the library is loaded.
        result = vdlw::runDialog(vdlw::Instance, vdlw::kLibraryDialogBase + vdlw::DLG_CONFIG, hwnd, vdlw::CONFIGDLGPROC);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(boxes, (std::vector<std::string>{"System Error: Unable to display dialog"}));
    // DialogBox itself reports the failure as -1; runDialog turns that into the box and a result
    // of 0.
    EXPECT_EQ(DialogBox(vdlw::Instance, vdlw::kLibraryDialogBase + vdlw::DLG_MAIN, nullptr, vdlw::MAINWNDPROC), -1);
}

TEST_F(VdlwDialogs, WithTheLibraryEveryDialogComesFromItsSeries)
{
    HINSTANCE library = LoadLibrary("BWCC.DLL");
    ASSERT_TRUE(libraryLoaded(library));
    vdlw::DialogBase = vdlw::kLibraryDialogBase;
    std::vector<int> shown;
    // The id is captured by value because the handlers run long after this loop variable is gone;
    // the list is shared by reference.
    for (int id : {vdlw::DLG_ABOUT, vdlw::DLG_CONFIG, vdlw::DLG_LISTOPTS, vdlw::DLG_DIRS, vdlw::DLG_DRIVES})
        handlers[vdlw::kLibraryDialogBase + id] = [&shown, id](HWND dialog) {
            shown.push_back(id);
            if (id == vdlw::DLG_CONFIG) {
                // The library's check boxes behave as check boxes.
                CheckDlgButton(dialog, vdlw::IDC_READONLY, 0);
                EXPECT_EQ(IsDlgButtonChecked(dialog, vdlw::IDC_READONLY), 0u);
                EXPECT_TRUE(qobject_cast<QCheckBox*>(reinterpret_cast<QWidget*>(GetDlgItem(dialog, vdlw::IDC_HIDDEN))));
                command(dialog, IDOK);
            }
        };
    runMain(
        [&](HWND hwnd) {
            // The order of these commands gives the order expected in shown: 101, 102, 104, 106,
            // 107.
            for (int id : {vdlw::IDC_ABOUT, vdlw::IDC_CONFIGURE, vdlw::IDC_LISTOPTS, vdlw::IDC_DIRECTORY, vdlw::IDC_DRIVES})
                command(hwnd, id);
            tree.file("d/hit.txt", "x");
            setForm(hwnd, "x", "D:\\*.TXT");
            command(hwnd, vdlw::IDC_FIND);
            EXPECT_EQ(itemText(hwnd, vdlw::IDC_STATUS), "1 files searched. 1 matches found in 1 files.");
        },
        vdlw::kLibraryDialogBase);
    EXPECT_EQ(shown, (std::vector<int>{101, 102, 104, 106, 107}));
    // Unticking read-only in the handler took 0x01 from the default 0x27.
    EXPECT_EQ(Settings.IncFlags, 0x26);
    FreeLibrary(library);
    // Freeing the library takes its control classes away, so the same template fails again.
    EXPECT_EQ(DialogBox(vdlw::Instance, vdlw::kLibraryDialogBase + vdlw::DLG_ABOUT, nullptr, vdlw::ABOUTDLGPROC), -1);
}

TEST_F(VdlwDialogs, WinMainPicksTheSeriesByTheLibrary)
{
    // The library is built beside the test programs, so WinMain finds it.
    int mainTemplate = 0;
    // The main window is closed as soon as it appears, otherwise WinMain would not return. The
    // template's number is noted first.
    setDialogHook([&](HWND dialog, int id) {
        mainTemplate = id;
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(vdlw::IDC_CLOSE, 0), 0);
    });
    EXPECT_EQ(vdlw::WinMain(vdlw::Instance, nullptr, nullptr, SW_SHOW), 0);
    EXPECT_EQ(mainTemplate, vdlw::kLibraryDialogBase + vdlw::DLG_MAIN);
    // The library is freed again at the end, and its classes with it.
    EXPECT_EQ(DialogBox(vdlw::Instance, vdlw::kLibraryDialogBase + vdlw::DLG_ABOUT, nullptr, vdlw::ABOUTDLGPROC), -1);
}

}  // namespace
}  // namespace vdlwtest
