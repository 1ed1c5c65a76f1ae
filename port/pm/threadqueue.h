// Stands in for PM's per-thread message queue; relies on a mutex, a condition variable and Qt events.
// Internal to the port.
#pragma once

#include "pmdef.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace pm::detail {

// A message sent across threads: the receiver fills result and sets done.
struct SentCall {
    std::function<MRESULT()> fn;   // a call to run instead of a window procedure
    MRESULT result = 0;
    bool done = false;             // guarded by the waiter's queue lock
    std::shared_ptr<class ThreadQueue> waiter;
};

struct QueueItem {
    HWND hwnd = 0;
    ULONG msg = 0;
    MPARAM mp1 = 0;
    MPARAM mp2 = 0;
    std::shared_ptr<SentCall> sent;   // null for a posted message
    bool shutdown = false;            // a WM_QUIT that ends the session, not one loop
};

// The queue of one thread. Every thread that sends or waits has one (made on first use); it
// receives posted messages only after WinCreateMsgQueue.
class ThreadQueue : public std::enable_shared_from_this<ThreadQueue> {
public:
    explicit ThreadQueue(bool ui);
    ~ThreadQueue();

    // The calling thread's queue.
    static std::shared_ptr<ThreadQueue> current();
    // Wakes every queue's waiters (a thread ended).
    static void wakeAll();
    // The desktop session ends: WM_QUIT to every queue that has not cancelled shutdowns.
    static void quitForShutdown();
    // Whether quitForShutdown has run: the session is ending.
    static bool shutdownStarted();

    // Queues an item; false when the queue takes no posts (not created or destroyed).
    bool post(QueueItem item);
    // A sent item for another thread; false when the queue is gone (the send answers 0).
    bool postSent(QueueItem item);

    // Handles sent items until done() holds (checked under the lock). Posted items stay queued.
    void waitUntil(const std::function<bool()>& done);
    // Worker loop: the next posted item, handling sent ones meanwhile.
    QueueItem nextPosted();
    // User-interface thread: handles the oldest item, if any.
    void handleOne();

    // Completes a sent call and wakes its waiter.
    static void complete(const std::shared_ptr<SentCall>& call, MRESULT result);
    // Drops every item for the window (sends answer 0).
    void dropFor(HWND hwnd);
    // Ends the queue: pending sends answer 0, later posts fail.
    void close();

    bool ui() const { return ui_; }
    bool accepting() const { return accepting_; }
    void setAccepting(bool on);
    HMQ id = 0;
    TID tid = 0;
    HAB hab = 0;
    std::atomic<bool> cancelShutdown{false};

    std::mutex lock;
    std::condition_variable wake;

private:
    void handle(QueueItem& item);
    bool ui_;
    bool accepting_ = false;
    bool closed_ = false;
    std::deque<QueueItem> items_;
};

}  // namespace pm::detail
