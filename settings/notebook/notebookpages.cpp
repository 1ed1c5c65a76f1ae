// The three pages of the settings notebook: their procedures and the routines they share.
#include "notebookpages.h"

#include "pm.h"

#include "messagecodes.h"
#include "sharedrecords.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// What each page showed when its dialog was created ("~Undo" puts it back).
// The longest exclude list the page's field takes.
constexpr std::size_t kMaxExcludeText = 1024;

// initPage fills the fields of its own page and undoPage puts only those back. The dates and sizes
// have no copy: editedValues() holds them unchanged until applyPage runs, so fillPage still finds
// the loaded ones.
struct UndoCopies {
    std::int16_t IncFlags = 0;
    std::uint16_t CriteriaFlags = 0;
    std::int16_t ListFlags = 0, SortOpts = 0, SortOrder = 0, FileFirst = 0;
    std::int32_t PathStyle = -1;
    std::int32_t OnePerLine = 0;
    std::int32_t Sound = 0, SaveSettings = 0, UseIndexes = 0;
    char Editor[80] = "";
    std::string Exclude;
    TextEncoding Encoding = TextEncoding::Auto;
};
UndoCopies gUndo;

// Ties a check box to one bit of a flag word; the same type serves the kinds of entries and the
// list's columns. fillPage tests the bit to set the box, and applyPage ors the bits of the checked
// boxes: size, date and text give 1 | 2 | 8 = 11.
struct IncludeBox {
    USHORT id;
    std::int16_t bit;
};
const IncludeBox kIncludeBoxes[] = {
    {IDP_READONLY, 0x01}, {IDP_NORMAL, 0x20}, {IDP_DIRECTORIES, 0x10},
    {IDP_HIDDEN, 0x02},   {IDP_SYSTEM, 0x04},
};
const IncludeBox kColumnBoxes[] = {
    {IDP_SHOWSIZE, 1}, {IDP_SHOWDATE, 2}, {IDP_SHOWATTRIBUTES, 4}, {IDP_SHOWTEXT, 8},
};

// A criterion of page 1: its check box, its bit and the controls it enables.
struct Criterion {
    USHORT box;
    std::uint16_t bit;
    USHORT controls[3];
    int count;
};
const Criterion kCriteria[] = {
    {IDP_DATEBEFORE, 2, {IDP_BEFOREDAY, IDP_BEFOREMONTH, IDP_BEFOREYEAR}, 3},
    {IDP_DATEAFTER, 1, {IDP_AFTERDAY, IDP_AFTERMONTH, IDP_AFTERYEAR}, 3},
    {IDP_SIZELESS, 8, {IDP_MAXSIZE, 0, 0}, 1},
    {IDP_SIZEGREATER, 4, {IDP_MINSIZE, 0, 0}, 1},
};

bool checked(HWND hwnd, USHORT id)
{
    return WinSendDlgItemMsg(hwnd, id, BM_QUERYCHECK, 0, 0) != 0;
}

void setCheck(HWND hwnd, USHORT id, bool on)
{
    WinSendDlgItemMsg(hwnd, id, BM_SETCHECK, MPFROMSHORT(on ? 1 : 0), 0);
}

void enableCriterion(HWND hwnd, const Criterion& c)
{
    // The box itself is asked, not CriteriaFlags, which keep their old value until applyPage: so
    // one routine serves both the filling of the page and a click.
    bool on = checked(hwnd, c.box);
    for (int i = 0; i < c.count; ++i)
        WinEnableWindow(WinWindowFromID(hwnd, c.controls[i]), on);
}

// A date is packed as the day in bits 0-4, the month in bits 5-8 and the years since 1980 in bits
// 9-15. 0x5A6F gives day 0x6F & 0x1F = 15, month 3 and year 45 + 1980 = 2025.
void showDate(HWND hwnd, std::uint16_t date, USHORT dayId, USHORT monthId, USHORT yearId)
{
    // The month first: it sets the day's limits, which must not cut the day shown.
    WinSendDlgItemMsg(hwnd, monthId, SPBM_SETCURRENTVALUE, MPFROMLONG((date >> 5) & 0x0F), 0);
    WinSendDlgItemMsg(hwnd, dayId, SPBM_SETCURRENTVALUE, MPFROMLONG(date & 0x1F), 0);
    WinSendDlgItemMsg(hwnd, yearId, SPBM_SETCURRENTVALUE, MPFROMLONG(((date >> 9) & 0x7F) + 1980),
                      0);
}

