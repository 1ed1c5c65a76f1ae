// Dialog 113, "Find other text in this file".
#include "browserids.h"
#include "browserrecord.h"
#include "dialogs.h"

#include "searchrun.h"

#include "pm.h"

#include <cstring>
#include <string>

// Asks for the text of "Find other" and builds the pattern that searches for it. The dialog fills
// its controls from these three globals and writes them back only on an accepted OK, so Cancel or
// a refused pattern keeps the previous search. makeFindOtherPattern takes its input as arguments
// instead, which lets the loader worker use the copies in the browser's record.
char FindOtherText[80] = "";
bool FindOtherRegex = false;
bool FindOtherWords = false;

MRESULT wpFindOtherDlg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        centreWindow(hwnd);
        WinSetWindowText(hwnd, browserText(IDS_BROWSERPROGRAM));
        // 79 characters leave room for the closing null, so the copy made on OK cuts nothing off.
        WinSendDlgItemMsg(hwnd, IDF_TEXT, EM_SETTEXTLIMIT, MPFROMSHORT(sizeof FindOtherText - 1), 0);
        WinSetDlgItemText(hwnd, IDF_TEXT, FindOtherText);
        // The old text is selected, so that typing replaces it and Enter finds it again.
        WinSendDlgItemMsg(hwnd, IDF_TEXT, EM_SETSEL, MPFROM2SHORT(0, std::strlen(FindOtherText)), 0);
        WinSendDlgItemMsg(hwnd, IDF_REGEX, BM_SETCHECK, MPFROMSHORT(FindOtherRegex ? 1 : 0), 0);
        WinSendDlgItemMsg(hwnd, IDF_WHOLEWORDS, BM_SETCHECK, MPFROMSHORT(FindOtherWords ? 1 : 0), 0);
        WinEnableWindow(WinWindowFromID(hwnd, IDF_OK), FindOtherText[0] != '\0');
        // FALSE tells PM that the focus was not set here, so it goes to the first tab stop, the
        // entry field.
        return FALSE;
    case WM_CONTROL:
        if (USHORT1FROMMP(mp1) == IDF_TEXT && USHORT2FROMMP(mp1) == EN_CHANGE)
            WinEnableWindow(WinWindowFromID(hwnd, IDF_OK),
                            WinQueryWindowTextLength(WinWindowFromID(hwnd, IDF_TEXT)) > 0);
        return 0;
    case WM_COMMAND:
        switch (USHORT1FROMMP(mp1)) {
        case IDF_OK:
            // The default button answers Enter even while it is disabled: an empty text is no OK.
            if (WinQueryWindowTextLength(WinWindowFromID(hwnd, IDF_TEXT)) == 0)
                return 0;
            {
                char text[sizeof FindOtherText] = "";
                WinQueryDlgItemText(hwnd, IDF_TEXT, sizeof text, text);
                const bool regex = WinSendDlgItemMsg(hwnd, IDF_REGEX, BM_QUERYCHECK, 0, 0) != 0;
                // A pattern RE2 refuses is said at once; the dialog stays for it to be mended.
                std::string error;
                // This matcher is built just for its error text and dropped at once; the search
                // builds its own.
                if (regex)
                    makeMatcher({{text}, true, true, false}, &error);
                if (!error.empty()) {
                    WinMessageBox(HWND_DESKTOP, hwnd, patternErrorText(error).c_str(), browserText(IDS_BROWSERPROGRAM), 0,
                                  MB_OK | MB_ERROR | MB_MOVEABLE);
                    return 0;
                }
                // The globals change only after the last check that can refuse, so text and boxes
                // stay in step.
                std::memcpy(FindOtherText, text, sizeof text);
                FindOtherRegex = regex;
                FindOtherWords = WinSendDlgItemMsg(hwnd, IDF_WHOLEWORDS, BM_QUERYCHECK, 0, 0) != 0;
            }
            WinDismissDlg(hwnd, 1);
            return 0;
        // Esc arrives here too, as 2 is PM's DID_CANCEL.
        case IDF_CANCEL: WinDismissDlg(hwnd, 0); return 0;
        default: return 0;
        }
    default: return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

// The literal scan is set up first, and a ticked box then puts a matcher over it. The scan holds a
// bare pointer to the matcher that out owns, so out must outlive every scan made with it. After
// false, out must not be used for searching.
bool makeFindOtherPattern(const std::string& text, bool regex, bool words, FindOtherPattern* out)
{
    makeScanPattern(text.c_str(), text.size(), true, &out->scan);
    out->scan.wholeWords = words;
    out->scan.keepText = false;
    out->matcher.reset();
    if (regex || words) {
        std::string error;
        out->matcher = makeMatcher({{text}, regex, true, words}, &error);
        if (!error.empty() || !out->matcher)
            return false;
        out->scan.matcher = out->matcher.get();
    }
    return true;
}

bool runFindOtherDialog(HWND frame)
{
    registerBrowserResources();
    // WinDlgBox returns the value given to WinDismissDlg, 1 for OK and 0 for Cancel; its error
    // code is neither, so a dialog that cannot be made counts as not OK.
    return WinDlgBox(HWND_DESKTOP, frame, wpFindOtherDlg, 0, DLG_FINDOTHER, nullptr) == 1;
}
