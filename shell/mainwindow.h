// The main window of vdl2 (dialog 103): its procedure and the pieces the commands use.
#pragma once

#include "pmdef.h"

// Creation data of the main window: the process's arguments as it received them.
struct MainCreateData {
    int argc = 0;
    char** argv = nullptr;
};

// The procedure of dialog 103, run by the start-up with a MainCreateData as creation data.
MRESULT wpMainDlg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Re-creates the Search button with the icon (Search or Stop), same place and size.
void setSearchButton(HWND hwnd, HPOINTER icon);

// Disables or enables the items of the menus that open the settings (UM_DISABLEMENUS and
// UM_ENABLEMENUS).
void setSettingsMenus(bool enabled);

// Drives, Directory and Info are refused while a request runs or winds down: their buttons and
// menu items are shown disabled for that time (refused = true) and enabled again after its reply.
void setRefusedCommands(HWND hwnd, bool refused);

// WM_INITMENU: the states of the list commands in the "~List" menu (2) or the pop-up (1022).
void updateMenuStates(ULONG menuId);

// The first selected line of the result list, or LIT_NONE (-1).
int firstSelectedLine();

// Stores the settings (storeSettings, `all` as there) and, when the profile could not be written,
// says so in one message box owned by hwnd.
void storeSettingsOrSay(HWND hwnd, bool all);