void showSize(HWND hwnd, USHORT id, std::uint32_t size)
{
    char text[16];
    // Shown as a signed number, which readSizeNumber turns back into the same 32 bits: 3000000000
    // appears as -1294967296 and is read again as 3000000000. The text has at most 11 characters,
    // what readSize's buffer holds besides its final zero.
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(static_cast<std::int32_t>(size)));
    WinSetDlgItemText(hwnd, id, text);
}

// A spin button's value; 0 when it cannot be read.
LONG spinValue(HWND hwnd, USHORT id)
{
    // SPBQ_UPDATEIFVALID lets a number that was typed, without using the arrows, count when it
    // lies within the limits.
    LONG v = 0;
    if (!WinSendDlgItemMsg(hwnd, id, SPBM_QUERYVALUE, MPFROMP(&v),
                           MPFROM2SHORT(0, SPBQ_UPDATEIFVALID)))
        return 0;
    return v;
}

std::uint16_t readDate(HWND hwnd, USHORT dayId, USHORT monthId, USHORT yearId)
{
    auto day = static_cast<std::uint32_t>(spinValue(hwnd, dayId));
    auto month = static_cast<std::uint32_t>(spinValue(hwnd, monthId));
    LONG y = spinValue(hwnd, yearId);
    // A year that cannot be read comes as 0 and is stored as 1980, not as 0 - 1980 cut to seven
    // bits. The largest year the field takes, 2079, gives 99 and fits the seven bits.
    auto year = y ? static_cast<std::uint32_t>(y - 1980) : 0u;
    return static_cast<std::uint16_t>((day & 0x1F) | ((month & 0x0F) << 5) | ((year & 0x7F) << 9));
}

std::uint32_t readSize(HWND hwnd, USHORT id)
{
    char text[12] = "";
    WinQueryDlgItemText(hwnd, id, sizeof text, text);
    return readSizeNumber(text);
}

int pageOf(ULONG dialog)
{
    return dialog == DLG_SEARCHOPTIONS ? 1 : dialog == DLG_LISTOPTIONS ? 2 : 3;
}

// The result list's font or colours, chosen in the desktop's dialogs and set on the list as its
// own; the list keeps Settings' colours in step, and the window's placement keeps the font.
void chooseListLook(HWND page, USHORT button)
{
    // Unlike the other values of the page, these take effect at once and do not pass through
    // editedValues(), so Undo does not bring the old font or colours back. Without a list window
    // there is nothing to set.
    const HWND list = static_cast<HWND>(reinterpret_cast<std::uintptr_t>(App.ListHwnd));
    if (!list)
        return;
    if (button == IDP_LISTFONT) {
        char font[128] = "";
        // The list's present font is the dialog's starting choice. One byte less than the buffer
        // is offered, so the zero it was filled with stays at the end.
        WinQueryPresParam(list, PP_FONTNAMESIZE, 0, nullptr, sizeof font - 1, font, 0);
        if (WinChooseFont(page, notebookText(TXT_LISTFONT), font, sizeof font))
            WinSetPresParam(list, PP_FONTNAMESIZE, static_cast<ULONG>(std::strlen(font) + 1), font);
        return;
    }
    struct Colour {
        ULONG param;
        NotebookText title;
        std::uint32_t current;
    };
    const Colour colours[] = {
        {PP_BACKGROUNDCOLOR, TXT_LISTBACKGROUND, Settings.BackgroundColor},
        {PP_FOREGROUNDCOLOR, TXT_LISTTEXT, Settings.ForegroundColor},
    };
    for (const Colour& c : colours) {
        LONG rgb = static_cast<LONG>(c.current & 0xFFFFFF);
        if (!WinChooseColour(page, notebookText(c.title), &rgb))
            return;   // Cancel keeps what was chosen before it
        WinSetPresParam(list, c.param, sizeof rgb, &rgb);
    }
}

