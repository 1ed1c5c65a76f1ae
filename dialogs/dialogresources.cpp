// The resources of the auxiliary dialogs as constant tables: dialog templates (positions and
// sizes in dialog units, origin at the bottom left, tab order the order of the table) and texts.
#include "dialogids.h"
#include "dialogtexts.h"

#include "pm.h"
#include "vandrelversion.h"

#include <iterator>
#include <mutex>

namespace {

// The constant tables here describe dialogs and texts, and the functions at the end hand them to
// the window layer and read texts back by number. Registration passes the dialog, string and
// message tables over once per process; both lookup functions trigger it before loading, so a text
// can be fetched before any dialog has been opened. The ids in dialogids.h are the only link
// between a table row and the code that uses it, so the two must change together. Each lookup
// copies the text out, and no table is written to after it is built.
constexpr ULONG kVisible = WS_VISIBLE;
constexpr ULONG kButton = BS_PUSHBUTTON | WS_TABSTOP | kVisible;
// Drawn greyed and left out of the tab order, since WS_TABSTOP is missing as well. Enabling the
// button at run time would therefore not make the Tab key reach it. BS_HELP makes a press arrive
// as WM_HELP instead of WM_COMMAND.
constexpr ULONG kHelpButton = BS_PUSHBUTTON | BS_HELP | WS_DISABLED | kVisible;
constexpr ULONG kStatus = SS_TEXT | DT_LEFT | DT_VCENTER | DT_WORDBREAK | kVisible;
constexpr ULONG kLabel = SS_TEXT | DT_LEFT | DT_VCENTER | kVisible;
// The same bits as kLabel, under a second name: a change here reaches the value fields of the
// search information and leaves their labels as they are.
constexpr ULONG kValue = SS_TEXT | DT_LEFT | DT_VCENTER | kVisible;
constexpr ULONG kCentred = SS_TEXT | DT_CENTER | DT_VCENTER | kVisible;
// ES_AUTOSCROLL lets the text run past the visible width, which the directory dialog needs: its
// field is 220 units wide but accepts paths of up to 255 characters.
constexpr ULONG kPathField = ES_LEFT | ES_AUTOSCROLL | ES_MARGIN | WS_TABSTOP | kVisible;
// Colours are 0xRRGGBB, so this is red 255, green 0, blue 0; with the bytes read in the opposite
// order it would be blue.
constexpr LONG kRed = 0xFF0000;
constexpr LONG kLightYellow = 0xFFFFCC;
// The border is a fixed one without sizing, so the item positions in the tables never have to be
// recomputed. The system menu adds a Close, which reaches a dialog procedure as WM_CLOSE and not
// as a button's WM_COMMAND; wpDirDlg handles it separately for that reason.
constexpr ULONG kDialogFrame = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER;

// Dialog 107, "Select drives".
const DlgItem kDrivesItems[] = {
    {WC_LISTBOX, "", LS_MULTIPLESEL | WS_TABSTOP | WS_GROUP | kVisible, 8, 30, 80, 86,
     IDD_DRIVELIST},
    {WC_BUTTON, "~OK", kButton | BS_DEFAULT | WS_GROUP, 100, 102, 50, 14, IDD_OK},
    {WC_BUTTON, "~Undo", kButton, 100, 84, 50, 14, IDD_UNDO},
    {WC_BUTTON, "Cancel", kButton, 100, 66, 50, 14, IDD_CANCEL},
    {WC_BUTTON, "~Help", kHelpButton, 100, 48, 50, 14, IDD_HELP},
    {WC_STATIC, "", kStatus, 8, 6, 144, 20, IDD_STATUS, nullptr, kRed},
};

// Dialog 106, "Select directory". No default button: the path field takes the Enter keys.
const DlgItem kDirectoryItems[] = {
    {WC_ENTRYFIELD, "", kPathField | WS_GROUP, 10, 126, 220, 10, IDD_PATH},
    {WC_LISTBOX, "", WS_TABSTOP | kVisible, 8, 38, 150, 82, IDD_DIRLIST},
    {WC_LISTBOX, "", WS_TABSTOP | kVisible, 166, 38, 66, 82, IDD_DRIVELIST},
    {WC_STATIC, "", kStatus, 8, 24, 224, 11, IDD_STATUS, nullptr, kRed},
    {WC_BUTTON, "~OK", kButton | WS_GROUP, 8, 6, 50, 14, IDD_OK},
    {WC_BUTTON, "Cancel", kButton, 64, 6, 50, 14, IDD_CANCEL},
    {WC_BUTTON, "~Help", kHelpButton, 120, 6, 50, 14, IDD_HELP},
};

// Dialog 114, "Execute command".
const DlgItem kExecuteItems[] = {
    {WC_STATIC, "Enter the command you wish to execute:", SS_TEXT | DT_LEFT | DT_TOP | kVisible, 8,
     50, 240, 8, 0},
    {WC_ENTRYFIELD, "", kPathField | WS_GROUP, 10, 34, 236, 10, IDD_COMMAND},
    {WC_BUTTON, "~OK", kButton | BS_DEFAULT | WS_GROUP, 8, 8, 50, 14, IDD_OK},
    {WC_BUTTON, "Cancel", kButton, 64, 8, 50, 14, IDD_CANCEL},
    {WC_BUTTON, "~Help", kHelpButton, 120, 8, 50, 14, IDD_HELP},
};

// Dialog 111, "Info about last search": each label followed by its value field.
const DlgItem kSearchInfoItems[] = {
    {WC_STATIC, "Filespec:", kLabel, 8, 124, 70, 10, 0},
    {WC_STATIC, "", kValue, 82, 124, 150, 10, IDD_PATH, "8.Helv", CLR_NONE, kLightYellow},
    {WC_STATIC, "Searchtext:", kLabel, 8, 110, 70, 10, 0},
    {WC_STATIC, "", kValue, 82, 110, 150, 10, IDD_SEARCHTEXT, "8.Helv", CLR_NONE, kLightYellow},
    {WC_STATIC, "Files searched:", kLabel, 8, 96, 70, 10, 0},
    {WC_STATIC, "", kValue, 82, 96, 150, 10, IDD_FILESSEARCHED, "8.Helv", CLR_NONE, kLightYellow},
    {WC_STATIC, "Matches found:", kLabel, 8, 82, 70, 10, 0},
    {WC_STATIC, "", kValue, 82, 82, 150, 10, IDD_MATCHES, "8.Helv", CLR_NONE, kLightYellow},
    {WC_STATIC, "Items in listbox:", kLabel, 8, 68, 70, 10, 0},
    {WC_STATIC, "", kValue, 82, 68, 150, 10, IDD_LISTITEMS, "8.Helv", CLR_NONE, kLightYellow},
    {WC_STATIC, "Search time:", kLabel, 8, 54, 70, 10, 0},
    {WC_STATIC, "", kValue, 82, 54, 150, 10, IDD_SEARCHTIME, "8.Helv", CLR_NONE, kLightYellow},
    {WC_STATIC, "Left out:", kLabel, 8, 40, 70, 10, 0},
    {WC_STATIC, "", kValue, 82, 40, 150, 10, IDD_EXCLUDED, "8.Helv", CLR_NONE, kLightYellow},
    {WC_BUTTON, "~OK", kButton | BS_DEFAULT | WS_GROUP, 8, 8, 50, 14, IDD_OK},
    {WC_BUTTON, "~Help", kHelpButton, 64, 8, 50, 14, IDD_HELP},
};

// Dialog 101, product information: the program's icon in a small frame at each side, title,
// build line, a rule, eight lines (the two last ours, for the pattern switches), a rule and OK.
const DlgItem kProductInfoItems[] = {
    {WC_STATIC, "", SS_GROUPBOX | kVisible, 8, 136, 28, 26, 0},
    {WC_STATIC, "#1", SS_ICON | kVisible, 12, 139, 20, 20, 0},
    {WC_STATIC, "", SS_GROUPBOX | kVisible, 264, 136, 28, 26, 0},
    {WC_STATIC, "#1", SS_ICON | kVisible, 268, 139, 20, 20, 0},
    {WC_STATIC, "", kCentred, 40, 150, 220, 10, IDD_TITLE, nullptr, kRed},
    {WC_STATIC, "", kCentred, 40, 138, 220, 9, IDD_BUILD, "8.Helv"},
    {WC_STATIC, "", SS_FGNDRECT | kVisible, 8, 130, 284, 1, 0},
    {WC_STATIC, "", kCentred, 8, 118, 284, 9, IDD_LINE0},
    {WC_STATIC, "", kCentred, 8, 108, 284, 9, IDD_LINE0 + 1},
    {WC_STATIC, "", kCentred, 8, 98, 284, 9, IDD_LINE0 + 2},
    {WC_STATIC, "", kCentred, 8, 88, 284, 9, IDD_LINE0 + 3},
    {WC_STATIC, "", kCentred, 8, 78, 284, 9, IDD_LINE0 + 4},
    {WC_STATIC, "", kCentred, 8, 68, 284, 9, IDD_LINE0 + 5},
    {WC_STATIC, "", kCentred, 8, 58, 284, 9, IDD_LINE0 + 6},
    {WC_STATIC, "", kCentred, 8, 48, 284, 9, IDD_LINE0 + 7},
    {WC_STATIC, "", SS_FGNDRECT | kVisible, 8, 40, 284, 1, 0},
    {WC_BUTTON, "OK", kButton | BS_DEFAULT | WS_GROUP, 125, 12, 50, 14, IDD_OK},
};

// std::size takes each count from the array itself, so a control added to an item table is
// included without another edit. Items must stay inside the size given here: in "Select drives"
// the list starts at 30 and is 86 high, so it ends at 116 of the 124 units.
const DlgTemplate kDialogs[] = {
    {DLG_DRIVES, "Select drives", kDialogFrame, 0, 0, 0, 160, 124, nullptr, kDrivesItems,
     std::size(kDrivesItems)},
    {DLG_DIRECTORY, "Select directory", kDialogFrame, 0, 0, 0, 240, 146, nullptr,
     kDirectoryItems, std::size(kDirectoryItems)},
    {DLG_EXECUTE, "Execute command", kDialogFrame, 0, 0, 0, 256, 66, nullptr, kExecuteItems,
     std::size(kExecuteItems)},
    {DLG_SEARCHINFO, "Info about last search", kDialogFrame, 0, 0, 0, 240, 144, nullptr,
     kSearchInfoItems, std::size(kSearchInfoItems)},
    {DLG_PRODUCTINFO, "Vandrel for OS/2 (beta " VANDREL_VERSION ")", kDialogFrame, 0, 0, 0, 300, 170, nullptr,
     kProductInfoItems, std::size(kProductInfoItems)},
};

// Rows with % placeholders are printf formats, so their order and types are a contract with the
// code that fills them in: %lu needs an unsigned long, %ld a long. In the search time, 3, 7 and 5
// give "3 min 7.05 sec"; without the 02 it would read 7.5. A text has to stay within 255
// characters to come through dialogString whole.
const StringResource kStrings[] = {
    {IDS_COMPILED, "Compiled on: %s %s with %s"},
    {IDS_USAGE0, "USAGE: VDL2 [/S] [/I] [/R] [/W] [/Dabc] [/E] [/1] [/?] filespec searchstr"},
    {IDS_USAGE0 + 1, "/S = Subdirectories"},
    {IDS_USAGE0 + 2, "/I = Ignore case"},
    {IDS_USAGE0 + 3, "/D = Drives a,b,c etc."},
    {IDS_USAGE0 + 4, "/E = Entire drive"},
    {IDS_USAGE0 + 5, "/1 = 1st only"},
    {IDS_USAGE0 + 6, "/R = Regular expression"},
    {IDS_USAGE0 + 7, "/W = Whole words"},
    {IDS_BYPATTERNNOTE, " (regular expression)"},
    {IDS_WHOLEWORDSNOTE, " (whole words)"},
    {IDS_INDEXNOTE, " (%lu by the index, %lu in full)"},
    {IDS_DESCRIPTION, "Vandrel is a file find and text search utility."},
    {IDS_COPYRIGHT, "Copyright (c) 2026 The Vandrel authors"},
    {IDS_LICENCE, "Released under the MIT licence."},
    {IDS_DRIVEOPENERROR, "Drive open error: %d"},
    {IDS_SESSIONMEMORY, "startSession: Memory error."},
    {IDS_NOTEXECUTABLE, "%s is not executeble"},
    {IDS_APPTYPEFAILED, "DosQueryAppType for %s returns %ld"},
    {IDS_STARTFAILED, "Cannot start program %s (rc = %ld)"},
    {IDS_EDITORTITLE, "Editor"},
    {IDS_PROGRAMTITLE, "Vandrel for OS/2 (beta " VANDREL_VERSION ")"},
    {IDS_SEARCHTIME, "%u min %u.%02u sec"},
    {IDS_HINTNOEDITOR, "No text editor is installed or set as the desktop's default for text files: "
                       "install one, or name a program under Settings > User Settings > Editor."},
    {IDS_HINTNOTFOUND, "No program of that name was found on PATH (the current directory is not searched)."},
    {IDS_HINTNOPROGRAM, "The file is not a program: it has no execute permission, or is no executable file or script."},
    {IDS_HINTOTHERMACHINE, "The program is made for another kind of machine."},
    {IDS_HINTNODOS, "A DOS program needs a DOS emulator such as dosbox, and none is installed."},
    {IDS_HINTNOTERMINAL, "A text-mode program needs a terminal emulator to show its output, and none is "
                         "installed: install one, such as xterm."},
    {IDS_OPENWITHAPP, "%s is not a program. Open it with the desktop's application for it?"},
    {IDS_NOAPPFORFILE, "The desktop has no application that opens %s."},
};

// Only dialogMessage looks in this table. A text added here is not found by dialogString, and one
// added to kStrings is not found by dialogMessage.
const StringResource kMessages[] = {
    {MSG_NOTREADY, "Drive not ready."},
};

}  // namespace

