// What the notebook's frame and its pages share: the page table, the page records, the values
// the pages edit and the routines of the pages. Internal to the notebook.
#pragma once

#include "pmdef.h"

#include "textdecode.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Dialog ids of the pages, and their controls.
constexpr ULONG DLG_SEARCHOPTIONS = 321;
constexpr ULONG DLG_LISTOPTIONS = 322;
constexpr ULONG DLG_USERSETTINGS = 323;
constexpr ULONG NOTEBOOK_FRAME_ID = 1501;

constexpr USHORT IDP_UNDO = 302;
constexpr USHORT IDP_HELP = 303;
// Page 1.
constexpr USHORT IDP_READONLY = 251;
constexpr USHORT IDP_NORMAL = 252;
constexpr USHORT IDP_HIDDEN = 253;
constexpr USHORT IDP_SYSTEM = 254;
constexpr USHORT IDP_DIRECTORIES = 255;
constexpr USHORT IDP_AFTERDAY = 331;
constexpr USHORT IDP_AFTERMONTH = 332;
constexpr USHORT IDP_AFTERYEAR = 333;
constexpr USHORT IDP_BEFOREDAY = 334;
constexpr USHORT IDP_BEFOREMONTH = 335;
constexpr USHORT IDP_BEFOREYEAR = 336;
constexpr USHORT IDP_MINSIZE = 337;
constexpr USHORT IDP_MAXSIZE = 338;
constexpr USHORT IDP_DATEAFTER = 341;
constexpr USHORT IDP_DATEBEFORE = 342;
constexpr USHORT IDP_SIZEGREATER = 343;
constexpr USHORT IDP_SIZELESS = 344;
constexpr USHORT IDP_EXCLUDE = 345;    // the exclude list, patterns separated by ";" (ours)
constexpr USHORT IDP_ENCODING = 346;   // the encoding by its name (ours)
// Page 2.
constexpr USHORT IDP_SHOWSIZE = 272;
constexpr USHORT IDP_SHOWDATE = 273;
constexpr USHORT IDP_SHOWATTRIBUTES = 274;
constexpr USHORT IDP_SHOWTEXT = 275;
constexpr USHORT IDP_ONEPERLINE = 276;
constexpr USHORT IDP_UNSORTED = 351;   // 351 + SortOpts: 352 path ... 356 size
constexpr USHORT IDP_SORTSIZE = 356;
constexpr USHORT IDP_ASCENDING = 361;
constexpr USHORT IDP_DESCENDING = 362;
constexpr USHORT IDP_PATHFIRST = 363;
constexpr USHORT IDP_FILEFIRST = 364;
constexpr USHORT IDP_DOSPATHS = 365;     // paths shown as DOS or Linux paths (ours)
constexpr USHORT IDP_LINUXPATHS = 366;
// Page 3.
constexpr USHORT IDP_SOUND = 261;
constexpr USHORT IDP_SAVESETTINGS = 263;
constexpr USHORT IDP_USEINDEXES = 264;   // ours
constexpr USHORT IDP_EDITOR = 284;
constexpr USHORT IDP_LISTFONT = 285;      // the result list's font, in the desktop's font dialog
constexpr USHORT IDP_LISTCOLOURS = 286;   // its background and text colours

// Texts of the notebook, loaded by id.
enum NotebookText : int {
    TXT_TITLE,            // "Settings"
    TXT_NOFRAME,          // "Cannot create Notebook"
    TXT_NOCONTROL,        // "Cannot create Notebook page"
    TXT_TURNFAILED,       // "Error in Notebook TurnToPage"
    TXT_LISTFONT,         // "Font of the result list"
    TXT_LISTBACKGROUND,   // "Background colour of the result list"
    TXT_LISTTEXT,         // "Text colour of the result list"
};
const char* notebookText(NotebookText id);

// One page: its procedure, status text, tab text, number, dialog and first control.
struct PageInfoEntry {
    PFNWP procedure;
    const char* statusText;
    const char* tabText;
    ULONG number;
    ULONG dialog;
    ULONG firstControl;
};
extern const PageInfoEntry PageInfo[3];

// Made for each inserted page and attached to it as its data; a loaded page window keeps a
// pointer to it in its window word 0. Freed when the notebook is destroyed.
struct PageRecord {
    ULONG size;
    PFNWP procedure;
    ULONG dialog;
    ULONG number;
    ULONG firstControl;
};

// The size of a page template's outer window in dialog units; false for an unknown id.
bool pageTemplateSize(ULONG dialog, LONG* cx, LONG* cy);
// Registers the page templates once.
void registerPageTemplates();

// Days of months 1 to 12 (index 0 unused); February has 28, in leap years too.
extern const int DaysInMonth[13];

// The values the pages edit. Each page loads its own fields when its dialog is created and writes
// them back here when it applies; what reaches Settings and App is the fields of applied pages.
struct NotebookValues {
    std::int16_t IncFlags = 0;
    std::uint16_t CriteriaFlags = 0;
    std::uint16_t DateAfter = 0;
    std::uint16_t DateBefore = 0;
    std::uint32_t MinSize = 0;
    std::uint32_t MaxSize = 0;
    std::int16_t ListFlags = 0;
    std::int16_t SortOpts = 0;
    std::int16_t SortOrder = 0;
    std::int16_t FileFirst = 0;
    std::int32_t PathStyle = -1;
    std::int32_t OnePerLine = 0;
    std::int32_t Sound = 0;
    std::int32_t SaveSettings = 0;
    std::int32_t UseIndexes = 0;
    char Editor[80] = "";
    std::string Exclude;   // page 1: the exclude list as one text, and the encoding
    TextEncoding Encoding = TextEncoding::Auto;
};
// The working copy of the open notebook.
NotebookValues& editedValues();
// Copies the fields of page (1-3) from the records, or from values kept back from an earlier
// close that have not reached the records yet, into the working copy.
void loadPageValues(int page);
// The page applied its values: marks the page, and for page 2 whether its list options changed.
void pageApplied(int page, bool listOptionsChanged);

MRESULT wpSearchOptionsPage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT wpListOptionsPage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT wpUserSettingsPage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Routines of the three pages, given the page window and its dialog id.
void initPage(HWND hwnd, ULONG dialog);
void fillPage(HWND hwnd, ULONG dialog);
void applyPage(HWND hwnd, ULONG dialog);
void undoPage(HWND hwnd, ULONG dialog);
// Page 1's WM_CONTROL: a criterion's check box enables or disables its controls; a month spin
// button limits the day of its line.
void criteriaControl(HWND hwnd, USHORT id, USHORT code);

// A size field's number: the first 11 characters, blanks skipped, one sign, decimal digits up to
// the first other character (modulo 2^32); no digits give 0.
std::uint32_t readSizeNumber(const char* text);