MRESULT pageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, ULONG dialog)
{
    switch (msg) {
    case WM_INITDLG:
        initPage(hwnd, dialog);
        return TRUE;   // the notebook gives the focus once the page is in place
    case WM_SETFOCUS:
        // A nonzero value in mp2 means that the page gains the focus. The move to the first
        // control is posted, so that it happens after the focus change now under way has ended.
        if (SHORT1FROMMP(mp2))
            WinPostMsg(hwnd, UM_PAGEFOCUS, 0, 0);
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    case UM_PAGEFOCUS:
        // The record is there only once loadPage has given the page to the notebook; a message
        // that comes earlier finds null and is dropped.
        if (auto* rec = static_cast<PageRecord*>(WinQueryWindowPtr(hwnd, QWL_USER)))
            WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, rec->firstControl));
        return 0;
    case WM_COMMAND:
        // Every command ends here, so Enter and Esc (which the dialog's default turns into
        // commands) never end a page.
        if (USHORT1FROMMP(mp1) == IDP_UNDO)
            undoPage(hwnd, dialog);
        else if (USHORT1FROMMP(mp1) == IDP_LISTFONT || USHORT1FROMMP(mp1) == IDP_LISTCOLOURS)
            chooseListLook(hwnd, USHORT1FROMMP(mp1));
        return 0;
    case UM_PAGEAPPLY:
        applyPage(hwnd, dialog);
        return 0;
    case WM_CONTROL:
        if (dialog == DLG_SEARCHOPTIONS)
            criteriaControl(hwnd, USHORT1FROMMP(mp1), USHORT2FROMMP(mp1));
        return 0;
    default: return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace

MRESULT wpSearchOptionsPage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return pageProc(hwnd, msg, mp1, mp2, DLG_SEARCHOPTIONS);
}

MRESULT wpListOptionsPage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return pageProc(hwnd, msg, mp1, mp2, DLG_LISTOPTIONS);
}

MRESULT wpUserSettingsPage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return pageProc(hwnd, msg, mp1, mp2, DLG_USERSETTINGS);
}

void initPage(HWND hwnd, ULONG dialog)
{
    // The order counts: the values are loaded and copied for Undo, then the fields' limits are
    // set, and fillPage comes last, so no date or text is put into a field before its limits hold.
    loadPageValues(pageOf(dialog));
    NotebookValues& v = editedValues();
    switch (dialog) {
    case DLG_SEARCHOPTIONS: {
        gUndo.IncFlags = v.IncFlags;
        gUndo.CriteriaFlags = v.CriteriaFlags;
        gUndo.Exclude = v.Exclude;
        gUndo.Encoding = v.Encoding;
        WinSendDlgItemMsg(hwnd, IDP_EXCLUDE, EM_SETTEXTLIMIT, MPFROMSHORT(kMaxExcludeText), 0);
        WinSendDlgItemMsg(hwnd, IDP_ENCODING, EM_SETTEXTLIMIT, MPFROMSHORT(8), 0);
        struct Limit {
            USHORT id;
            LONG lower, upper;
        };
        // The day may go up to 31 at first, whatever the month; criteriaControl narrows it when
        // the month changes.
        const Limit limits[] = {
            {IDP_AFTERDAY, 1, 31},      {IDP_BEFOREDAY, 1, 31},     {IDP_AFTERMONTH, 1, 12},
            {IDP_BEFOREMONTH, 1, 12},   {IDP_AFTERYEAR, 1980, 2079}, {IDP_BEFOREYEAR, 1980, 2079},
        };
        for (const Limit& l : limits)
            WinSendDlgItemMsg(hwnd, l.id, SPBM_SETLIMITS, MPFROMLONG(l.upper), MPFROMLONG(l.lower));
        break;
    }
    case DLG_LISTOPTIONS:
        gUndo.ListFlags = v.ListFlags;
        gUndo.SortOpts = v.SortOpts;
        gUndo.SortOrder = v.SortOrder;
        gUndo.FileFirst = v.FileFirst;
        gUndo.PathStyle = v.PathStyle;
        gUndo.OnePerLine = v.OnePerLine;
        break;
    default:
        gUndo.Sound = v.Sound;
        gUndo.UseIndexes = v.UseIndexes;
        gUndo.SaveSettings = v.SaveSettings;
        std::memcpy(gUndo.Editor, v.Editor, sizeof gUndo.Editor);
        WinSendDlgItemMsg(hwnd, IDP_EDITOR, EM_SETTEXTLIMIT, MPFROMSHORT(80), 0);
        break;
    }
    fillPage(hwnd, dialog);
}

