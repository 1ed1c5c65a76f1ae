#include "mainsink.h"

#include "messagecodes.h"
#include "vdl2dlg.h"

#include "pm.h"

#include <atomic>
#include <mutex>

namespace {

struct ProgressSlot {
    std::mutex lock;
    std::uint32_t count = 0;
    std::string text;
    std::atomic<bool> posted{false};
};

ProgressSlot& progressSlot()
{
    static ProgressSlot slot;
    return slot;
}

}  // namespace

void takeProgress(std::uint32_t* count, std::string* text)
{
    ProgressSlot& s = progressSlot();
    std::lock_guard<std::mutex> guard(s.lock);
    s.posted = false;   // under the lock: a newer notice after this posts again
    *count = s.count;
    *text = s.text;
}

MainSink::MainSink(HWND mainHwnd) : main_(mainHwnd), list_(WinWindowFromID(mainHwnd, IDC_LIST)) {}

bool MainSink::isChecked(int id)
{
    return WinSendDlgItemMsg(main_, static_cast<ULONG>(id), BM_QUERYCHECK, 0, 0) != 0;
}

std::string MainSink::searchText(std::size_t limit)
{
    std::string text(limit + 1, '\0');
    ULONG n = WinQueryDlgItemText(main_, IDC_TEXT, static_cast<LONG>(limit + 1), text.data());
    text.resize(n);
    return text;
}

void MainSink::clearStatusLine()
{
    WinSetDlgItemText(main_, IDC_STATUS, "");
}

void MainSink::clearResultList()
{
    WinSendMsg(list_, LM_DELETEALL, 0, 0);
    WinSetFocus(HWND_DESKTOP, list_);
}

void MainSink::setTitle(std::string_view title)
{
    WinSetWindowText(main_, std::string(title).c_str());
}

int MainSink::findHistoryItem(int combo, std::string_view text)
{
    std::string t(text);
    return SHORT1FROMMR(WinSendDlgItemMsg(main_, static_cast<ULONG>(combo), LM_SEARCHSTRING,
                                          MPFROM2SHORT(0, LIT_FIRST), MPFROMP(t.c_str())));
}

void MainSink::appendHistoryItem(int combo, std::string_view text)
{
    std::string t(text);
    WinSendDlgItemMsg(main_, static_cast<ULONG>(combo), LM_INSERTITEM, MPFROMSHORT(LIT_END),
                      MPFROMP(t.c_str()));
}

int MainSink::insertListItem()
{
    return SHORT1FROMMR(WinSendMsg(list_, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("")));
}

void MainSink::postSearchState(int state)
{
    WinPostMsg(main_, UM_SEARCHSTATE, MPFROMLONG(state), 0);
}

void MainSink::postProgress(std::uint32_t count, std::string text)
{
    ProgressSlot& s = progressSlot();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.count = count;
        s.text = std::move(text);
        if (s.posted)
            return;
        s.posted = true;
    }
    if (!WinPostMsg(main_, UM_PROGRESS, MPFROMLONG(count), 0))
        s.posted = false;
}

void MainSink::restoreIfMinimised()
{
    SWP swp;
    if (WinQueryWindowPos(main_, &swp) && (swp.fl & SWP_MINIMIZE))
        WinSetWindowPos(main_, HWND_TOP, 0, 0, 0, 0, SWP_RESTORE | SWP_SHOW | SWP_ZORDER);
}

void MainSink::setStatusText(std::string_view text)
{
    WinSetDlgItemText(main_, IDC_STATUS, std::string(text).c_str());
}

void MainSink::showWaitPointer(bool wait)
{
    WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, wait ? SPTR_WAIT : SPTR_ARROW, FALSE));
}
