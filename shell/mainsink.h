// The main window as the engine sees it: what a search or a refill on the request worker tells
// "the main window" is carried to the user-interface thread. Sent calls go through the window
// layer's cross-thread sends (the worker waits), posted notices through its posts; both keep the
// order in which the worker gives them.
#pragma once

#include "pmdef.h"
#include "searchsink.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class MainSink : public SearchSink {
public:
    // mainHwnd: the main window; its controls are found by id.
    explicit MainSink(HWND mainHwnd);
    // Hands over what is still pending.
    ~MainSink() override;

    bool isChecked(int id) override;
    std::string searchText(std::size_t limit) override;
    void clearStatusLine() override;
    void clearResultList() override;
    void setTitle(std::string_view title) override;
    int findHistoryItem(int combo, std::string_view text) override;
    void appendHistoryItem(int combo, std::string_view text) override;
    // Appending one item per cross-thread send would make the list the slowest part of a search:
    // items are counted here against the list's capacity (32,767, the window layer's limit) and
    // handed over in batches, at the latest 20 ms after the first of a batch and always before
    // any other call, so the window sees everything in the order the worker gave it. The answer
    // is the index the item gets, or LIT_MEMERROR once the list is full.
    //
    // A full batch is sent by a thread of the sink's own, and the search goes on meanwhile: the
    // list measures every line it takes, which took as long as the search itself while the
    // worker waited. One batch is on its way at most: items counted while the list still takes
    // one go with the next, so the worker never waits for the list during a search. Every other
    // call waits until the batch on its way is taken, and sends the rest itself. The main window
    // only posts to the worker, so the worker's wait never holds up the window.
    int insertListItem() override;
    void postSearchState(int state) override;
    // Progress arrives far faster than anyone can read it: the newest count and path wait in a
    // slot, and a UM_PROGRESS is posted only when the window has taken the previous one, so the
    // queue never holds more than one and the search never waits for the window.
    void postProgress(std::uint32_t count, std::string text) override;
    void restoreIfMinimised() override;
    void setStatusText(std::string_view text) override;
    void showWaitPointer(bool wait) override;

    // Hands the items counted so far to the list, and returns once it has taken them. Every other
    // call does this first.
    void flush();

private:
    // The pending items to the sender thread, unless the batch before them is still on its way.
    void handOver();
    // Waits until the batch on its way, if any, is taken, and counts what the list refused.
    void settle(std::unique_lock<std::mutex>& guard);
    // What the list refused of `given` items, of which it took `taken`, is counted off.
    void countTaken(int given, int taken);
    void sendBatches();
    void stopSender();

    HWND main_;
    HWND list_;
    int items_ = -1;        // items the list holds with those pending; -1 until known
    int pending_ = 0;       // items counted and not yet handed over
    bool refused_ = false;  // the list took fewer than it was given
    std::chrono::steady_clock::time_point batchStart_{};

    std::thread sender_;
    std::mutex lock_;
    std::condition_variable wake_;
    // Items of the batch being sent, 0 when none is: set under lock_, read without it too.
    std::atomic<int> onItsWay_{0};
    int answered_ = 0;      // under lock_: items of the last batch sent, and how many were taken
    int taken_ = 0;
    bool quit_ = false;
};

// Sent by MainSink to the main window: mp1 items to append to the result list at its end.
// Answers how many the list took.
constexpr ULONG UM_APPENDITEMS = WM_USER + 200;

// The main window's side of the progress slot (UM_PROGRESS): the newest count and path, and
// re-arms the posting. User-interface thread.
void takeProgress(std::uint32_t* count, std::string* text);