void fillPage(HWND hwnd, ULONG dialog)
{
    const NotebookValues& v = editedValues();
    switch (dialog) {
    case DLG_SEARCHOPTIONS:
        for (const IncludeBox& b : kIncludeBoxes)
            setCheck(hwnd, b.id, v.IncFlags & b.bit);
        for (const Criterion& c : kCriteria)
            setCheck(hwnd, c.box, v.CriteriaFlags & c.bit);
        // A field whose criterion is off is left as it is: a date of 0 would mean day 0 and month
        // 0, outside the limits of the spin buttons.
        if (v.CriteriaFlags & 1)
            showDate(hwnd, v.DateAfter, IDP_AFTERDAY, IDP_AFTERMONTH, IDP_AFTERYEAR);
        if (v.CriteriaFlags & 2)
            showDate(hwnd, v.DateBefore, IDP_BEFOREDAY, IDP_BEFOREMONTH, IDP_BEFOREYEAR);
        if (v.CriteriaFlags & 4)
            showSize(hwnd, IDP_MINSIZE, v.MinSize);
        if (v.CriteriaFlags & 8)
            showSize(hwnd, IDP_MAXSIZE, v.MaxSize);
        // Comes after the boxes are set, since enableCriterion reads them.
        for (const Criterion& c : kCriteria)
            enableCriterion(hwnd, c);
        WinSetDlgItemText(hwnd, IDP_EXCLUDE, v.Exclude.c_str());
        WinSetDlgItemText(hwnd, IDP_ENCODING, textEncodingName(v.Encoding));
        break;
    case DLG_LISTOPTIONS:
        for (const IncludeBox& b : kColumnBoxes)
            setCheck(hwnd, b.id, v.ListFlags & b.bit);
        setCheck(hwnd, IDP_ONEPERLINE, v.OnePerLine != 0);
        // The ids from IDP_UNSORTED to IDP_SORTSIZE have to follow each other in the order of the
        // SortOpts values, because the distance from the first one is the value: SortOpts 2 checks
        // IDP_UNSORTED + 2. applyPage does the same sum backwards, so a new sort key needs its id
        // in this row.
        for (USHORT id = IDP_UNSORTED; id <= IDP_SORTSIZE; ++id)
            setCheck(hwnd, id, id - IDP_UNSORTED == v.SortOpts);
        setCheck(hwnd, IDP_PATHFIRST, v.FileFirst == 0);
        setCheck(hwnd, IDP_FILEFIRST, v.FileFirst == 1);
        // Anything but 1 is shown as DOS, also the -1 of a choice not yet made.
        setCheck(hwnd, IDP_DOSPATHS, v.PathStyle != 1);
        setCheck(hwnd, IDP_LINUXPATHS, v.PathStyle == 1);
        setCheck(hwnd, IDP_ASCENDING, v.SortOrder == 0);
        setCheck(hwnd, IDP_DESCENDING, v.SortOrder == 1);
        break;
    default:
        WinSetDlgItemText(hwnd, IDP_EDITOR, v.Editor);
        setCheck(hwnd, IDP_SAVESETTINGS, v.SaveSettings != 0);
        setCheck(hwnd, IDP_SOUND, v.Sound != 0);
        setCheck(hwnd, IDP_USEINDEXES, v.UseIndexes != 0);
        break;
    }
}

