/*
 * Gives the dialogs a drive check, pointer switching, a bounded text copy and centring. checkDrive
 * hands driveReady a PointerSink, whose other calls do nothing or report nothing found, so only
 * the pointer requests reach the screen. No state is kept between calls.
 */
#include "dialogsupport.h"

#include "searchsink.h"
#include "walker.h"

#include "pm.h"

#include <cstring>

namespace {

// driveReady reports through a sink; of all the sink offers, a dialog needs only the pointer.
class PointerSink : public SearchSink {
public:
    bool isChecked(int) override { return false; }
    std::string searchText(std::size_t) override { return {}; }
    void clearStatusLine() override {}
    void clearResultList() override {}
    void setTitle(std::string_view) override {}
    int findHistoryItem(int, std::string_view) override { return LIT_NONE; }
    void appendHistoryItem(int, std::string_view) override {}
    int insertListItem() override { return LIT_MEMERROR; }
    void postSearchState(int) override {}
    void postProgress(std::uint32_t, std::string) override {}
    void restoreIfMinimised() override {}
    void setStatusText(std::string_view) override {}
    // The dlg:: is needed: unqualified, the name would find this member and recurse.
    void showWaitPointer(bool wait) override { dlg::showWaitPointer(wait); }
};

}  // namespace

namespace dlg {


void showWaitPointer(bool wait)
{
    WinSetPointer(HWND_DESKTOP,
                  WinQuerySysPointer(HWND_DESKTOP, wait ? SPTR_WAIT : SPTR_ARROW, FALSE));
}

int checkDrive(int drive)
{
    PointerSink sink;
    return driveReady(sink, drive);
}

void copyText(char* buffer, std::size_t size, const char* text)
{
    std::size_t n = text ? std::strlen(text) : 0;
    // size must be at least 1, or size - 1 wraps around. With size 4, "abcdef" becomes "abc".
    if (n > size - 1)
        n = size - 1;
    if (n)
        std::memcpy(buffer, text, n);
    buffer[n] = 0;
}

}  // namespace dlg

void centreWindow(HWND dialog)
{
    SWP swp;
    WinQueryWindowPos(dialog, &swp);
    LONG x = (WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) - swp.cx) / 2;
    LONG y = (WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) - swp.cy) / 2;
    // Without SWP_SIZE the two zeros are ignored. A window 400 wide on a 1024 screen goes to x =
    // 312.
    WinSetWindowPos(dialog, HWND_TOP, x, y, 0, 0, SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
}
