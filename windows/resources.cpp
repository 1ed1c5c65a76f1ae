// vdlw's resources: the dialog templates of both series (standard and the control library's),
// menu 100, the string table and icon 1001.
#include "vdlw.h"
#include "vdlwres.h"

#include "bwcc.h"
#include "vdlwicon.h"

namespace vdlw {

using namespace win16;

namespace {

// Base style of the secondary dialogs in both series. WS_SYSMENU gives them the close command,
// which procedures such as CONFIGDLGPROC and DIRSDLGPROC receive as SC_CLOSE and answer with
// EndDialog(hwnd, 0).
constexpr DWORD kDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
// Only the two main templates can be minimised. doFind relies on this case: when a search ends
// while the window is iconic, it beeps and shows the window again without activating it.
constexpr DWORD kMainDialog = kDialog | WS_MINIMIZEBOX;
constexpr DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP;
// Enter presses this button. In the main window that is Find, so Enter in the result list also
// arrives as IDC_FIND, and command() has to test the focus to show the file instead of searching.
constexpr DWORD kDefault = BS_DEFPUSHBUTTON | WS_TABSTOP;
// An auto check box toggles itself, so no procedure handles its clicks; doFind and CONFIGDLGPROC
// read the state when Find or OK is pressed.
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
// Boxes that change nothing a search does are shown, greyed, so that none seems to work.
constexpr DWORD kDeadCheck = BS_AUTOCHECKBOX | WS_DISABLED;
// CBS_DROPDOWN lets a text be typed as well as picked from the history. CBS_AUTOHSCROLL lets it
// run past the visible width, up to the limit initMainWindow sets. The height of 60 in the items
// includes the dropped list, which is why the next combo box can start only 16 units lower.
constexpr DWORD kCombo = CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP;
// Owner-drawn without LBS_HASSTRINGS: addListEntry adds each line with no text and stores the
// index of its ListTable entry as item data, or -1 for a directory. LBS_SORT must stay out, since
// files are listed below their directory in the order found. LBS_NOTIFY is what delivers the
// double click that shows a file.
constexpr DWORD kResultList = LBS_OWNERDRAWFIXED | LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP;
// Used by the library series where the standard one has BS_GROUPBOX.
constexpr DWORD kGroup = bwcc::kShadeGroup;

// Takes the length from the array's type, because a template row holds only a pointer and a count.
// Passing a pointer does not compile, so a count cannot silently come from the wrong kind of
// argument; kDrivesItems, for example, gives 3.
template <std::size_t N>
constexpr int countOf(const DialogItem (&)[N])
{
    return static_cast<int>(N);
}

// ---- standard series ----

constexpr DialogItem kMainItems[] = {
    {"STATIC", "Text:", -1, 6, 8, 22, 9, SS_LEFT},
    {"COMBOBOX", "", IDC_TEXT, 30, 6, 190, 60, kCombo},
    {"STATIC", "Files:", -1, 6, 24, 22, 9, SS_LEFT},
    {"COMBOBOX", "", IDC_FILES, 30, 22, 190, 60, kCombo},
    {"BUTTON", "", -1, 6, 38, 214, 40, BS_GROUPBOX},
    {"BUTTON", "&Entire drive", IDC_ENTIREDRIVE, 12, 48, 96, 10, kCheck},
    {"BUTTON", "&Search subdirectories", IDC_SUBDIRS, 112, 48, 104, 10, kCheck},
    {"BUTTON", "&Ignore case", IDC_IGNORECASE, 12, 62, 96, 10, kCheck},
    {"BUTTON", "&1st occurence only", IDC_FIRSTONLY, 112, 62, 104, 10, kCheck},
    {"BUTTON", "", -1, 6, 80, 214, 20, BS_GROUPBOX},
    {"STATIC", "", IDC_CURRENTDIR, 12, 88, 202, 9, SS_LEFT},
    {"BUTTON", "&Find", IDC_FIND, 228, 6, 86, 14, kDefault},
    {"BUTTON", "&Drives...", IDC_DRIVES, 228, 22, 86, 14, kPush},
    {"BUTTON", "Di&rectory...", IDC_DIRECTORY, 228, 38, 86, 14, kPush},
    {"BUTTON", "&List...", IDC_LISTOPTS, 228, 54, 86, 14, kPush},
    {"BUTTON", "&Configure...", IDC_CONFIGURE, 228, 70, 86, 14, kPush},
    {"BUTTON", "&About...", IDC_ABOUT, 228, 86, 86, 14, kPush},
    {"BUTTON", "Close", IDC_CLOSE, 228, 104, 86, 14, kPush},
    {"LISTBOX", "", IDC_LIST, 6, 122, 308, 92, kResultList},
    {"BUTTON", "", -1, 6, 214, 308, 20, BS_GROUPBOX},
    {"STATIC", "", IDC_STATUS, 12, 222, 296, 9, SS_LEFT},
};

// The icon's caption is its resource number as text and must agree with ICON_MAIN in kIcons. Items
// with id -1 are never addressed by the program. VANDREL_VERSION_SHORT has to be a string literal,
// as it is joined to its neighbours at compile time.
constexpr DialogItem kAboutItems[] = {
    {"STATIC", "1001", -1, 10, 10, 20, 20, SS_ICON},
    {"STATIC", "Vandrel for Windows " VANDREL_VERSION_SHORT " beta", -1, 34, 10, 120, 9, SS_CENTER},
    {"STATIC", "A Text Search Utility", -1, 34, 24, 120, 9, SS_CENTER},
    {"STATIC", "Released under the MIT licence", -1, 6, 38, 152, 9, SS_CENTER},
    {"BUTTON", "OK", IDOK, 60, 54, 44, 14, kDefault},
};

// The two greyed boxes still carry state: CONFIGDLGPROC ticks them from IncFlags and reads them
// back on OK. With flags 0x23, clearing "Hidden files" leaves 0x21; without the greyed boxes, bits
// 0x01 and 0x20 would be lost at each OK. "&Browser:" stands directly before the edit field so
// that its mnemonic leads there.
constexpr DialogItem kConfigItems[] = {
    {"BUTTON", "&Include", -1, 6, 4, 100, 68, BS_GROUPBOX},
    {"BUTTON", "Hidden files", IDC_HIDDEN, 12, 16, 88, 10, kCheck},
    {"BUTTON", "System files", IDC_SYSTEM, 12, 28, 88, 10, kCheck},
    {"BUTTON", "Read-only files", IDC_READONLY, 12, 40, 88, 10, kDeadCheck},
    {"BUTTON", "Archived files", IDC_ARCHIVED, 12, 52, 88, 10, kDeadCheck},
    {"STATIC", "&Browser:", -1, 6, 80, 34, 9, SS_LEFT},
    {"EDIT", "", IDC_BROWSER, 42, 78, 132, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"BUTTON", "OK", IDOK, 114, 8, 60, 14, kDefault},
    {"BUTTON", "Cancel", IDCANCEL, 114, 26, 60, 14, kPush},
};

// LISTOPTSDLGPROC has no cases of its own and passes each message to okCancelDlgProc, so enabling
// a box here would not by itself make it do anything.
constexpr DialogItem kListOptsItems[] = {
    {"BUTTON", "&Include File name +", -1, 6, 4, 96, 68, BS_GROUPBOX},
    {"BUTTON", "Size", IDC_OPT_SIZE, 12, 16, 84, 10, kDeadCheck},
    {"BUTTON", "Date", IDC_OPT_DATE, 12, 28, 84, 10, kDeadCheck},
    {"BUTTON", "Attributes", IDC_OPT_ATTRIBUTES, 12, 40, 84, 10, kDeadCheck},
    {"BUTTON", "Found text", IDC_OPT_FOUNDTEXT, 12, 52, 84, 10, kDeadCheck},
    {"BUTTON", "OK", IDOK, 108, 8, 48, 14, kDefault},
    {"BUTTON", "Cancel", IDCANCEL, 108, 26, 48, 14, kPush},
};

// Both lists need LBS_NOTIFY, since DIRSDLGPROC acts on a changed drive and a double-clicked
// directory. The drive list takes a single selection because selectListedDrive reads it with
// LB_GETCURSEL; it then takes the third character of the line as the letter, so "[-c-]" gives
// drive 3.
constexpr DialogItem kDirsItems[] = {
    {"EDIT", "", IDC_PATH, 6, 6, 188, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"LISTBOX", "", IDC_DRIVELIST, 6, 24, 56, 78, LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP},
    {"LISTBOX", "", IDC_DIRLIST, 68, 24, 126, 78, LBS_NOTIFY | LBS_SORT | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP},
    {"BUTTON", "OK", IDOK, 44, 108, 50, 14, kPush},
    {"BUTTON", "Cancel", IDCANCEL, 106, 108, 50, 14, kPush},
};

// Shares the id IDC_DRIVELIST with the directory dialog, but takes several selections, to match
// DriveLetters, whose letters doFind walks one after another.
constexpr DialogItem kDrivesItems[] = {
    {"LISTBOX", "", IDC_DRIVELIST, 6, 6, 60, 96, LBS_MULTIPLESEL | LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP},
    {"BUTTON", "OK", IDOK, 74, 6, 44, 14, kDefault},
    {"BUTTON", "Cancel", IDCANCEL, 74, 24, 44, 14, kPush},
};

// ---- the control library's series: narrower, shaded frames, its buttons and check boxes ----

constexpr DialogItem kLibMainItems[] = {
    {bwcc::kShadeClass, "", -1, 4, 4, 200, 34, kGroup},
    {"STATIC", "Text:", -1, 8, 8, 22, 9, SS_LEFT},
    {"COMBOBOX", "", IDC_TEXT, 32, 6, 168, 60, kCombo},
    {"STATIC", "Files:", -1, 8, 24, 22, 9, SS_LEFT},
    {"COMBOBOX", "", IDC_FILES, 32, 22, 168, 60, kCombo},
    {bwcc::kShadeClass, "", -1, 4, 40, 200, 36, kGroup},
    {bwcc::kCheckClass, "&Entire drive", IDC_ENTIREDRIVE, 8, 46, 86, 10, kCheck},
    {bwcc::kCheckClass, "&Search subdirectories", IDC_SUBDIRS, 98, 46, 102, 10, kCheck},
    {bwcc::kCheckClass, "&Ignore case", IDC_IGNORECASE, 8, 60, 86, 10, kCheck},
    {bwcc::kCheckClass, "&1st occurence only", IDC_FIRSTONLY, 98, 60, 102, 10, kCheck},
    {bwcc::kShadeClass, "", -1, 4, 78, 200, 16, kGroup},
    {"STATIC", "", IDC_CURRENTDIR, 8, 82, 192, 9, SS_LEFT},
    {bwcc::kShadeClass, "", -1, 208, 4, 72, 116, kGroup},
    {bwcc::kButtonClass, "&Find", IDC_FIND, 212, 8, 64, 14, kDefault},
    {bwcc::kButtonClass, "&Drives...", IDC_DRIVES, 212, 24, 64, 14, kPush},
    {bwcc::kButtonClass, "Di&rectory...", IDC_DIRECTORY, 212, 40, 64, 14, kPush},
    {bwcc::kButtonClass, "&List...", IDC_LISTOPTS, 212, 56, 64, 14, kPush},
    {bwcc::kButtonClass, "&Configure...", IDC_CONFIGURE, 212, 72, 64, 14, kPush},
    {bwcc::kButtonClass, "&About...", IDC_ABOUT, 212, 88, 64, 14, kPush},
    {bwcc::kButtonClass, "Close", IDC_CLOSE, 212, 104, 64, 14, kPush},
    {"LISTBOX", "", IDC_LIST, 4, 124, 276, 92, kResultList},
    {bwcc::kShadeClass, "", -1, 4, 218, 276, 16, kGroup},
    {"STATIC", "", IDC_STATUS, 8, 222, 268, 9, SS_LEFT},
};

// The frame covers 4 to 40 and so holds the icon and the first two texts; the licence line starts
// below it at 44.
constexpr DialogItem kLibAboutItems[] = {
    {bwcc::kShadeClass, "", -1, 4, 4, 152, 36, kGroup},
    {"STATIC", "1001", -1, 10, 10, 20, 20, SS_ICON},
    {"STATIC", "Vandrel for Windows " VANDREL_VERSION_SHORT " beta", -1, 34, 10, 118, 9, SS_CENTER},
    {"STATIC", "A Text Search Utility", -1, 34, 24, 118, 9, SS_CENTER},
    {"STATIC", "Released under the MIT licence", -1, 4, 44, 152, 9, SS_CENTER},
    {bwcc::kButtonClass, "OK", IDOK, 56, 58, 48, 16, kDefault},
};

// CONFIGDLGPROC serves this table and kConfigItems alike, so ids and styles must be changed in
// both. The frame starts 2 units higher than the standard group box but ends at the same 72, as
// Shade lowers the top edge by half a text height when there is a title.
constexpr DialogItem kLibConfigItems[] = {
    {bwcc::kShadeClass, "&Include", -1, 6, 2, 100, 70, kGroup},
    {bwcc::kCheckClass, "Hidden files", IDC_HIDDEN, 12, 16, 88, 10, kCheck},
    {bwcc::kCheckClass, "System files", IDC_SYSTEM, 12, 28, 88, 10, kCheck},
    {bwcc::kCheckClass, "Read-only files", IDC_READONLY, 12, 40, 88, 10, kDeadCheck},
    {bwcc::kCheckClass, "Archived files", IDC_ARCHIVED, 12, 52, 88, 10, kDeadCheck},
    {"STATIC", "&Browser:", -1, 6, 80, 34, 9, SS_LEFT},
    {"EDIT", "", IDC_BROWSER, 42, 78, 132, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {bwcc::kButtonClass, "OK", IDOK, 114, 8, 60, 16, kDefault},
    {bwcc::kButtonClass, "Cancel", IDCANCEL, 114, 28, 60, 16, kPush},
};

// Library buttons are 16 units high instead of 14, so Cancel moves from 26 to 28 to keep the gap
// of 4 below OK.
constexpr DialogItem kLibListOptsItems[] = {
    {bwcc::kShadeClass, "&Include File name +", -1, 6, 2, 96, 70, kGroup},
    {bwcc::kCheckClass, "Size", IDC_OPT_SIZE, 12, 16, 84, 10, kDeadCheck},
    {bwcc::kCheckClass, "Date", IDC_OPT_DATE, 12, 28, 84, 10, kDeadCheck},
    {bwcc::kCheckClass, "Attributes", IDC_OPT_ATTRIBUTES, 12, 40, 84, 10, kDeadCheck},
    {bwcc::kCheckClass, "Found text", IDC_OPT_FOUNDTEXT, 12, 52, 84, 10, kDeadCheck},
    {bwcc::kButtonClass, "OK", IDOK, 108, 8, 48, 16, kDefault},
    {bwcc::kButtonClass, "Cancel", IDCANCEL, 108, 28, 48, 16, kPush},
};

// The dip line lies between the lists, which end at 102, and the buttons at 110. Shade draws its
// dark line at half the height and the light one a pixel below, so an item less than 3 pixels high
// would lose the light line.
constexpr DialogItem kLibDirsItems[] = {
    {"EDIT", "", IDC_PATH, 6, 6, 188, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"LISTBOX", "", IDC_DRIVELIST, 6, 24, 56, 78, LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP},
    {"LISTBOX", "", IDC_DIRLIST, 68, 24, 126, 78, LBS_NOTIFY | LBS_SORT | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP},
    {bwcc::kShadeClass, "", -1, 4, 104, 192, 2, bwcc::kShadeHorizontalDip},
    {bwcc::kButtonClass, "OK", IDOK, 44, 110, 50, 16, kPush},
    {bwcc::kButtonClass, "Cancel", IDCANCEL, 106, 110, 50, 16, kPush},
};

constexpr DialogItem kLibDrivesItems[] = {
    {"LISTBOX", "", IDC_DRIVELIST, 6, 6, 60, 96, LBS_MULTIPLESEL | LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP},
    {bwcc::kButtonClass, "OK", IDOK, 74, 6, 44, 16, kDefault},
    {bwcc::kButtonClass, "Cancel", IDCANCEL, 74, 26, 44, 16, kPush},
};

// Dialog units are derived from the font, so another face or size rescales every position in the
// tables that use it.
constexpr const char* kStd = "MS Sans Serif";
constexpr const char* kLib = "Helv";
// The standard rows pass nullptr here instead. This class comes from the control library, so
// WinMain selects these templates only after the library has loaded.
constexpr const char* kLibClass = bwcc::kDialogClass;
// The same offset WinMain puts in DialogBase, so DialogBase + DLG_CONFIG finds the template of the
// series in use. It must keep the two ranges of numbers apart.
constexpr int B = kLibraryDialogBase;

// Every dialog needs a row in both series, or it cannot be opened when the other series is in use.
// Nothing checks that the item array and the countOf beside it name the same table. The main rows
// have no caption because initMainWindow sets the title.
constexpr DialogTemplate kDialogs[] = {
    {DLG_MAIN, nullptr, nullptr, 0, 0, 320, 238, kMainDialog, kStd, 8, MENU_MAIN, kMainItems, countOf(kMainItems)},
    {DLG_ABOUT, nullptr, "About", 0, 0, 164, 74, kDialog, kStd, 8, 0, kAboutItems, countOf(kAboutItems)},
    {DLG_CONFIG, nullptr, "Configure Vandrel", 0, 0, 180, 98, kDialog, kStd, 8, 0, kConfigItems, countOf(kConfigItems)},
    {DLG_LISTOPTS, nullptr, "List options", 0, 0, 162, 78, kDialog, kStd, 8, 0, kListOptsItems, countOf(kListOptsItems)},
    {DLG_DIRS, nullptr, "Select directory", 0, 0, 200, 128, kDialog, kStd, 8, 0, kDirsItems, countOf(kDirsItems)},
    {DLG_DRIVES, nullptr, "Select drives", 0, 0, 124, 108, kDialog, kStd, 8, 0, kDrivesItems, countOf(kDrivesItems)},
    {B + DLG_MAIN, kLibClass, nullptr, 0, 0, 284, 238, kMainDialog, kLib, 8, MENU_MAIN, kLibMainItems, countOf(kLibMainItems)},
    {B + DLG_ABOUT, kLibClass, "About", 0, 0, 160, 80, kDialog, kLib, 8, 0, kLibAboutItems, countOf(kLibAboutItems)},
    {B + DLG_CONFIG, kLibClass, "Configure Vandrel", 0, 0, 180, 98, kDialog, kLib, 8, 0, kLibConfigItems, countOf(kLibConfigItems)},
    {B + DLG_LISTOPTS, kLibClass, "List options", 0, 0, 162, 78, kDialog, kLib, 8, 0, kLibListOptsItems, countOf(kLibListOptsItems)},
    {B + DLG_DIRS, kLibClass, "Select directory", 0, 0, 200, 132, kDialog, kLib, 8, 0, kLibDirsItems, countOf(kLibDirsItems)},
    {B + DLG_DRIVES, kLibClass, "Select drives", 0, 0, 124, 108, kDialog, kLib, 8, 0, kLibDrivesItems, countOf(kLibDrivesItems)},
};

// A flat list: MF_POPUP opens a menu and MF_END marks its last entry, so an entry added at the end
// of a menu must take over that flag. The commands reuse the ids of the buttons, so command()
// handles both; it has no case for IDC_COPY, which is greyed.
constexpr MenuItem kMenuItems[] = {
    {MF_POPUP, 0, "&File"},
    {0, IDC_DRIVES, "D&rives..."},
    {0, IDC_DIRECTORY, "&Directory..."},
    {MF_SEPARATOR, 0, nullptr},
    {0, IDC_CONFIGURE, "&Configure..."},
    {MF_SEPARATOR, 0, nullptr},
    {MF_END, IDC_CLOSE, "Exit"},
    {MF_POPUP, 0, "&List"},
    {0, IDC_LISTOPTS, "&Options..."},
    {MF_GRAYED, IDC_COPY, "&Copy..."},
    {MF_END, IDC_SHOWTEXT, "&Show text..."},
    {MF_POPUP, 0, "&Help"},
    {MF_END, IDC_ABOUT, "&About..."},
};

// Both main templates name MENU_MAIN, so one menu serves both series. The count is worked out by
// hand because countOf accepts only DialogItem arrays.
constexpr MenuResource kMenus[] = {
    {MENU_MAIN, kMenuItems, static_cast<int>(sizeof kMenuItems / sizeof kMenuItems[0])},
};

// Placeholders must match their callers. IDS_NODIRECTORY is used both by wsprintf and by doFind,
// which replaces the "%s" itself and would throw if it were gone. Trailing blanks separate the
// parts joined in the status line. The limits 127 and 4099 are plain text and do not follow
// kMaxSearchText and kMaxFilespec. Callers load into fixed buffers, 128 bytes for IDS_STARTFAILED
// and 256 in loadedText; the longer IDS_HELP is read straight from the table by main.cpp.
constexpr StringResource kStrings[] = {
    {IDS_NODIALOG, "Unable to display dialog"},
    {IDS_OUTOFSPACE, "Search terminated: out of output space. "},
    {IDS_OUTOFMEMORY, "Search terminated: out of memory. "},
    {IDS_FILESFOUND, "%d files found. "},
    {IDS_FILESSEARCHED, "%d files searched. "},
    {IDS_MATCHESFOUND, "%d matches found in %d files."},
    {IDS_NOMATCHES, "No matches found."},
    {IDS_NOTREADY, "Drive %c: not ready. "},
    {IDS_NODRIVE, "No drive selected."},
    {IDS_STARTFAILED, "Cannot start program %s: %s. Choose the viewer in Configure."},
    {IDS_NODIRECTORY, "Directory not found: %s"},
    {IDS_TEXTTOOLONG, "Search text too long (at most 127 characters)."},
    {IDS_SPECTOOLONG, "Filespec too long (at most 4099 characters)."},
    {IDS_STARTFAILED_OTHER, "it could not be started"},
    {IDS_STARTFAILED_NOFILE, "no such program"},
    {IDS_STARTFAILED_NODIR, "its directory does not exist"},
    {IDS_STARTFAILED_DENIED, "access denied"},
    {IDS_STARTFAILED_NOTPROGRAM, "not a program that can run here"},
    {IDS_STARTFAILED_NOEDITOR, "no text editor is installed"},
    {IDS_SETTINGSNOTUSED, "The settings file %s is not used: %s"},
    {IDS_SETTINGSNOTSTORED, "The settings could not be written to %s: %s"},
    {IDS_STOREFAULTFIRST + 0, "the disk is full."},
    {IDS_STOREFAULTFIRST + 1, "it is read-only."},
    {IDS_STOREFAULTFIRST + 2, "it is not a settings file of this program."},
    {IDS_STOREFAULTFIRST + 3, "it cannot be read."},
    {IDS_STOREFAULTFIRST + 4, "another program kept it locked."},
    {IDS_STOREFAULTFIRST + 5, "it is reached through a link of another user in a shared directory."},
    {IDS_STOREFAULTFIRST + 6, "it or its directory belongs to another user or may be written by others."},
    {IDS_STOREFAULTFIRST + 7, "its directory does not exist and cannot be made."},
    {IDS_STOREFAULTFIRST + 8, "the disk reported an error."},
    {IDS_STOPPED, "Search stopped. "},
    {IDS_HELP,
     "Usage: vdlw [--help] [--version]\n"
     "Opens the small edition of Vandrel, the text search utility: one line per file\n"
     "with matches, and a viewer program for the file chosen. It takes no switches\n"
     "and no texts; its settings are kept in $XDG_CONFIG_HOME/vandrel/vdlw.ini.\n"
     "\n"
     "  --help        print this text and exit\n"
     "  --version     print the version and exit\n"
     "\n"
     "C: is the root directory; further drives are mapped in\n"
     "$XDG_CONFIG_HOME/vandrel/drives.ini. Qt's options (-style NAME, -platform NAME,\n"
     "-reverse, ...) go to Qt. vdlw needs a graphical session; vdlc searches on the\n"
     "console. See vdlw(1)."},
    {IDS_VERSION, "vdlw (Vandrel) " VANDREL_VERSION},
    {IDS_NODISPLAY, "vdlw: no display (DISPLAY and WAYLAND_DISPLAY are unset); vdlc searches on the console"},
    {IDS_UNREADABLE1, " 1 entry could not be read."},
    {IDS_UNREADABLEN, " %d entries could not be read."},
    {IDS_NOTMAPPED, "Drive %c: is not mapped (drives.ini). "},
};

const IconResource kIcons[] = {
    {ICON_MAIN, kIconSvg},
};

}  // namespace

// Stands outside the unnamed namespace because main.cpp reads the strings from it before the
// platform starts and then passes its address to startProgram. It points into the tables above.
// The menu and icon counts are written as 1, so a second menu or icon needs them changed, while
// dialogs and strings are counted.
const ResourceTable Resources = {
    kDialogs, static_cast<int>(sizeof kDialogs / sizeof kDialogs[0]),
    kMenus, 1,
    kStrings, static_cast<int>(sizeof kStrings / sizeof kStrings[0]),
    kIcons, 1,
};

}  // namespace vdlw