void applyPage(HWND hwnd, ULONG dialog)
{
    NotebookValues& v = editedValues();
    switch (dialog) {
    case DLG_SEARCHOPTIONS: {
        std::int16_t inc = 0;
        for (const IncludeBox& b : kIncludeBoxes)
            if (checked(hwnd, b.id))
                inc = static_cast<std::int16_t>(inc | b.bit);
        v.IncFlags = inc;
        // Everything is cleared first, so a criterion whose box is off leaves no old limit behind.
        // An after-date and a largest size give 1 | 8 = 9, with DateBefore and MinSize 0.
        v.DateAfter = v.DateBefore = 0;
        v.MinSize = v.MaxSize = 0;
        v.CriteriaFlags = 0;
        if (checked(hwnd, IDP_DATEAFTER)) {
            v.CriteriaFlags |= 1;
            v.DateAfter = readDate(hwnd, IDP_AFTERDAY, IDP_AFTERMONTH, IDP_AFTERYEAR);
        }
        if (checked(hwnd, IDP_DATEBEFORE)) {
            v.CriteriaFlags |= 2;
            v.DateBefore = readDate(hwnd, IDP_BEFOREDAY, IDP_BEFOREMONTH, IDP_BEFOREYEAR);
        }
        if (checked(hwnd, IDP_SIZEGREATER)) {
            v.CriteriaFlags |= 4;
            v.MinSize = readSize(hwnd, IDP_MINSIZE);
        }
        if (checked(hwnd, IDP_SIZELESS)) {
            v.CriteriaFlags |= 8;
            v.MaxSize = readSize(hwnd, IDP_MAXSIZE);
        }
        // One byte more than the limit set on the field, for the final zero, so a list of full
        // length is read uncut.
        char exclude[kMaxExcludeText + 1] = "";
        WinQueryDlgItemText(hwnd, IDP_EXCLUDE, sizeof exclude, exclude);
        v.Exclude = exclude;
        // A name the program does not know leaves the encoding as it was.
        char encoding[16] = "";
        WinQueryDlgItemText(hwnd, IDP_ENCODING, sizeof encoding, encoding);
        TextEncoding e = v.Encoding;
        if (parseTextEncoding(encoding, &e))
            v.Encoding = e;
        pageApplied(1, false);
        break;
    }
    case DLG_LISTOPTIONS: {
        std::int16_t flags = 0;
        for (const IncludeBox& b : kColumnBoxes)
            if (checked(hwnd, b.id))
                flags = static_cast<std::int16_t>(flags | b.bit);
        v.ListFlags = flags;
        v.OnePerLine = checked(hwnd, IDP_ONEPERLINE) ? 1 : 0;
        // If no button is checked, SortOpts keeps its value, as FileFirst and SortOrder do below.
        for (USHORT id = IDP_UNSORTED; id <= IDP_SORTSIZE; ++id)
            if (checked(hwnd, id)) {
                v.SortOpts = static_cast<std::int16_t>(id - IDP_UNSORTED);
                break;
            }
        if (checked(hwnd, IDP_PATHFIRST))
            v.FileFirst = 0;
        else if (checked(hwnd, IDP_FILEFIRST))
            v.FileFirst = 1;
        // No choice made (-1) stays so while DOS, the windows' default, is shown: vdlc keeps its own.
        if (checked(hwnd, IDP_LINUXPATHS))
            v.PathStyle = 1;
        else if (checked(hwnd, IDP_DOSPATHS) && v.PathStyle == 1)
            v.PathStyle = 0;
        if (checked(hwnd, IDP_ASCENDING))
            v.SortOrder = 0;
        else if (checked(hwnd, IDP_DESCENDING))
            v.SortOrder = 1;
        // gUndo still holds what the page showed at first, so an option changed and changed back
        // does not count as a change. A new option that alters the list's lines belongs in this
        // comparison too, or the list would keep its old form.
        bool changed = v.ListFlags != gUndo.ListFlags || v.SortOpts != gUndo.SortOpts ||
                       v.SortOrder != gUndo.SortOrder || v.FileFirst != gUndo.FileFirst ||
                       v.OnePerLine != gUndo.OnePerLine || v.PathStyle != gUndo.PathStyle;
        pageApplied(2, changed);
        break;
    }
    default: {
        char editor[80] = "";
        // Kept as typed: Linux program names and their options are case-sensitive.
        WinQueryDlgItemText(hwnd, IDP_EDITOR, sizeof editor, editor);
        std::memcpy(v.Editor, editor, sizeof v.Editor);
        v.SaveSettings = checked(hwnd, IDP_SAVESETTINGS) ? 1 : 0;
        v.Sound = checked(hwnd, IDP_SOUND) ? 1 : 0;
        v.UseIndexes = checked(hwnd, IDP_USEINDEXES) ? 1 : 0;
        pageApplied(3, false);
        break;
    }
    }
}

