// Where the private profile lies, asked once (dialog 110), and the centring of windows.
#pragma once

#include "pmdef.h"

// Called once by the start-up before the main window opens: ProfilePath from IniPath of the
// system profile, or, when there is none, from the profile directory dialog (which suggests the
// system directory, $XDG_CONFIG_HOME/vandrel, as a DOS path). When the system profile or the
// private profile may not be used (another user's, or writable by others), a box says why first.
// False when the user cancelled, or the session ended while that box was open.
bool locateProfile(HWND owner, const char* appName);

// The procedure of dialog 110; creation data: the application name.
MRESULT wpIniPathDlg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

