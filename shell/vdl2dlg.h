// Resource ids of vdl2: dialogs, controls, menus, commands, accelerator table, icons and texts.
#pragma once

// ---- dialogs ------------------------------------------------------------------------------------
constexpr unsigned int DLG_MAIN = 103;      // the main window
constexpr unsigned int DLG_INIPATH = 110;   // the profile directory dialog

// ---- controls of the main window (dialog 103) --------------------------------------------------
constexpr unsigned short IDC_TEXT = 231;           // search text combo box
constexpr unsigned short IDC_FILES = 232;          // filespec combo box
constexpr unsigned short IDC_SEARCH = 233;         // Search / Stop button
constexpr unsigned short IDC_LIST = 234;           // the result list
constexpr unsigned short IDC_ENTIREDRIVE = 235;
constexpr unsigned short IDC_SUBDIRS = 236;
constexpr unsigned short IDC_IGNORECASE = 237;
constexpr unsigned short IDC_FIRSTONLY = 238;
constexpr unsigned short IDC_STATUS = 239;         // status and progress field
constexpr unsigned short IDC_STATUSFRAME = 240;
constexpr unsigned short IDC_CURDIR = 241;         // current directory field (StartDir)
constexpr unsigned short IDC_SEARCHCAPTION = 246;  // "Search" / "Stop" under the button
constexpr unsigned short IDC_REGEX = 247;          // "Regular expression" (ours)
constexpr unsigned short IDC_WHOLEWORDS = 248;     // "Whole words" (ours)
constexpr unsigned short IDC_SHADOWBOTTOM = 112;
constexpr unsigned short IDC_SHADOWRIGHT = 113;

// ---- controls of the profile directory dialog (dialog 110) ------------------------------------
constexpr unsigned short IDC_INIHELP = 303;
constexpr unsigned short IDC_INIPATH = 304;

// ---- menus ----------------------------------------------------------------------------------------
constexpr unsigned int MENU_BAR = 1021;
constexpr unsigned int MENU_POPUP = 1022;
constexpr unsigned short MENU_FILE = 1;
constexpr unsigned short MENU_LIST = 2;
constexpr unsigned short MENU_SETTINGS = 3;
constexpr unsigned short MENU_HELP = 4;
constexpr unsigned short MENU_SAVETOFILE = 5;
constexpr unsigned short MENU_SELECT = 6;

// ---- commands (menu items, keys and buttons) ---------------------------------------------------
constexpr unsigned short IDM_RESORT = 123;   // sent by the worker and the settings notebook
constexpr unsigned short IDM_DRIVES = 201;
constexpr unsigned short IDM_DIRECTORY = 202;
constexpr unsigned short IDM_EXIT = 203;
constexpr unsigned short IDM_VIEW = 211;
constexpr unsigned short IDM_EDIT = 212;
constexpr unsigned short IDM_EXECUTE = 213;
constexpr unsigned short IDM_SELECTALL = 214;
constexpr unsigned short IDM_DESELECTALL = 215;
constexpr unsigned short IDM_COPY = 216;
constexpr unsigned short IDM_SAVESELECTED = 217;
constexpr unsigned short IDM_SAVEALL = 218;
constexpr unsigned short IDM_INFO = 219;
constexpr unsigned short IDM_INDEXTREE = 221;   // ours: List > Index this tree
constexpr unsigned short IDM_SEARCHSELECTED = 220;
constexpr unsigned short IDM_SEARCH = 233;
constexpr unsigned short IDM_SAVESETTINGS = 263;
constexpr unsigned short IDM_DEFAULTSETTINGS = 264;
constexpr unsigned short IDM_SEARCHOPTIONS = 321;
constexpr unsigned short IDM_LISTOPTIONS = 322;
constexpr unsigned short IDM_USERSETTINGS = 323;
constexpr unsigned short IDM_HELPINDEX = 371;
constexpr unsigned short IDM_GENERALHELP = 372;
constexpr unsigned short IDM_USINGHELP = 373;
constexpr unsigned short IDM_KEYSHELP = 374;
constexpr unsigned short IDM_PRODUCTINFO = 375;
// Ours, keys without a menu item: the pop-up menu from the keyboard, and the Text field.
constexpr unsigned short IDM_POPUPMENU = 380;
constexpr unsigned short IDM_GOTOTEXT = 381;

// ---- accelerator table and icons ---------------------------------------------------------------
constexpr unsigned int ACCEL_MAIN = 1;
constexpr unsigned int ICON_PROGRAM = 1;
constexpr unsigned int ICON_SEARCH = 1002;
constexpr unsigned int ICON_DRIVES = 1003;
constexpr unsigned int ICON_DIRECTORY = 1004;
constexpr unsigned int ICON_CLOSE = 1005;
constexpr unsigned int ICON_STOP = 1006;

// ---- string table (the engine's 604-607 and the list's 610-611 are registered with them) --------
constexpr unsigned int IDS_WARNING = 614;   // "Warning"

// ---- message table (the engine's 704-705 are registered with them) -----------------------------
constexpr unsigned int MSG_CLIPFAILED = 708;   // "Copying data to clipboard failed."
constexpr unsigned int MSG_CANNOTOPEN = 709;   // "Cannot open output file."
constexpr unsigned int MSG_OVERWRITE = 710;    // "The file exists. Do you want to overwrite it?"
constexpr unsigned int MSG_WRITEERROR = 711;   // "Error writing file."
constexpr unsigned int MSG_COPYING = 712;      // "Copying data to clipboard..."
constexpr unsigned int MSG_COPIED = 713;       // "Copying data to clipboard OK."
constexpr unsigned int MSG_WRITING = 714;      // "Writing to file..."
constexpr unsigned int MSG_WRITTEN = 715;      // "Writing to file OK."
