// Resource numbers and fixed texts of vdlw: dialog templates, controls, menu, strings, icon.
#pragma once

#include "vandrelversion.h"

namespace vdlw {

// Dialog templates of the standard series; the library series adds kLibraryDialogBase.
constexpr int kLibraryDialogBase = 1000;
constexpr int DLG_ABOUT = 101;
constexpr int DLG_CONFIG = 102;
constexpr int DLG_MAIN = 103;
constexpr int DLG_LISTOPTS = 104;
constexpr int DLG_DIRS = 106;
constexpr int DLG_DRIVES = 107;

constexpr int MENU_MAIN = 100;
constexpr int ICON_MAIN = 1001;

// Commands and controls of the main window.
constexpr int IDC_CLOSE = 2;
constexpr int IDC_DIRECTORY = 201;
constexpr int IDC_DRIVES = 202;
constexpr int IDC_CONFIGURE = 203;
constexpr int IDC_LISTOPTS = 204;
constexpr int IDC_COPY = 205;
constexpr int IDC_SHOWTEXT = 206;
constexpr int IDC_ABOUT = 207;
constexpr int IDC_TEXT = 211;
constexpr int IDC_FILES = 212;
constexpr int IDC_FIND = 213;
constexpr int IDC_LIST = 214;
constexpr int IDC_ENTIREDRIVE = 215;
constexpr int IDC_SUBDIRS = 216;
constexpr int IDC_IGNORECASE = 217;
constexpr int IDC_FIRSTONLY = 218;
constexpr int IDC_STATUS = 219;
constexpr int IDC_CURRENTDIR = 221;

// Controls of the secondary dialogs.
constexpr int IDC_PATH = 212;
constexpr int IDC_DRIVELIST = 251;
constexpr int IDC_DIRLIST = 252;
constexpr int IDC_READONLY = 231;
constexpr int IDC_ARCHIVED = 232;
constexpr int IDC_HIDDEN = 233;
constexpr int IDC_SYSTEM = 234;
constexpr int IDC_BROWSER = 235;
constexpr int IDC_OPT_SIZE = 242;
constexpr int IDC_OPT_DATE = 243;
constexpr int IDC_OPT_ATTRIBUTES = 244;
constexpr int IDC_OPT_FOUNDTEXT = 245;

// String table.
constexpr int IDS_NODIALOG = 601;
constexpr int IDS_OUTOFSPACE = 602;
constexpr int IDS_OUTOFMEMORY = 603;
constexpr int IDS_FILESFOUND = 604;
constexpr int IDS_FILESSEARCHED = 605;
constexpr int IDS_MATCHESFOUND = 606;
constexpr int IDS_NOMATCHES = 607;
constexpr int IDS_NOTREADY = 608;       // a selected drive that cannot be read, named in the status
constexpr int IDS_NODRIVE = 609;        // Find with no drive selected
constexpr int IDS_STARTFAILED = 610;    // the viewer cannot be started
constexpr int IDS_NODIRECTORY = 611;    // a typed directory (the directory dialog's, the filespec's) does not exist
constexpr int IDS_TEXTTOOLONG = 612;    // Find with a search text longer than kMaxSearchText
constexpr int IDS_SPECTOOLONG = 613;    // Find with a filespec longer than kMaxFilespec
// Why the viewer did not start, by the start's code; 614 for a code not named here.
constexpr int IDS_STARTFAILED_OTHER = 614;
constexpr int IDS_STARTFAILED_NOFILE = 615;
constexpr int IDS_STARTFAILED_NODIR = 616;
constexpr int IDS_STARTFAILED_DENIED = 617;
constexpr int IDS_STARTFAILED_NOTPROGRAM = 618;
constexpr int IDS_STARTFAILED_NOEDITOR = 619;
constexpr int IDS_STOPPED = 620;        // the status of a search ended by Stop, before its counts
constexpr int IDS_UNREADABLE1 = 621;    // after the counts: one entry could not be read
constexpr int IDS_UNREADABLEN = 622;    // after the counts: several entries could not be read
constexpr int IDS_NOTMAPPED = 623;      // a drive letter that the drive map does not name
constexpr int IDS_SETTINGSNOTUSED = 631; // at start: the settings file may not be used, and why
constexpr int IDS_SETTINGSNOTSTORED = 632; // at the end: the settings could not be written, and why
// Why a settings file could not be used, one text per dos::StoreFault after None, in its order.
constexpr int IDS_STOREFAULTFIRST = 633;
// What the program answers on the command line before it opens a window.
constexpr int IDS_HELP = 650;           // --help: the usage
constexpr int IDS_VERSION = 651;        // --version: "vdlw (Vandrel) <version>"
constexpr int IDS_NODISPLAY = 652;      // no desktop session to open a window in

// The longest search text, as the settings file keeps it.
constexpr int kMaxSearchText = 127;
// The longest filespec taken from the Files field and the settings file: a host path's limit
// with room for the drive.
constexpr int kMaxFilespec = 4096 + 3;

// Texts the program sets itself.
constexpr const char* kTitle = "Vandrel for Windows " VANDREL_VERSION_SHORT " beta";
constexpr const char* kTitleSearching = "Searching...";
constexpr const char* kFindText = "&Find";
constexpr const char* kStopText = "&Stop";
constexpr const char* kProgressPrefix = "Searching ";
constexpr const char* kSystemErrorTitle = "System Error";

// Settings file.
constexpr const char* kIniFile = "vdlw.ini";
constexpr const char* kIniSection = "Vandrel";
constexpr const char* kControlLibrary = "bwcc.dll";

}  // namespace vdlw
