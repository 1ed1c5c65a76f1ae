// Resource ids of the browser: its menu and keys, the find dialog, and its texts.
#pragma once

constexpr unsigned int ID_BROWSER = 108;        // frame id, menu 108 and accelerator table 108
constexpr unsigned int DLG_FINDOTHER = 113;     // "Find other text in this file"

// Commands of the browser's frame.
constexpr unsigned short IDB_TITLE = 123;       // set the title (mp2 low 16 bits: not found)
constexpr unsigned short IDB_LOAD = 124;        // create the editor and load CurrentRecord's file
constexpr unsigned short IDB_CLOSE = 203;
constexpr unsigned short IDB_PREVIOUS = 291;
constexpr unsigned short IDB_NEXT = 292;
constexpr unsigned short IDB_PREVFILE = 293;
constexpr unsigned short IDB_NEXTFILE = 294;
constexpr unsigned short IDB_FINDOTHER = 296;
constexpr unsigned short IDB_FINDNEXT = 297;
constexpr unsigned short MENU_FINDOTHER = 6;

// Controls of dialog 113.
constexpr unsigned short IDF_TEXT = 231;
constexpr unsigned short IDF_OK = 1;
constexpr unsigned short IDF_CANCEL = 2;
constexpr unsigned short IDF_HELP = 303;
constexpr unsigned short IDF_REGEX = 247;        // "Regular expression" (ours)
constexpr unsigned short IDF_WHOLEWORDS = 248;   // "Whole words" (ours)

// Message table.
constexpr unsigned int MSG_LOADMEMORY = 717;    // "Cannot open file, memory error."
constexpr unsigned int MSG_LOADFAILED = 718;    // "Cannot open file."

// Texts with no number in the old tables; ours, 930 and up.
constexpr unsigned int IDS_LOADING = 930;         // "Loading file..."
constexpr unsigned int IDS_TITLEMATCH = 931;      // "%s: string %d / %d, "
constexpr unsigned int IDS_TITLEOFFSET = 932;     // "Offset: %llu"
constexpr unsigned int IDS_TITLELINE = 933;       // "Line: %llu"
constexpr unsigned int IDS_TITLENOTFOUND = 934;   // "%s: search item not found!"
constexpr unsigned int IDS_BROWSERPROGRAM = 935;  // "Vandrel for OS/2 (beta <version>)"
constexpr unsigned int IDS_FRAMEFAILED = 936;     // frame creation failed, rc
constexpr unsigned int IDS_SUBCLASSFAILED = 937;  // subclassing failed, rc
constexpr unsigned int IDS_MLEFAILED = 938;       // editor creation failed, rc
constexpr unsigned int IDS_TITLEPARTLINES = 939;  // " (part shown: lines %llu-%llu)"
constexpr unsigned int IDS_TITLEPARTBYTES = 940;  // " (part shown: bytes %llu-%llu)"
constexpr unsigned int IDS_WRAPAROUND = 941;     // Find other at the file's end: from its start?
constexpr unsigned int IDS_SEEKING = 942;        // the title while Find other searches on
constexpr unsigned int IDS_ESCCLOSE = 943;       // the menu bar's item 203
constexpr unsigned int IDS_ESCSTOP = 944;        // the same while Find other searches on

// Registers menu 108, accelerator table 108, dialog 113 and the texts above. Idempotent; the
// browser's entry points call it.
void registerBrowserResources();
// The text of one of the ids above (string or message table); "" when unknown.
const char* browserText(unsigned int id);
