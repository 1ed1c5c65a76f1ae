// The resources of vdl2 as constant tables: dialog templates, menus and the accelerator table.
#include "iconart.h"
#include "shelltexts.h"
#include "startup.h"
#include "vdl2dlg.h"

#include "pm.h"

#include <iterator>
#include <vector>

namespace {

constexpr ULONG kVisible = WS_VISIBLE;
constexpr ULONG kLabel = SS_TEXT | DT_LEFT | DT_TOP | kVisible;
// Captions are centred in a box as wide as their button, 40 units, so "Stop" sits under the middle
// of the button just as "Search" does.
constexpr ULONG kCaption = SS_TEXT | DT_CENTER | DT_TOP | kVisible;
// A button of this style takes its picture from its text: "#1002" names icon 1002, so the number
// in the text must match an icon id of vdl2dlg.h.
constexpr ULONG kIconButton = BS_PUSHBUTTON | BS_ICON | kVisible;
// The box changes its own check mark when clicked; no code has to toggle it.
constexpr ULONG kCheck = BS_AUTOCHECKBOX | kVisible;
constexpr ULONG kField = SS_TEXT | DT_LEFT | DT_VCENTER | kVisible;
// Shared by the status field and the current directory field, so that both keep the same look.
constexpr LONG kFieldColour = 0xFFFFCC;

// Dialog 103: positions and sizes in dialog units, origin at the bottom left; the tab order is
// the order of the table.
const DlgItem kMainItems[] = {
    {WC_STATIC, "Te~xt:", kLabel, 9, 180, 26, 8, 0},
    {WC_COMBOBOX, "", CBS_DROPDOWN | WS_TABSTOP | kVisible, 35, 99, 132, 90, IDC_TEXT},
    {WC_STATIC, "File~s:", kLabel, 9, 163, 26, 8, 0},
    {WC_COMBOBOX, "", CBS_DROPDOWN | WS_TABSTOP | kVisible, 35, 83, 132, 90, IDC_FILES},
    {WC_BUTTON, "#1002", kIconButton | BS_DEFAULT | WS_TABSTOP | WS_GROUP, 173, 169, 40, 20,
     IDC_SEARCH},
    {WC_STATIC, "Search", kCaption, 173, 161, 40, 7, IDC_SEARCHCAPTION, "8.Helv"},
    {WC_BUTTON, "#1003", kIconButton | WS_TABSTOP, 219, 169, 40, 20, IDM_DRIVES},
    {WC_STATIC, "Drives", kCaption, 219, 161, 40, 7, 0, "8.Helv"},
    {WC_BUTTON, "#1004", kIconButton | WS_TABSTOP, 265, 169, 40, 20, IDM_DIRECTORY},
    {WC_STATIC, "Directory", kCaption, 265, 161, 40, 7, 0, "8.Helv"},
    {WC_BUTTON, "#1005", kIconButton | WS_TABSTOP, 311, 169, 40, 20, IDM_EXIT},
    {WC_STATIC, "Close", kCaption, 311, 161, 40, 7, 0, "8.Helv"},
    {WC_STATIC, "", SS_GROUPBOX | kVisible, 4, 138, 353, 60, 0},
    {WC_BUTTON, "~Entire drive", kCheck | WS_TABSTOP, 9, 150, 66, 9, IDC_ENTIREDRIVE},
    {WC_BUTTON, "Search s~ubdirectories", kCheck, 80, 150, 105, 9, IDC_SUBDIRS},
    {WC_BUTTON, "~Ignore case", kCheck, 190, 150, 66, 9, IDC_IGNORECASE},
    {WC_BUTTON, "~1st occurence only", kCheck, 261, 150, 94, 9, IDC_FIRSTONLY},
    // Ours: the group holds a second row, so the list starts ten units lower.
    {WC_BUTTON, "Re~gular expression", kCheck, 9, 140, 90, 9, IDC_REGEX},
    {WC_BUTTON, "~Whole words", kCheck, 190, 140, 66, 9, IDC_WHOLEWORDS},
    {WC_LISTBOX, "",
     LS_OWNERDRAW | LS_MULTIPLESEL | LS_EXTENDEDSEL | LS_HORZSCROLL | WS_TABSTOP | WS_GROUP |
         kVisible,
     5, 29, 354, 102, IDC_LIST, "8.Courier"},
    // The status field has room for two lines: the longest status (a stopped search and its
    // counts) is shown whole at the default size. The two fields stand two units inside their
    // frames, whose etched lines take two pixels, so their colour never covers a line.
    {WC_STATIC, "", SS_GROUPBOX | kVisible, 4, 4, 234, 24, IDC_STATUSFRAME},
    {WC_STATIC, "", kField | DT_WORDBREAK, 6, 6, 230, 18, IDC_STATUS, "8.Helv", CLR_NONE, kFieldColour},
    {WC_STATIC, "", SS_GROUPBOX | kVisible, 242, 4, 119, 24, 0},
    {WC_STATIC, "", kField, 244, 6, 115, 18, IDC_CURDIR, "8.Helv", CLR_NONE, kFieldColour},
    {WC_STATIC, "", SS_FGNDRECT | kVisible, 9, 135, 351, 3, IDC_SHADOWBOTTOM},
    {WC_STATIC, "", SS_FGNDRECT | kVisible, 357, 135, 3, 58, IDC_SHADOWRIGHT},
};

// Dialog 110, the profile directory dialog (our layout: the text above the field, the buttons
// below).
const DlgItem kIniPathItems[] = {
    {WC_STATIC, "", SS_TEXT | DT_LEFT | DT_TOP | DT_WORDBREAK | kVisible, 8, 48, 224, 24, 0},
    {WC_ENTRYFIELD, "", ES_LEFT | ES_AUTOSCROLL | ES_MARGIN | WS_TABSTOP | kVisible, 10, 30, 220,
     10, IDC_INIPATH},
    {WC_BUTTON, "~OK", BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_GROUP | kVisible, 8, 6, 50, 14,
     DID_OK},
    {WC_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP | kVisible, 64, 6, 50, 14, DID_CANCEL},
    {WC_BUTTON, "~Help", BS_PUSHBUTTON | BS_HELP | WS_DISABLED | kVisible, 120, 6, 50, 14,
     IDC_INIHELP},
};

// Returns a pointer to a static copy of the table, because the dialog template keeps pointing at
// the items after this call. The copy is needed since the constant table leaves the question's
// text empty.
std::vector<DlgItem>* iniPathItems()
{
    // The question is a text of the string table; the template takes it when registered.
    static std::vector<DlgItem> items(std::begin(kIniPathItems), std::end(kIniPathItems));
    // Item 0 must remain the static text above the field: a control inserted before it in
    // kIniPathItems would receive the question instead.
    items[0].text = shellString(IDS_INIPATHTEXT);
    return &items;
}

// The main window can grow (the list and the status fields take the room); at its default size it
// is the dialog of the template.
constexpr ULONG kMainFrame =
    FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON | FCF_MAXBUTTON | FCF_SIZEBORDER | FCF_DLGBORDER;

// ---- menus ----------------------------------------------------------------------------------------

constexpr MenuItem kSeparator{0, nullptr, MIS_SEPARATOR};

const MenuItem kFileItems[] = {
    {IDM_SEARCH, "~Search      \tCtrl+S"},
    kSeparator,
    {IDM_DRIVES, "D~rives...   \tCtrl+R"},
    {IDM_DIRECTORY, "~Directory...\tCtrl+D"},
    kSeparator,
    {IDM_EXIT, "E~xit\tF3"},
};
const MenuItem kSelectItems[] = {
    {IDM_SELECTALL, "~Select all"},
    {IDM_DESELECTALL, "~Deselect all"},
};
const MenuItem kSaveItems[] = {
    {IDM_SAVESELECTED, "~Selected\tF2"},
    {IDM_SAVEALL, "~All\tF4"},
};
const MenuItem kListItems[] = {
    {IDM_VIEW, "~View...\tCtrl+V"},
    {IDM_EDIT, "~Edit...\tCtrl+E"},
    {IDM_EXECUTE, "E~xecute...\tCtrl+X"},
    {IDM_SEARCHSELECTED, "Search f~rom selected"},
    kSeparator,
    {MENU_SELECT, "S~elect", MIS_SUBMENU, 0, kSelectItems, std::size(kSelectItems)},
    {IDM_COPY, "~Copy selected\tCtrl+Ins"},
    {MENU_SAVETOFILE, "Save to ~file", MIS_SUBMENU, 0, kSaveItems, std::size(kSaveItems)},
    kSeparator,
    {IDM_INDEXTREE, "Index this ~tree"},
    {IDM_INFO, "~Info\tF10"},
};
// The three items that open settings appear in the pop-up as well, under the same ids, so enabling
// or disabling them has to reach both menus.
const MenuItem kSettingsItems[] = {
    {IDM_SEARCHOPTIONS, "~Search Options..."},
    {IDM_LISTOPTIONS, "~List Options..."},
    {IDM_USERSETTINGS, "~User Settings..."},
    kSeparator,
    {IDM_SAVESETTINGS, "S~ave Settings"},
    {IDM_DEFAULTSETTINGS, "~Default Settings"},
};
// The help entries start disabled; only the product information can be chosen from the start.
const MenuItem kHelpItems[] = {
    {IDM_HELPINDEX, "Help ~index", MIS_TEXT, MIA_DISABLED},
    {IDM_GENERALHELP, "~General help", MIS_TEXT, MIA_DISABLED},
    {IDM_USINGHELP, "~Using help", MIS_TEXT, MIA_DISABLED},
    {IDM_KEYSHELP, "~Keys help", MIS_TEXT, MIA_DISABLED},
    kSeparator,
    {IDM_PRODUCTINFO, "~Product information..."},
};
// The ids of these submenus are also how code finds them: updateMenuStates is given MENU_LIST (2)
// for the list commands in the bar.
const MenuItem kBarItems[] = {
    {MENU_FILE, "~File", MIS_SUBMENU, 0, kFileItems, std::size(kFileItems)},
    {MENU_LIST, "~List", MIS_SUBMENU, 0, kListItems, std::size(kListItems)},
    {MENU_SETTINGS, "Se~ttings", MIS_SUBMENU, 0, kSettingsItems, std::size(kSettingsItems)},
    {MENU_HELP, "~Help", MIS_SUBMENU, 0, kHelpItems, std::size(kHelpItems)},
};
const MenuItem kPopupSaveItems[] = {
    {IDM_SAVESELECTED, "~Selected"},
    {IDM_SAVEALL, "~All"},
};
// Combines the list commands with the items that open the settings, because it is called up over
// the list. Ids are the same as in the bar, so a command needs no second handler, but its state
// has to be set in each menu separately.
const MenuItem kPopupItems[] = {
    {IDM_VIEW, "~View..."},
    {IDM_EDIT, "~Edit..."},
    {IDM_EXECUTE, "E~xecute..."},
    {IDM_SEARCHSELECTED, "Search f~rom selected"},
    kSeparator,
    {IDM_SEARCHOPTIONS, "~Search Options..."},
    {IDM_LISTOPTIONS, "~List Options..."},
    {IDM_USERSETTINGS, "~User Settings..."},
    kSeparator,
    {MENU_SELECT, "S~elect", MIS_SUBMENU, 0, kSelectItems, std::size(kSelectItems)},
    {IDM_COPY, "~Copy selected"},
    {MENU_SAVETOFILE, "Save to ~file", MIS_SUBMENU, 0, kPopupSaveItems, std::size(kPopupSaveItems)},
};
// The templates hold pointers to the item tables, not copies, so those tables must be static like
// these.
const MenuTemplate kMenus[] = {
    {MENU_BAR, kBarItems, std::size(kBarItems)},
    {MENU_POPUP, kPopupItems, std::size(kPopupItems)},
};

// ---- accelerator table 1 --------------------------------------------------------------------------

const AccelEntry kKeys[] = {
    {AF_VIRTUALKEY, VK_F2, IDM_SAVESELECTED},
    {AF_VIRTUALKEY, VK_F3, IDM_EXIT},
    {AF_VIRTUALKEY, VK_F4, IDM_SAVEALL},
    {AF_VIRTUALKEY, VK_F10, IDM_INFO},
    {AF_VIRTUALKEY | AF_CONTROL, VK_INSERT, IDM_COPY},
    {AF_CHAR | AF_CONTROL, 'd', IDM_DIRECTORY},
    {AF_CHAR | AF_CONTROL, 'e', IDM_EDIT},
    {AF_CHAR | AF_CONTROL, 'r', IDM_DRIVES},
    {AF_CHAR | AF_CONTROL, 's', IDM_SEARCH},
    {AF_CHAR | AF_CONTROL, 'v', IDM_VIEW},
    {AF_CHAR | AF_CONTROL, 'x', IDM_EXECUTE},
    // As in every list of the desktop; in the text fields these keys stay the fields' own.
    {AF_CHAR | AF_CONTROL, 'c', IDM_COPY},
    {AF_CHAR | AF_CONTROL, 'a', IDM_SELECTALL},
    // The desktop's keys for the pop-up menu, and a key that goes to the Text field.
    {AF_VIRTUALKEY, VK_MENU, IDM_POPUPMENU},
    {AF_VIRTUALKEY | AF_SHIFT, VK_F10, IDM_POPUPMENU},
    {AF_CHAR | AF_CONTROL, 'l', IDM_GOTOTEXT},
};
// Several keys may lead to one command: Ctrl+Ins and Ctrl+C both give IDM_COPY.
const AccelTemplate kAccels[] = {{ACCEL_MAIN, kKeys, std::size(kKeys)}};

}  // namespace

