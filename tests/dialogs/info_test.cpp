// The information dialogs (111 and 101) and the entry points the main window calls.
#include "dialogfixture.h"

#include "dialogs.h"
#include "infodlg.h"

#include "appstate.h"
#include "exclude.h"
#include "searchsettings.h"
#include "vandrelversion.h"

#include <cstring>

namespace {

using dialogtest::DialogTest;
using InfoTest = DialogTest;

// Milliseconds are rounded to hundredths before the minutes are split off. 59996 ms becomes 6000
// hundredths and so 1 min 0.00 sec, never "60.00 sec"; 59994 stays below at 59.99. The largest
// value gives 429496730 hundredths, that is 71582 minutes and 4730 hundredths. Adding 5 to it in
// 32 bits would wrap to 4.
TEST_F(InfoTest, SearchTimeIsRoundedToHundredthsAndSplitIntoMinutes)
{
    struct Case {
        std::uint32_t ms;
        const char* text;
    } cases[] = {
        {0, "0 min 0.00 sec"},
        {1999, "0 min 2.00 sec"},
        {61234, "1 min 1.23 sec"},
        {59996, "1 min 0.00 sec"},
        {59994, "0 min 59.99 sec"},
        {4294967295u, "71582 min 47.30 sec"},   // no wrap-around when rounding
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatSearchTime(c.ms), c.text) << c.ms;
}

TEST_F(InfoTest, SearchInfoShowsTheLastRequestAndItsCounts)
{
    std::strcpy(Settings.LastPath, "C:\\SRC\\*.C");
    std::strcpy(Settings.LastSearch, "main");
    App.FileCount = 12;
    App.MatchCount = 30;
    // The four counts all differ, so a field that showed the wrong one would be noticed.
    App.RecordCount = 42;
    App.ListCount = 35;
    App.SearchTime = 61234;
    ExcludedCount = 7;
    struct Case {
        int filesOnly;
        const char* files;
        const char* matches;
    } cases[] = {{0, "12", "30"}, {1, "42", ""}};
    for (const Case& c : cases) {
        FilesOnly = c.filesOnly;
        HWND dlg = open(wpSearchInfoDlg, DLG_SEARCHINFO);
        EXPECT_EQ(text(dlg, IDD_PATH), "C:\\SRC\\*.C");
        EXPECT_EQ(text(dlg, IDD_SEARCHTEXT), "main");
        EXPECT_EQ(text(dlg, IDD_FILESSEARCHED), c.files);
        EXPECT_EQ(text(dlg, IDD_MATCHES), c.matches);
        EXPECT_EQ(text(dlg, IDD_LISTITEMS), "35");
        EXPECT_EQ(text(dlg, IDD_SEARCHTIME), "1 min 1.23 sec");
        EXPECT_EQ(text(dlg, IDD_EXCLUDED), "7");
        command(dlg, IDD_CANCEL);   // Esc and Enter end it with 1 as OK does
        EXPECT_EQ(result(dlg), 1u);
        // Destroyed here because the next round loads the same dialog again. TearDown skips
        // windows that no longer exist.
        WinDestroyWindow(dlg);
    }
    // A search by pattern, with whole words, says so after its text.
    FilesOnly = 0;
    Settings.RegularExpression = 1;
    Settings.WholeWords = 1;
    HWND dlg = open(wpSearchInfoDlg, DLG_SEARCHINFO);
    EXPECT_EQ(text(dlg, IDD_SEARCHTEXT), "main (regular expression) (whole words)");
    WinDestroyWindow(dlg);
    // With an index, the files it answered and those read in full.
    SearchEnd.indexUsed = true;
    // Of the 12 files 9 were answered by the index, which leaves 12 - 9 = 3 read in full.
    SearchEnd.indexAnswered = 9;
    dlg = open(wpSearchInfoDlg, DLG_SEARCHINFO);
    EXPECT_EQ(text(dlg, IDD_FILESSEARCHED), "12 (9 by the index, 3 in full)");
    WinDestroyWindow(dlg);
    // SearchEnd is a global, so the index values are cleared before another test opens this
    // dialog.
    SearchEnd = SearchEnding{};
}

// Under a dark desktop palette every field with a colour of its own still reads (ratio 4.5:1 is
// the usual floor for text).
TEST_F(InfoTest, SearchInfoValuesReadUnderADarkPalette)
{
    // The palette outlives the dialog and must be restored at the end. The checks in between are
    // EXPECTs, which do not leave the test early.
    pm::test::useDarkPalette();
    HWND dlg = open(wpSearchInfoDlg, DLG_SEARCHINFO);
    EXPECT_EQ(pm::test::poorContrast(dlg, 4.5), std::vector<std::string>{});
    command(dlg, IDD_CANCEL);
    WinDestroyWindow(dlg);
    pm::test::restoreLightPalette();
}

TEST_F(InfoTest, ProductInformationShowsTheDescriptionOrTheUsageLines)
{
    const std::vector<std::string> usage = {
        "USAGE: VDL2 [/S] [/I] [/R] [/W] [/Dabc] [/E] [/1] [/?] filespec searchstr",
        "/S = Subdirectories", "/I = Ignore case", "/D = Drives a,b,c etc.", "/E = Entire drive",
        "/1 = 1st only", "/R = Regular expression", "/W = Whole words"};
    // Both texts have 8 entries, one for each line field of the dialog. The shorter one is filled
    // up with empty strings, so text left in an unused field would fail the comparison.
    const std::vector<std::string> normal = {"Vandrel is a file find and text search utility.", "",
                                             "Copyright (c) 2026 The Vandrel authors",
                                             "Released under the MIT licence.", "", "", "", ""};
    for (USHORT mode : {PRODUCTINFO_NORMAL, PRODUCTINFO_USAGE}) {
        // The mode is passed by address, so the variable has to live at least until the dialog is
        // loaded.
        HWND dlg = open(wpProductInfoDlg, DLG_PRODUCTINFO, &mode);
        EXPECT_EQ(text(dlg, IDD_TITLE), "Vandrel for OS/2 (beta " VANDREL_VERSION ")");
        EXPECT_EQ(text(dlg, IDD_BUILD), buildLine());
        std::vector<std::string> lines;
        // The line fields have consecutive ids, starting at IDD_LINE0.
        for (ULONG i = 0; i < 8; ++i)
            lines.push_back(text(dlg, IDD_LINE0 + i));
        EXPECT_EQ(lines, mode == PRODUCTINFO_USAGE ? usage : normal);
        command(dlg, IDD_OK);
        EXPECT_EQ(result(dlg), 1u);
        WinDestroyWindow(dlg);
    }
}

// The checks go by fixed positions: the month at 13, the day at 17, the first colon at 27, " with
// " at 33 and the compiler from 39. The length is asserted first, because the later positions need
// it.
TEST_F(InfoTest, BuildLineNamesDateTimeAndCompiler)
{
    std::string line = buildLine();
    // "Compiled on: Mmm dd yyyy hh:mm:ss with <compiler> <version>"
    ASSERT_GT(line.size(), 38u) << line;
    EXPECT_EQ(line.substr(0, 13), "Compiled on: ");
    // Only the month is compared, as buildLine may have been compiled at another time than this
    // test.
    EXPECT_EQ(line.substr(13, 3), std::string(__DATE__).substr(0, 3));
    // __DATE__ pads a one-digit day with a blank, so the line has to replace that blank.
    EXPECT_NE(line[17], ' ');   // the day has two digits
    EXPECT_EQ(line[27], ':');
    EXPECT_EQ(line.substr(33, 6), " with ");
    EXPECT_NE(line.find_first_of("0123456789", 39), std::string::npos) << line;
}

// A stand-in for the main window: a dialog with a field 241.
const DlgItem kOwnerItems[] = {
    {WC_STATIC, "", SS_TEXT | WS_VISIBLE, 0, 0, 100, 10, IDD_MAINCURDIR},
};
const DlgTemplate kOwner[] = {
    {900, "owner", FCF_TITLEBAR, 0, 0, 0, 120, 20, nullptr, kOwnerItems, 1},
};

// The run functions block in a modal loop until their dialog ends. The steps that work a dialog
// are therefore set up with whenShown before the call, and they end it with a posted command.
TEST_F(InfoTest, EntryPointsRunTheDialogsRefreshTheCurrentDirectoryAndRefuseWhileBusy)
{
    dialogtest::Watchdog dog;
    WinRegisterDialogs(kOwner, 1);
    HWND owner = open(WinDefDlgProc, 900);
    tree_.dir("d/work");
    tree_.mapDrives({{'D', "d"}});
    // Drives count from A = 1, so 4 is D.
    ASSERT_EQ(dos::setDefaultDisk(4), 0);
    std::strcpy(DriveList, "D");
    std::strcpy(StartDir, "D:\\");

    // Busy: nothing opens, nothing changes, the warning alarm sounds.
    WinSetDlgItemText(owner, IDD_MAINCURDIR, "before");
    // No steps are waiting for a dialog here, so one that opened in spite of the busy flag would
    // have nobody to close it.
    EXPECT_EQ(runDrivesDialog(owner, true), -1);
    EXPECT_EQ(runDirectoryDialog(owner, true), -1);
    EXPECT_EQ(runSearchInfoDialog(owner, true), -1);
    EXPECT_EQ(pm::test::alarms(), (std::vector<ULONG>{WA_WARNING, WA_WARNING, WA_WARNING}));
    EXPECT_EQ(text(owner, IDD_MAINCURDIR), "before");

    // Directory: a step into "work", then OK; field 241 follows.
    dialogtest::whenShown("Select directory", [](HWND d) {
        // Item 0 is "work", the only directory below D's root. Selecting it and sending LN_ENTER
        // does what a double click would.
        WinSendDlgItemMsg(d, IDD_DIRLIST, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
        WinSendMsg(d, WM_CONTROL, MPFROM2SHORT(IDD_DIRLIST, LN_ENTER), 0);
        WinPostMsg(d, WM_COMMAND, MPFROMSHORT(IDD_OK), 0);
    });
    EXPECT_EQ(runDirectoryDialog(owner, false), 1);
    EXPECT_STREQ(StartDir, "D:\\work");
    EXPECT_EQ(text(owner, IDD_MAINCURDIR), "D:\\work");

    // Drives: Cancel also refreshes the field.
    WinSetDlgItemText(owner, IDD_MAINCURDIR, "stale");
    // The field holds "stale" beforehand, so finding the directory in it shows that it was written
    // again even though the dialog returned 0.
    dialogtest::whenShown("Select drives",
                          [](HWND d) { WinPostMsg(d, WM_COMMAND, MPFROMSHORT(IDD_CANCEL), 0); });
    EXPECT_EQ(runDrivesDialog(owner, false), 0);
    EXPECT_EQ(text(owner, IDD_MAINCURDIR), "D:\\work");

    dialogtest::whenShown("Info about last search",
                          [](HWND d) { WinPostMsg(d, WM_COMMAND, MPFROMSHORT(IDD_OK), 0); });
    EXPECT_EQ(runSearchInfoDialog(owner, false), 1);

    // /? before the main window: the usage lines, owned by the desktop.
    dialogtest::whenShown("Vandrel for OS/2 (beta " VANDREL_VERSION ")", [owner](HWND d) {
        EXPECT_NE(WinQueryWindow(d, QW_OWNER), owner);
        char line[80];
        // The sixth line has text only in the usage mode; in the description it is empty.
        WinQueryDlgItemText(d, IDD_LINE0 + 5, sizeof line, line);
        EXPECT_STREQ(line, "/1 = 1st only");
        WinPostMsg(d, WM_COMMAND, MPFROMSHORT(IDD_OK), 0);
    });
    EXPECT_EQ(runUsageDialog(), 1);
    dialogtest::whenShown("Vandrel for OS/2 (beta " VANDREL_VERSION ")", [owner](HWND d) {
        EXPECT_EQ(WinQueryWindow(d, QW_OWNER), owner);
        char line[80];
        // The second line tells the modes apart the other way round: empty in the description, "/S
        // = Subdirectories" in the usage.
        WinQueryDlgItemText(d, IDD_LINE0 + 1, sizeof line, line);
        EXPECT_STREQ(line, "");
        WinPostMsg(d, WM_COMMAND, MPFROMSHORT(IDD_OK), 0);
    });
    EXPECT_EQ(runProductInfoDialog(owner), 1);
}

}  // namespace