void registerDialogResources()
{
    static std::once_flag once;
    // A thread that arrives while another is registering waits here until that is done, so no
    // caller goes on with only some of the tables registered. If the lambda threw, the flag would
    // stay unset and the next call would try again.
    std::call_once(once, [] {
        // The tables have static storage, as do the item arrays they point to, so their addresses
        // stay valid until the program ends.
        WinRegisterDialogs(kDialogs, std::size(kDialogs));
        WinRegisterStringTable(kStrings, std::size(kStrings));
        WinRegisterMessageTable(kMessages, std::size(kMessages));
    });
}

// Formats come back with their placeholders unfilled; the caller supplies the values.
std::string dialogString(unsigned long id)
{
    registerDialogResources();
    // The size includes the closing NUL, which leaves room for 255 characters.
    char text[256];
    WinLoadString(0, 0, id, sizeof text, text);
    // Converted to a std::string before the local buffer goes, so the caller owns its copy and a
    // later lookup cannot change it.
    return text;
}

// Works like dialogString but loads through WinLoadMessage: 706 gives "Drive not ready." here,
// while kStrings has no row of that number.
std::string dialogMessage(unsigned long id)
{
    registerDialogResources();
    char text[256];
    WinLoadMessage(0, 0, id, sizeof text, text);
    return text;
}