// Hands every resource table to the window layer, and must run before the first window is created,
// since the dialogs refer to icons and texts by number or pointer. It may be called more than
// once.
void registerResources()
{
    registerShellTexts();
    registerIcons();
    static std::vector<DlgTemplate> dialogs;
    // Built once: a second call would otherwise append both dialogs again and could move the
    // vector's storage, which was already given to the window layer.
    if (dialogs.empty()) {
        const std::vector<DlgItem>* ini = iniPathItems();
        // The size of 366 by 209 units has to enclose every item: the frame around the current
        // directory, for instance, ends at 242 + 119 = 361, and the upper group box at 148 + 50 =
        // 198.
        dialogs.push_back({DLG_MAIN, shellString(IDS_MAINTITLE), kMainFrame, 0, 10, 10, 366, 209,
                           nullptr, kMainItems, std::size(kMainItems)});
        // This dialog has no sizing border, so its items keep their places. The position 0, 0 does
        // not matter, because WM_INITDLG centres the window. The question reaches up to 48 + 24 =
        // 72 of the 80 units, so a longer text needs a taller item and a taller dialog.
        dialogs.push_back({DLG_INIPATH, shellString(IDS_MAINTITLE),
                           FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER, 0, 0, 0, 240, 80, nullptr,
                           ini->data(), ini->size()});
    }
    WinRegisterDialogs(dialogs.data(), dialogs.size());
    WinRegisterMenus(kMenus, std::size(kMenus));
    WinRegisterAccelTables(kAccels, std::size(kAccels));
}