void undoPage(HWND hwnd, ULONG dialog)
{
    NotebookValues& v = editedValues();
    switch (dialog) {
    case DLG_SEARCHOPTIONS:
        v.IncFlags = gUndo.IncFlags;
        v.CriteriaFlags = gUndo.CriteriaFlags;
        v.Exclude = gUndo.Exclude;
        v.Encoding = gUndo.Encoding;
        break;
    case DLG_LISTOPTIONS:
        v.ListFlags = gUndo.ListFlags;
        v.SortOpts = gUndo.SortOpts;
        v.SortOrder = gUndo.SortOrder;
        v.FileFirst = gUndo.FileFirst;
        v.PathStyle = gUndo.PathStyle;
        v.OnePerLine = gUndo.OnePerLine;
        break;
    default:
        v.Sound = gUndo.Sound;
        v.UseIndexes = gUndo.UseIndexes;
        v.SaveSettings = gUndo.SaveSettings;
        std::memcpy(v.Editor, gUndo.Editor, sizeof v.Editor);
        break;
    }
    // The restored values go only to the controls here; applyPage reads them from there when the
    // notebook closes, like values the user has entered.
    fillPage(hwnd, dialog);
}

void criteriaControl(HWND hwnd, USHORT id, USHORT code)
{
    for (const Criterion& c : kCriteria)
        if (c.box == id) {
            enableCriterion(hwnd, c);
            return;
        }
    if (code != SPBN_CHANGE || (id != IDP_AFTERMONTH && id != IDP_BEFOREMONTH))
        return;
    // Read without updating the field, since the user may still be typing. An unreadable month or
    // one outside 1 to 12 leaves the day's limits alone; m is the index into DaysInMonth, so the
    // check also keeps that access within the months.
    LONG m = 0;
    if (!WinSendDlgItemMsg(hwnd, id, SPBM_QUERYVALUE, MPFROMP(&m),
                           MPFROM2SHORT(0, SPBQ_DONOTUPDATE)) ||
        m < 1 || m > 12)
        return;
    USHORT day = id == IDP_AFTERMONTH ? IDP_AFTERDAY : IDP_BEFOREDAY;
    WinSendDlgItemMsg(hwnd, day, SPBM_SETLIMITS, MPFROMLONG(DaysInMonth[m]), MPFROMLONG(1));
}

// Reads at most 11 characters: blanks, one sign, then digits up to the first other character.
// "1200 KB" gives 1200; a null or empty text, or one without digits, gives 0. The arithmetic is
// modulo 2^32, so "4294967296" gives 0.
std::uint32_t readSizeNumber(const char* text)
{
    std::size_t n = text ? std::strlen(text) : 0;
    if (n > 11)
        n = 11;
    std::size_t i = 0;
    while (i < n && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::uint32_t value = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9')
        value = value * 10u + static_cast<std::uint32_t>(text[i++] - '0');
    // A minus sign gives the two's complement: "-1" becomes 4294967295, the value that showSize
    // writes as "-1".
    return negative ? 0u - value : value;
}
