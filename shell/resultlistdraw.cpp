// The result list reads the match store while the request worker appends to it: a line k exists
// only after IndexTable[k] and its record are complete, and the tables never move, so drawing
// and measuring read line k's record without a lock and without the worker's counters.
#include "resultlistdraw.h"

#include "formatline.h"
#include "matchstore.h"
#include "sharedrecords.h"
#include "shellstate.h"

#include "pm.h"
#include "utf8.h"

#include <algorithm>
#include <string>

namespace {

// The list font's line height and character width, measured once per font.
struct ListMetrics {
    LONG height = 0;
    LONG charWidth = 0;
};
ListMetrics gMetrics;
// The longest line measured since the list began to fill, without its name column: a line's name
// column widens with every longer name that comes later, so the width answered for any line
// covers the longest line as it is drawn now.
long gLongestRest = 0;

const ListMetrics& metricsOf(HWND list)
{
    if (gMetrics.height <= 0) {
        HPS hps = WinGetPS(list);
        FONTMETRICS fm;
        if (hps && GpiQueryFontMetrics(hps, sizeof fm, &fm)) {
            gMetrics.height = fm.lMaxBaselineExt;
            // A fixed-pitch font: every character as wide as the average one.
            POINTL box[TXTBOX_COUNT];
            gMetrics.charWidth = GpiQueryTextBox(hps, 1, "M", TXTBOX_COUNT, box)
                                     ? box[TXTBOX_CONCAT].x
                                     : fm.lAveCharWidth;
            if (gMetrics.charWidth <= 0)
                gMetrics.charWidth = fm.lAveCharWidth;
        }
        if (hps)
            WinReleasePS(hps);
    }
    return gMetrics;
}

LONG systemColour(LONG sysclr)
{
    return WinQuerySysColor(HWND_DESKTOP, sysclr, 0);
}

}  // namespace

void drawListItem(OWNERITEM* item)
{
    GpiCreateLogColorTable(item->hps, LCOL_RESET, LCOLF_RGB, 0, 0, nullptr);
    const int record = IndexTable[static_cast<std::size_t>(item->idItem)];
    LONG fore, back;
    if (item->fsState) {
        item->fsState = FALSE;
        fore = SYSCLR_HILITEFOREGROUND;
        back = SYSCLR_HILITEBACKGROUND;
    } else {
        fore = Settings.ForegroundColorSet ? static_cast<LONG>(Settings.ForegroundColor)
                                           : SYSCLR_WINDOWTEXT;
        back = Settings.BackgroundColorSet ? static_cast<LONG>(Settings.BackgroundColor)
                                           : SYSCLR_ENTRYFIELD;
        const LONG backRgb = back < 0 ? systemColour(back) : back;
        if (MatchTable[static_cast<std::size_t>(record)].value == kDirectoryRecord &&
            backRgb != CLR_RED)
            fore = CLR_RED;
    }
    GpiSetColor(item->hps, fore);
    GpiSetBackColor(item->hps, back);
    std::string line;
    formatLine(record, line, NameForm::Visible);
    WinDrawText(item->hps, static_cast<LONG>(line.size()), line.c_str(), &item->rclItem, 0, 0,
                DT_ERASERECT | DT_VCENTER | DT_TEXTATTRS);
    item->fsStateOld = FALSE;
}

MRESULT measureListItem(HWND list, int index)
{
    const ListMetrics& m = metricsOf(list);
    long n = 0;
    // The list asks for the lines it holds as it takes them, and for line 0 also when it is empty
    // (for the height): only then is its count asked, which cost a third of measuring a line.
    const bool held = index > 0 || (index == 0 && LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0)) > 0);
    if (held) {
        // The line as it is drawn; the width must let the user scroll to the end of it.
        if (index == 0)
            gLongestRest = 0;
        const int record = IndexTable[static_cast<std::size_t>(index)];
        std::string line;
        formatLine(record, line, NameForm::Visible);
        const long column = static_cast<long>(nameColumnWidth());
        gLongestRest = std::max(gLongestRest, static_cast<long>(utf8::displayWidth(line)) - column);
        n = gLongestRest + column + 1;
    }
    const long width = std::min<long>(n * m.charWidth + 30, 32767);
    return MRFROM2SHORT(m.height, width);
}

void queryListColor(HWND list, ULONG which)
{
    ULONG found = 0;
    ULONG value = 0;
    const bool own = WinQueryPresParam(list, which, 0, &found, sizeof value, &value, 0) != 0;
    if (which == PP_BACKGROUNDCOLOR) {
        Settings.BackgroundColor = own ? value : static_cast<ULONG>(systemColour(SYSCLR_ENTRYFIELD));
        Settings.BackgroundColorSet = own ? 1 : 0;
    } else if (which == PP_FOREGROUNDCOLOR) {
        Settings.ForegroundColor = own ? value : static_cast<ULONG>(systemColour(SYSCLR_WINDOWTEXT));
        Settings.ForegroundColorSet = own ? 1 : 0;
    }
}

MRESULT wpResultList(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_PRESPARAMCHANGED) {
        const ULONG id = ULONGFROMMP(mp1);
        if (id == PP_FOREGROUNDCOLOR || id == PP_BACKGROUNDCOLOR)
            queryListColor(hwnd, id);
        else if (id == PP_FONTNAMESIZE)
            gMetrics = ListMetrics{};
    }
    return Shell.listProc ? Shell.listProc(hwnd, msg, mp1, mp2) : 0;
}
