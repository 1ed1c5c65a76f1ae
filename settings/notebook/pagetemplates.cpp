// The notebook's resources as constant tables: the three page templates (positions and sizes in
// dialog units, origin at the bottom left, tab order the order of the table), the page table and
// the texts.
#include "notebookpages.h"

#include "pm.h"

#include <iterator>
#include <mutex>

namespace {

// Holds the notebook's fixed data and the few lookups over it. The style words built first are
// combined into the rows of the item tables, and the page list ties each item table to a dialog id
// and an outer size. Registration and the size query both read that one list, so a page's
// registered template and its reported size cannot disagree. The page table refers to the same
// dialog ids and adds the window procedure and tab for each. The size query and the texts need no
// earlier registration.
constexpr ULONG kVisible = WS_VISIBLE;
// WS_GROUP on the box itself ends the group of the controls before it, so the box titled "
// Filesonly mode shows: " closes the run of sort buttons 351 to 356.
constexpr ULONG kGroupBox = SS_GROUPBOX | WS_GROUP | kVisible;
// Carries no WS_GROUP: the row that starts a run of check boxes adds it, as "~Read-only files"
// does.
constexpr ULONG kCheck = BS_AUTOCHECKBOX | WS_TABSTOP | kVisible;
// Has neither WS_TABSTOP nor WS_GROUP, so a row with this style joins the group opened above it.
// Choosing one button clears the others of that group, which is why it must follow a kFirstRadio
// row without another WS_GROUP row between them.
constexpr ULONG kRadio = BS_AUTORADIOBUTTON | kVisible;
// Opens a radio group and gives it its tab stop. Without WS_GROUP here, two neighbouring sets of
// choices could act as one.
constexpr ULONG kFirstRadio = kRadio | WS_TABSTOP | WS_GROUP;
// SPBS_MASTER gives each spin button its own arrows, so day, month and year are turned separately.
constexpr ULONG kSpin = SPBS_NUMERICONLY | SPBS_MASTER | SPBS_JUSTRIGHT | WS_TABSTOP | kVisible;
// ES_AUTOSCROLL lets a text be longer than the visible field, which the exclude list and the
// editor's name may need.
constexpr ULONG kField = ES_LEFT | ES_AUTOSCROLL | ES_MARGIN | WS_TABSTOP | kVisible;
constexpr ULONG kLabel = SS_TEXT | DT_LEFT | DT_VCENTER | kVisible;
// WS_GROUP is already included, so rows that add it again get the same value.
constexpr ULONG kButton = BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP | kVisible;
// Starts disabled and without a tab stop. BS_HELP makes the button send WM_HELP instead of
// WM_COMMAND.
constexpr ULONG kHelpButton = BS_PUSHBUTTON | BS_HELP | WS_DISABLED | kVisible;

// Page 1, "~Search Options" (dialog 321).
const DlgItem kSearchOptionsItems[] = {
    {WC_STATIC, "Lea~ve out:", kLabel, 6, 157, 44, 10, 0},
    {WC_ENTRYFIELD, "", kField, 52, 157, 132, 10, IDP_EXCLUDE},
    {WC_STATIC, "~Encoding:", kLabel, 6, 144, 44, 10, 0},
    {WC_ENTRYFIELD, "", kField, 52, 144, 44, 10, IDP_ENCODING},
    {WC_STATIC, "auto, none, cp850...", kLabel, 100, 144, 86, 10, 0},
    {WC_STATIC, " Include ", kGroupBox, 4, 96, 183, 45, 0},
    {WC_BUTTON, "~Read-only files", kCheck | WS_GROUP, 10, 120, 84, 10, IDP_READONLY},
    {WC_BUTTON, "~Normal files", kCheck, 98, 120, 84, 10, IDP_NORMAL},
    {WC_BUTTON, "~Directories", kCheck, 10, 110, 84, 10, IDP_DIRECTORIES},
    {WC_BUTTON, "H~idden files", kCheck, 98, 110, 84, 10, IDP_HIDDEN},
    {WC_BUTTON, "~System files", kCheck, 10, 100, 84, 10, IDP_SYSTEM},
    {WC_STATIC, " Search criteria", kGroupBox, 4, 20, 183, 74, 0},
    {WC_STATIC, "Day", kLabel, 82, 80, 28, 8, 0},
    {WC_STATIC, "Month", kLabel, 112, 80, 28, 8, 0},
    {WC_STATIC, "Year", kLabel, 142, 80, 40, 8, 0},
    {WC_BUTTON, "Date is ~before:", kCheck | WS_GROUP, 8, 67, 72, 10, IDP_DATEBEFORE},
    {WC_SPINBUTTON, "", kSpin, 82, 66, 28, 12, IDP_BEFOREDAY},
    {WC_SPINBUTTON, "", kSpin, 112, 66, 28, 12, IDP_BEFOREMONTH},
    {WC_SPINBUTTON, "", kSpin, 142, 66, 40, 12, IDP_BEFOREYEAR},
    {WC_BUTTON, "Date is ~after:", kCheck, 8, 53, 72, 10, IDP_DATEAFTER},
    {WC_SPINBUTTON, "", kSpin, 82, 52, 28, 12, IDP_AFTERDAY},
    {WC_SPINBUTTON, "", kSpin, 112, 52, 28, 12, IDP_AFTERMONTH},
    {WC_SPINBUTTON, "", kSpin, 142, 52, 40, 12, IDP_AFTERYEAR},
    {WC_BUTTON, "Size is ~less than:", kCheck, 8, 38, 100, 10, IDP_SIZELESS},
    {WC_ENTRYFIELD, "", kField, 110, 38, 44, 10, IDP_MAXSIZE},
    {WC_STATIC, "bytes", kLabel, 158, 38, 26, 10, 0},
    {WC_BUTTON, "Size is ~greater than:", kCheck, 8, 25, 100, 10, IDP_SIZEGREATER},
    {WC_ENTRYFIELD, "", kField, 110, 25, 44, 10, IDP_MINSIZE},
    {WC_STATIC, "bytes", kLabel, 158, 25, 26, 10, 0},
    {WC_BUTTON, "~Undo", kButton, 4, 3, 44, 14, IDP_UNDO},
    {WC_BUTTON, "~Help", kHelpButton, 52, 3, 44, 14, IDP_HELP},
};

// Page 2, "~List Options" (dialog 322). Ours: the columns are wider than the old page's, so that
// "Filesonly mode shows:" fits its box and "Date & Time" clears its border at 72 to 144 dpi; the
// page is no wider than page 1.
const DlgItem kListOptionsItems[] = {
    {WC_STATIC, " Show filename +", kGroupBox, 4, 114, 104, 56, 0},
    {WC_BUTTON, "~Size", kCheck | WS_GROUP, 10, 150, 94, 10, IDP_SHOWSIZE},
    {WC_BUTTON, "~Date", kCheck, 10, 140, 94, 10, IDP_SHOWDATE},
    {WC_BUTTON, "Attri~butes", kCheck, 10, 130, 94, 10, IDP_SHOWATTRIBUTES},
    {WC_BUTTON, "Found ~text", kCheck, 10, 120, 94, 10, IDP_SHOWTEXT},
    {WC_BUTTON, "~One match per line", kCheck | WS_GROUP, 6, 101, 102, 10, IDP_ONEPERLINE},
    {WC_STATIC, " Sort options: ", kGroupBox, 112, 100, 78, 70, 0},
    {WC_BUTTON, "U~nsorted", kFirstRadio, 116, 152, 72, 10, IDP_UNSORTED},
    {WC_BUTTON, "~Path", kRadio, 116, 142, 72, 10, IDP_UNSORTED + 1},
    {WC_BUTTON, "Filena~me", kRadio, 116, 132, 72, 10, IDP_UNSORTED + 2},
    {WC_BUTTON, "E~xtension", kRadio, 116, 122, 72, 10, IDP_UNSORTED + 3},
    {WC_BUTTON, "D~ate & Time", kRadio, 116, 112, 72, 10, IDP_UNSORTED + 4},
    {WC_BUTTON, "Si~ze", kRadio, 116, 102, 72, 10, IDP_SORTSIZE},
    {WC_STATIC, " Filesonly mode shows: ", kGroupBox, 4, 60, 104, 36, 0},
    {WC_BUTTON, "D:\\PATH\\F~ILE.EXT", kFirstRadio, 8, 76, 98, 10, IDP_PATHFIRST},
    {WC_BUTTON, "~FILE.EXT  D:\\PATH", kRadio, 8, 65, 98, 10, IDP_FILEFIRST},
    {WC_STATIC, " Sort order: ", kGroupBox, 112, 60, 78, 36, 0},
    {WC_BUTTON, "As~cending", kFirstRadio, 116, 76, 72, 10, IDP_ASCENDING},
    {WC_BUTTON, "D~escending", kRadio, 116, 65, 72, 10, IDP_DESCENDING},
    {WC_STATIC, " Paths: ", kGroupBox, 4, 22, 186, 34, 0},
    {WC_BUTTON, "DOS (C:\\us~r\\include)", kFirstRadio, 8, 38, 176, 10, IDP_DOSPATHS},
    {WC_BUTTON, "~Linux (/usr/include)", kRadio, 8, 27, 176, 10, IDP_LINUXPATHS},
    {WC_BUTTON, "~Undo", kButton, 4, 3, 44, 14, IDP_UNDO},
    {WC_BUTTON, "~Help", kHelpButton, 52, 3, 44, 14, IDP_HELP},
};

// Page 3, "~User Settings" (dialog 323).
// The list's font and colours: the platform left them to the desktop's palette programs, which
// this desktop does not have.
const DlgItem kUserSettingsItems[] = {
    {WC_STATIC, "Editor:", kLabel, 6, 94, 86, 8, 0},
    {WC_ENTRYFIELD, "", kField | WS_GROUP, 8, 82, 84, 10, IDP_EDITOR},
    {WC_BUTTON, "~Save settings", kCheck | WS_GROUP, 6, 66, 88, 10, IDP_SAVESETTINGS},
    {WC_BUTTON, "S~ound", kCheck, 6, 55, 88, 10, IDP_SOUND},
    {WC_BUTTON, "Use ~indexes of the trees searched", kCheck, 6, 44, 166, 10, IDP_USEINDEXES},
    {WC_BUTTON, "~Font\xe2\x80\xa6", kButton | WS_GROUP, 4, 22, 44, 14, IDP_LISTFONT},
    {WC_BUTTON, "Co~lours\xe2\x80\xa6", kButton, 51, 22, 44, 14, IDP_LISTCOLOURS},
    {WC_BUTTON, "~Undo", kButton | WS_GROUP, 4, 4, 44, 14, IDP_UNDO},
    {WC_BUTTON, "~Help", kHelpButton, 51, 4, 44, 14, IDP_HELP},
};

// The two numbers before the font are width and height, and must enclose the items: on page 1 the
// highest row ends at 157 + 10 = 167, below 170, and the group boxes end at 4 + 183 = 187, inside
// 191. Item counts come from std::size, so a new row needs no count changed.
const DlgTemplate kPages[] = {
    {DLG_SEARCHOPTIONS, "", 0, 0, 0, 0, 191, 170, "8.Helv", kSearchOptionsItems,
     std::size(kSearchOptionsItems)},
    {DLG_LISTOPTIONS, "", 0, 0, 0, 0, 191, 174, "8.Helv", kListOptionsItems,
     std::size(kListOptionsItems)},
    {DLG_USERSETTINGS, "", 0, 0, 0, 0, 176, 109, "8.Helv", kUserSettingsItems,
     std::size(kUserSettingsItems)},
};

// Indexed by NotebookText, so the order must follow that enum: TXT_TURNFAILED is 3 and picks the
// fourth text. A text inserted in only one of the two places shifts all later ones without a
// compile error.
const char* const kTexts[] = {
    "Settings",
    "Cannot create Notebook",
    "Cannot create Notebook page",
    "Error in Notebook TurnToPage",
    "Font of the result list",
    "Background colour of the result list",
    "Text colour of the result list",
};

}  // namespace

