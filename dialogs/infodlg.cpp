/*
 * Fills two read-only dialogs once, while they handle WM_INITDLG, and then only waits for a
 * command that closes them. One takes its values from the shared state of the last search (App,
 * Settings, SearchEnd, ExcludedCount), so those must be set before it opens; the other shows fixed
 * program texts and the build line. Neither keeps a record of its own. The wording comes from
 * dialogString, and some of those strings serve as printf formats whose placeholders must match
 * the arguments passed here.
 */
#include "infodlg.h"

#include "dialogids.h"
#include "dialogsupport.h"
#include "dialogtexts.h"

#include "appstate.h"
#include "exclude.h"
#include "searchsettings.h"

#include "pm.h"

#include <cstdio>

namespace {

#if defined(__clang__)
// Clang also defines __GNUC__, so it has to be tested first.
constexpr const char* kCompiler = "clang " __clang_version__;
#elif defined(__GNUC__)
constexpr const char* kCompiler = "GCC " __VERSION__;
#else
constexpr const char* kCompiler = "an unknown C++ compiler";
#endif

// 24 bytes hold any 64-bit long: at most 20 characters with the sign, plus the terminator.
void setNumber(HWND hwnd, ULONG id, long value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%ld", value);
    WinSetDlgItemText(hwnd, id, text);
}

bool closingCommand(MPARAM mp1)
{
    USHORT id = USHORT1FROMMP(mp1);
    return id == IDD_OK || id == IDD_CANCEL;
}

}  // namespace

std::string formatSearchTime(std::uint32_t ms)
{
    // 64 bits, so that a time near the counter's end does not wrap when rounded.
    std::uint64_t hundredths = (std::uint64_t(ms) + 5) / 10;
    char text[80];
    // For example, 83456 ms gives 8346 hundredths: 1 minute, 23 seconds and 46 hundredths.
    std::snprintf(text, sizeof text, dialogString(IDS_SEARCHTIME).c_str(),
                  unsigned(hundredths / 6000), unsigned(hundredths % 6000 / 100),
                  unsigned(hundredths % 100));
    return text;
}

std::string buildLine()
{
    // __DATE__ pads a one-digit day with a blank ("Dec  2 2026"); the line shows "Dec 02 2026".
    std::string date = __DATE__;
    if (date.size() > 4 && date[4] == ' ')
        date[4] = '0';
    char text[160];
    // A long compiler version is cut at 159 characters rather than overrunning the buffer.
    std::snprintf(text, sizeof text, dialogString(IDS_COMPILED).c_str(), date.c_str(), __TIME__,
                  kCompiler);
    return text;
}

MRESULT wpSearchInfoDlg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        centreWindow(hwnd);
        WinSetDlgItemText(hwnd, IDD_PATH, Settings.LastPath);
        {
            // How the text was searched, when not as a plain text.
            std::string text = Settings.LastSearch;
            // Both settings concern searching inside files, so a files-only search gets neither
            // note; a content search can get both.
            if (!FilesOnly && Settings.RegularExpression)
                text += dialogString(IDS_BYPATTERNNOTE);
            if (!FilesOnly && Settings.WholeWords)
                text += dialogString(IDS_WHOLEWORDSNOTE);
            WinSetDlgItemText(hwnd, IDD_SEARCHTEXT, text.c_str());
        }
        if (FilesOnly) {
            setNumber(hwnd, IDD_FILESSEARCHED, App.RecordCount);
        } else {
            std::string files = std::to_string(App.FileCount);
            if (SearchEnd.indexUsed) {
                const unsigned long answered = static_cast<unsigned long>(SearchEnd.indexAnswered);
                // The counts are unsigned, so the difference stops at 0 instead of wrapping. With
                // 120 files and 100 answered, the note gets 100 and 20.
                const unsigned long full = App.FileCount > answered ? App.FileCount - answered : 0;
                char note[96];
                std::snprintf(note, sizeof note, dialogString(IDS_INDEXNOTE).c_str(), answered, full);
                files += note;
            }
            WinSetDlgItemText(hwnd, IDD_FILESSEARCHED, files.c_str());
            setNumber(hwnd, IDD_MATCHES, long(App.MatchCount));
        }
        setNumber(hwnd, IDD_LISTITEMS, App.ListCount);
        setNumber(hwnd, IDD_EXCLUDED, long(ExcludedCount.load(std::memory_order_relaxed)));
        WinSetDlgItemText(hwnd, IDD_SEARCHTIME, formatSearchTime(App.SearchTime).c_str());
        return FALSE;
    case WM_COMMAND:
        if (closingCommand(mp1))
            WinDismissDlg(hwnd, 1);
        // Other commands end here too, since WinDefDlgProc would dismiss the dialog on them.
        return 0;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

MRESULT wpProductInfoDlg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG: {
        centreWindow(hwnd);
        WinSetDlgItemText(hwnd, IDD_TITLE, dialogString(IDS_PROGRAMTITLE).c_str());
        WinSetDlgItemText(hwnd, IDD_BUILD, buildLine().c_str());
        const auto* mode = static_cast<const USHORT*>(PVOIDFROMMP(mp2));
        if (mode && *mode == PRODUCTINFO_USAGE) {
            // Fields and strings are addressed by offset, so both id ranges must stay consecutive
            // for kUsageLineCount entries.
            for (ULONG i = 0; i < kUsageLineCount; ++i)
                WinSetDlgItemText(hwnd, IDD_LINE0 + i, dialogString(IDS_USAGE0 + i).c_str());
        } else {
            WinSetDlgItemText(hwnd, IDD_LINE0, dialogString(IDS_DESCRIPTION).c_str());
            // The lines below the description name the copyright and the licence.
            WinSetDlgItemText(hwnd, IDD_LINE0 + 2, dialogString(IDS_COPYRIGHT).c_str());
            WinSetDlgItemText(hwnd, IDD_LINE0 + 3, dialogString(IDS_LICENCE).c_str());
        }
        return FALSE;
    }
    case WM_COMMAND:
        if (closingCommand(mp1))
            WinDismissDlg(hwnd, 1);
        return 0;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
