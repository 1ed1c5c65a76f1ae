// The browser's resources as constant tables: menu 108, accelerator table 108, dialog 113 and
// its texts.
#include "browserids.h"

#include "pm.h"
#include "vandrelversion.h"

#include <iterator>
#include <mutex>

namespace {

// Keeps the browser's menu, keys, dialog and texts as constant tables that the window system looks
// up by id. The menu, key and dialog templates each pair an id with an array of rows and its
// std::size, so adding a row needs no count changed. registerBrowserResources hands the tables
// over, while browserText reads the two text tables itself and so works before any registration.
const MenuItem kFindItems[] = {
    {IDB_FINDOTHER, "Find other...\tF4"},
    {IDB_FINDNEXT, "Find next\tF3"},
};
// The key names here are only label text; the keys themselves work through kKeys. Moving a command
// to another key means changing both tables.
const MenuItem kBarItems[] = {
    {IDB_CLOSE, "ESC=Close"},   // as IDS_ESCCLOSE
    {IDB_PREVIOUS, "F5=Previous"},
    {IDB_NEXT, "F6=Next"},
    {IDB_PREVFILE, "F7=Prev File"},
    {IDB_NEXTFILE, "F8=Next File"},
    {MENU_FINDOTHER, "Find ~other...", MIS_SUBMENU, 0, kFindItems, std::size(kFindItems)},
};
const MenuTemplate kMenus[] = {{ID_BROWSER, kBarItems, std::size(kBarItems)}};

// Each key sends the same command id as a menu item, so the frame handles key and menu alike.
const AccelEntry kKeys[] = {
    {AF_VIRTUALKEY, VK_ESC, IDB_CLOSE},      {AF_VIRTUALKEY, VK_F3, IDB_FINDNEXT},
    {AF_VIRTUALKEY, VK_F4, IDB_FINDOTHER},   {AF_VIRTUALKEY, VK_F5, IDB_PREVIOUS},
    {AF_VIRTUALKEY, VK_F6, IDB_NEXT},        {AF_VIRTUALKEY, VK_F7, IDB_PREVFILE},
    {AF_VIRTUALKEY, VK_F8, IDB_NEXTFILE},
};
const AccelTemplate kAccels[] = {{ID_BROWSER, kKeys, std::size(kKeys)}};

// For OK and Cancel. Help spells out its own styles because it is disabled and has no tab stop.
constexpr ULONG kButton = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
// Ours: the two pattern boxes of the main window under the field, the dialog a row taller.
const DlgItem kFindItemsDlg[] = {
    {WC_STATIC, "Find other text in this file:", SS_TEXT | DT_LEFT | DT_VCENTER | WS_VISIBLE, 7, 53,
     213, 8, 0},
    {WC_ENTRYFIELD, "", ES_LEFT | ES_AUTOSCROLL | ES_MARGIN | WS_TABSTOP | WS_GROUP | WS_VISIBLE, 7,
     37, 213, 8, IDF_TEXT},
    {WC_BUTTON, "Re~gular expression", BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 6, 23, 90, 9, IDF_REGEX},
    {WC_BUTTON, "~Whole words", BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 110, 23, 66, 9, IDF_WHOLEWORDS},
    {WC_BUTTON, "~OK", kButton | BS_DEFAULT | WS_GROUP, 6, 4, 40, 14, IDF_OK},
    {WC_BUTTON, "Cancel", kButton, 49, 4, 40, 14, IDF_CANCEL},
    {WC_BUTTON, "~Help", BS_PUSHBUTTON | BS_HELP | WS_DISABLED | WS_VISIBLE, 92, 4, 40, 14, IDF_HELP},
};
// PM dialog units count from the bottom left: the label at y 53 is the top row, the buttons at y 4
// the lowest. A further row means raising those above it and the height of 68.
const DlgTemplate kDialogs[] = {
    {DLG_FINDOTHER, "Find other text in this file", FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER, 0,
     10, 10, 228, 68, nullptr, kFindItemsDlg, std::size(kFindItemsDlg)},
};

// Placeholders must agree in order and width with the arguments: %llu takes a 64-bit value. The
// title pieces carry their own separators, so joined they read "a.txt: string 2 / 5, Line: 17".
const StringResource kStrings[] = {
    {IDS_LOADING, "Loading file..."},
    {IDS_TITLEMATCH, "%s: string %d / %d, "},
    {IDS_TITLEOFFSET, "Offset: %llu"},
    {IDS_TITLELINE, "Line: %llu"},
    {IDS_TITLENOTFOUND, "%s: search item not found!"},
    {IDS_BROWSERPROGRAM, "Vandrel for OS/2 (beta " VANDREL_VERSION ")"},
    {IDS_FRAMEFAILED, "createBrowser: Browser window frame creation failed, rc = %08X"},
    {IDS_SUBCLASSFAILED, "createBrowser: Subclass of browser window failed, rc = %08X"},
    {IDS_MLEFAILED, "wpBrowserFrame: MLE window creation failed, rc = %08X"},
    {IDS_TITLEPARTLINES, " (part shown: lines %llu-%llu)"},
    {IDS_TITLEPARTBYTES, " (part shown: bytes %llu-%llu)"},
    {IDS_WRAPAROUND, "\"%s\" was not found up to the end of the file.\n\nSearch on from its start?"},
    {IDS_SEEKING, "%s: searching for \"%s\"... %u%%"},
    {IDS_ESCCLOSE, "ESC=Close"},
    {IDS_ESCSTOP, "ESC=Stop"},
};
const StringResource kMessages[] = {
    {MSG_LOADMEMORY, "Cannot open file, memory error."},
    {MSG_LOADFAILED, "Cannot open file."},
};

}  // namespace

void registerBrowserResources()
{
    // Threads that call at the same time wait here until the first has registered everything;
    // later calls do nothing.
    static std::once_flag once;
    std::call_once(once, [] {
        WinRegisterMenus(kMenus, std::size(kMenus));
        WinRegisterAccelTables(kAccels, std::size(kAccels));
        WinRegisterDialogs(kDialogs, std::size(kDialogs));
        WinRegisterStringTable(kStrings, std::size(kStrings));
        WinRegisterMessageTable(kMessages, std::size(kMessages));
    });
}

// The ids of the two tables do not overlap (930 to 944, and 717 and 718), so the order of the
// loops does not matter. The result is a constant text, never null, which the caller must not
// free.
const char* browserText(unsigned int id)
{
    for (const StringResource& s : kStrings)
        if (s.id == id)
            return s.text;
    for (const StringResource& s : kMessages)
        if (s.id == id)
            return s.text;
    return "";
}
