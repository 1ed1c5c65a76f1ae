/*
 * Carries the engine's calls to the main window, counting list items on the calling thread and
 * passing them on in batches through UM_APPENDITEMS. insertListItem answers from the local count,
 * handOver gives a batch to the sender thread, and settle later corrects the count by what the
 * list really took. The other window calls flush first, while postProgress only hands over an
 * overdue batch and leaves its text in a slot shared by all sinks. lock_ guards the exchange with
 * the sender; the item counters belong to the calling thread alone.
 */
#include "mainsink.h"

#include "messagecodes.h"
#include "vdl2dlg.h"

#include "pm.h"

#include <atomic>
#include <mutex>
#include <system_error>

namespace {

constexpr int kListCapacity = 32767;
constexpr int kBatchItems = 1024;
constexpr auto kBatchTime = std::chrono::milliseconds(20);

struct ProgressSlot {
    std::mutex lock;
    std::uint32_t count = 0;
    std::string text;
    std::atomic<bool> posted{false};
};

ProgressSlot& progressSlot()
{
    // Made at the first call, which C++ makes safe between threads; it outlives each sink.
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

MainSink::~MainSink()
{
    // The flush must come first: it takes in the last answer and sends the rest. The thread must
    // then be joined, as destroying a joinable std::thread ends the program.
    flush();
    stopSender();
}

bool MainSink::isChecked(int id)
{
    flush();
    return WinSendDlgItemMsg(main_, static_cast<ULONG>(id), BM_QUERYCHECK, 0, 0) != 0;
}

std::string MainSink::searchText(std::size_t limit)
{
    flush();
    std::string text(limit + 1, '\0');
    ULONG n = WinQueryDlgItemText(main_, IDC_TEXT, static_cast<LONG>(limit + 1), text.data());
    text.resize(n);
    return text;
}

void MainSink::clearStatusLine()
{
    flush();
    WinSetDlgItemText(main_, IDC_STATUS, "");
}

void MainSink::clearResultList()
{
    flush();
    WinSendMsg(list_, LM_DELETEALL, 0, 0);
    // Known to be empty now, so the next insert need not ask the list, and a list that had refused
    // items may be filled again.
    items_ = 0;
    refused_ = false;
    WinSetFocus(HWND_DESKTOP, list_);
}

void MainSink::setTitle(std::string_view title)
{
    flush();
    WinSetWindowText(main_, std::string(title).c_str());
}

int MainSink::findHistoryItem(int combo, std::string_view text)
{
    flush();
    std::string t(text);
    return SHORT1FROMMR(WinSendDlgItemMsg(main_, static_cast<ULONG>(combo), LM_SEARCHSTRING,
                                          MPFROM2SHORT(0, LIT_FIRST), MPFROMP(t.c_str())));
}

void MainSink::appendHistoryItem(int combo, std::string_view text)
{
    flush();
    std::string t(text);
    WinSendDlgItemMsg(main_, static_cast<ULONG>(combo), LM_INSERTITEM, MPFROMSHORT(LIT_END),
                      MPFROMP(t.c_str()));
}

int MainSink::insertListItem()
{
    // The first insert asks the list, so a sink that appends to a filled list goes on from its
    // real count.
    if (items_ < 0)
        items_ = LONGFROMMR(WinSendMsg(list_, LM_QUERYITEMCOUNT, 0, 0));
    if (refused_ || items_ >= kListCapacity)
        return LIT_MEMERROR;
    const auto now = std::chrono::steady_clock::now();
    if (pending_ == 0)
        batchStart_ = now;
    const int index = items_++;
    ++pending_;
    // While an earlier batch is still on its way, pending_ may grow past 1024, and each further
    // insert tries again.
    if (pending_ >= kBatchItems || now - batchStart_ >= kBatchTime)
        handOver();
    return index;
}

void MainSink::settle(std::unique_lock<std::mutex>& guard)
{
    wake_.wait(guard, [this] { return onItsWay_ == 0; });
    countTaken(answered_, taken_);
    answered_ = taken_ = 0;
}

void MainSink::countTaken(int given, int taken)
{
    // With 1024 given and 1000 taken, items_ drops by 24 and later inserts answer LIT_MEMERROR
    // until the list is cleared.
    if (taken < given) {
        refused_ = true;
        items_ -= given - taken;
    }
}

void MainSink::handOver()
{
    if (!sender_.joinable()) {
        try {
            sender_ = std::thread(&MainSink::sendBatches, this);
        } catch (const std::system_error&) {
            flush();   // no thread: sent here, as every other call sends
            return;
        }
    }
    if (onItsWay_ > 0)
        return;   // the list is still taking the batch before: these wait for the next insert
    std::unique_lock<std::mutex> guard(lock_);
    // No wait here, as nothing is on its way; this counts the last answer before a new batch can
    // overwrite it.
    settle(guard);
    onItsWay_ = pending_;
    pending_ = 0;
    wake_.notify_all();
}

void MainSink::sendBatches()
{
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        wake_.wait(guard, [this] { return onItsWay_ > 0 || quit_; });
        // A batch already handed over is sent even when quit_ is set; the thread ends only with
        // nothing left to send.
        if (onItsWay_ == 0)
            return;
        const int given = onItsWay_;
        guard.unlock();
        const int taken = LONGFROMMR(WinSendMsg(main_, UM_APPENDITEMS, MPFROMLONG(given), 0));
        guard.lock();
        answered_ = given;
        taken_ = taken;
        onItsWay_ = 0;
        wake_.notify_all();
    }
}

void MainSink::stopSender()
{
    if (!sender_.joinable())
        return;
    {
        std::lock_guard<std::mutex> guard(lock_);
        quit_ = true;
    }
    wake_.notify_all();
    sender_.join();
}

void MainSink::flush()
{
    // The sender's batch must be in the list before the rest is sent from here, or the two could
    // change places.
    if (sender_.joinable()) {
        std::unique_lock<std::mutex> guard(lock_);
        settle(guard);
    }
    if (pending_ == 0)
        return;
    const int given = pending_;
    pending_ = 0;
    countTaken(given, LONGFROMMR(WinSendMsg(main_, UM_APPENDITEMS, MPFROMLONG(given), 0)));
}

void MainSink::postSearchState(int state)
{
    flush();
    WinPostMsg(main_, UM_SEARCHSTATE, MPFROMLONG(state), 0);
}

void MainSink::postProgress(std::uint32_t count, std::string text)
{
    // Once a file: items waiting longer than a batch's time are handed over.
    if (pending_ > 0 && std::chrono::steady_clock::now() - batchStart_ >= kBatchTime)
        handOver();
    ProgressSlot& s = progressSlot();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.count = count;
        s.text = std::move(text);
        // The notice already posted will fetch this newer text from the slot.
        if (s.posted)
            return;
        s.posted = true;
    }
    // Without this a failed post would leave the slot marked as posted, and no later progress
    // would be shown.
    if (!WinPostMsg(main_, UM_PROGRESS, MPFROMLONG(count), 0))
        s.posted = false;
}

void MainSink::restoreIfMinimised()
{
    flush();
    SWP swp;
    if (WinQueryWindowPos(main_, &swp) && (swp.fl & SWP_MINIMIZE))
        WinSetWindowPos(main_, HWND_TOP, 0, 0, 0, 0, SWP_RESTORE | SWP_SHOW | SWP_ZORDER);
}

void MainSink::setStatusText(std::string_view text)
{
    flush();
    WinSetDlgItemText(main_, IDC_STATUS, std::string(text).c_str());
}

void MainSink::showWaitPointer(bool wait)
{
    flush();
    WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, wait ? SPTR_WAIT : SPTR_ARROW, FALSE));
}