// The page number counts from 1 but the index from 0, so page 2 is PageInfo[1]. The first control
// need not be the first row of the template: page 1 names the read-only check box, although the
// exclude field comes earlier in tab order.
const PageInfoEntry PageInfo[3] = {
    {wpSearchOptionsPage, "Page 1 of 3", "~Search Options", 1, DLG_SEARCHOPTIONS, IDP_READONLY},
    {wpListOptionsPage, "Page 2 of 3", "~List Options", 2, DLG_LISTOPTIONS, IDP_SHOWSIZE},
    {wpUserSettingsPage, "Page 3 of 3", "~User Settings", 3, DLG_USERSETTINGS, IDP_EDITOR},
};

// Indexed by the month number itself, with no subtraction: DaysInMonth[4] is 30. An index above 12
// reads past the end.
const int DaysInMonth[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The id is used as an index without a range check, so only the enum's own values may be passed.
// The result points to a string literal, which stays valid for the whole run and must not be
// freed.
const char* notebookText(NotebookText id)
{
    return kTexts[id];
}

// Both pointers must be valid, as they are written without a test. Dialog 323 gives 176 and 109.
bool pageTemplateSize(ULONG dialog, LONG* cx, LONG* cy)
{
    for (const DlgTemplate& t : kPages)
        if (t.id == dialog) {
            *cx = t.cx;
            *cy = t.cy;
            return true;
        }
    // No id matched, and cx and cy still hold whatever the caller had in them.
    return false;
}

// May be called before each use: later calls do nothing, and a call made while the first is still
// running waits for it to finish.
void registerPageTemplates()
{
    // Static, so that all calls share one flag; an ordinary local would register the templates
    // every time.
    static std::once_flag once;
    // The templates and their item tables have static storage, so pointers to them stay valid
    // after this call returns.
    std::call_once(once, [] { WinRegisterDialogs(kPages, std::size(kPages)); });
}
