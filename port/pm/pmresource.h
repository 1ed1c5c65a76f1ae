// Stands in for PM's resources and the calls that load them; relies on registered constant tables.
//
// Every resource is registered under its id. Registration copies nothing: the tables must live
// as long as the program (constant tables do). Loading an id that is not registered fails.
#pragma once

#include "pmdef.h"

#include <cstddef>

// ---- string and message tables ------------------------------------------------------------------

struct StringResource {
    ULONG id;
    PCSZ text;
};
void WinRegisterStringTable(const StringResource* table, std::size_t count);
void WinRegisterMessageTable(const StringResource* table, std::size_t count);

// Copies the text of id, cut to size - 1 bytes, and a NUL. Returns its length, 0 when the id is
// unknown (the buffer then holds "").
LONG WinLoadString(HAB hab, HMODULE module, ULONG id, LONG size, PSZ buffer);
ULONG WinLoadMessage(HAB hab, HMODULE module, ULONG id, LONG size, PSZ buffer);

// ---- dialog templates -------------------------------------------------------------------------------

// No colour given in a template.
constexpr LONG CLR_NONE = 0x7FFFFFFF;

// One control of a dialog: its kind (WC_*), text ("~" marks the mnemonic; "#n" is icon n for
// BS_ICON buttons and SS_ICON statics), style (WS_* | the kind's styles), position and size in
// dialog units (origin at the bottom left of the dialog), id, and optional presentation
// parameters. The tab order is the order of the table.
struct DlgItem {
    PCSZ className;
    PCSZ text;
    ULONG style;
    SHORT x, y, cx, cy;
    USHORT id;
    PCSZ font = nullptr;           // such as "8.Helv"
    LONG foreground = CLR_NONE;    // RGB
    LONG background = CLR_NONE;
};

// A dialog: frame flags (FCF_*), style (WS_VISIBLE shows it when loaded), position and size in
// dialog units (the size is that of the area the controls are in), font of the dialog and its
// controls ("8.Helv" when null) and the controls.
struct DlgTemplate {
    ULONG id;
    PCSZ title;
    ULONG frameFlags;
    ULONG style;
    SHORT x, y, cx, cy;
    PCSZ font;
    const DlgItem* items;
    std::size_t count;
};
void WinRegisterDialogs(const DlgTemplate* templates, std::size_t count);

// ---- menus ----------------------------------------------------------------------------------------------

constexpr USHORT MIS_TEXT = 0x0001;
constexpr USHORT MIS_SUBMENU = 0x0010;
constexpr USHORT MIS_SEPARATOR = 0x0004;

// One item: id, text ("~" marks the mnemonic, "\t" is followed by the key shown at the right),
// style (MIS_*), attributes (MIA_DISABLED, MIA_CHECKED) and, for MIS_SUBMENU, its items.
struct MenuItem {
    USHORT id;
    PCSZ text;
    USHORT style = MIS_TEXT;
    USHORT attr = 0;
    const MenuItem* submenu = nullptr;
    std::size_t submenuCount = 0;
};
struct MenuTemplate {
    ULONG id;
    const MenuItem* items;
    std::size_t count;
};
void WinRegisterMenus(const MenuTemplate* menus, std::size_t count);

// Creates the menu id as a window with the parent as parent and owner and the id FID_MENU.
// A frame lays out the child with id FID_MENU as its menu bar when it gets WM_UPDATEFRAME;
// another menu (given another id with WinSetWindowUShort) is shown with WinPopupMenu. Choosing
// an item posts WM_COMMAND (the item's id, CMDSRC_MENU) to the owner; opening a menu or submenu
// sends the owner WM_INITMENU with the menu's id. Returns the menu, or 0.
HWND WinLoadMenu(HWND parent, HMODULE module, ULONG id);

// Shows a menu at x, y of parent (origin bottom left) until an item is chosen or it is
// dismissed. PU_POSITIONONITEM puts the item under the point; PU_HCONSTRAIN / PU_VCONSTRAIN keep
// it on the screen. Returns at once (TRUE); the choice arrives as WM_COMMAND.
BOOL WinPopupMenu(HWND parent, HWND owner, HWND menu, LONG x, LONG y, LONG item, ULONG flags);

// ---- accelerator tables -------------------------------------------------------------------------------

constexpr USHORT AF_CHAR = 0x0001;        // key is a character; letters count in both cases
constexpr USHORT AF_VIRTUALKEY = 0x0002;  // key is a VK_* code
constexpr USHORT AF_SHIFT = 0x0008;
constexpr USHORT AF_CONTROL = 0x0010;
constexpr USHORT AF_ALT = 0x0020;

struct AccelEntry {
    USHORT flags;
    USHORT key;
    USHORT cmd;
};
struct AccelTemplate {
    ULONG id;
    const AccelEntry* entries;
    std::size_t count;
};
void WinRegisterAccelTables(const AccelTemplate* tables, std::size_t count);

// A table loaded from the resources; 0 when id is unknown.
HACCEL WinLoadAccelTable(HAB hab, HMODULE module, ULONG id);
// Makes the table the frame's: its keys post WM_COMMAND (cmd, CMDSRC_ACCELERATOR) to the frame
// while the frame or one of its controls is active. 0 removes the frame's table.
BOOL WinSetAccelTable(HAB hab, HACCEL accel, HWND frame);
BOOL WinDestroyAccelTable(HACCEL accel);

// ---- icons and pointers ---------------------------------------------------------------------------

// An icon of the program's own artwork, as an XPM image.
struct IconResource {
    ULONG id;
    const char* const* xpm;
};
void WinRegisterIcons(const IconResource* icons, std::size_t count);

// The icon id; 0 when unknown. The caller destroys it with WinDestroyPointer.
HPOINTER WinLoadPointer(HWND desktop, HMODULE module, ULONG id);
BOOL WinDestroyPointer(HPOINTER pointer);
// A system pointer (SPTR_ARROW, SPTR_WAIT, SPTR_TEXT); never destroyed.
HPOINTER WinQuerySysPointer(HWND desktop, LONG id, BOOL copy);
// Shows the pointer over every window of the program: SPTR_WAIT until another pointer is set.
BOOL WinSetPointer(HWND desktop, HPOINTER pointer);
