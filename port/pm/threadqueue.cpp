// Stands in for PM's per-thread message queue; relies on std::mutex, condition variables, Qt events.
#include "threadqueue.h"

#include "application.h"
#include "pmthread.h"
#include "window.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace pm::detail {

namespace {

// Gives each thread a queue for posted messages and for calls sent from other threads. Posted
// items wait until the thread fetches them, while sent calls are also run inside waitUntil, so two
// threads sending to each other do not block for good. A sender's result is written under the lock
// of its own queue, which then wakes it. The registry holds weak references for waking or quitting
// all queues, and a queue closes when its thread ends.
std::mutex& registryLock()
{
    static std::mutex m;
    return m;
}

std::vector<std::weak_ptr<ThreadQueue>>& registry()
{
    static std::vector<std::weak_ptr<ThreadQueue>> r;
    return r;
}

// Closes the thread's queue when the thread ends, so senders waiting on it are released.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder()
    {
        if (queue)
            queue->close();
    }
};

}  // namespace

ThreadQueue::ThreadQueue(bool ui) : ui_(ui) {}

ThreadQueue::~ThreadQueue() = default;

std::shared_ptr<ThreadQueue> ThreadQueue::current()
{
    thread_local QueueHolder holder;
    if (!holder.queue) {
        holder.queue = std::make_shared<ThreadQueue>(isUiThread());
        holder.queue->tid = currentThreadId();
        std::lock_guard<std::mutex> guard(registryLock());
        auto& r = registry();
        // Queues of ended threads are swept out whenever a new one is added, which keeps the
        // registry from growing.
        r.erase(std::remove_if(r.begin(), r.end(), [](const auto& w) { return w.expired(); }),
                r.end());
        r.push_back(holder.queue);
    }
    return holder.queue;
}

void ThreadQueue::wakeAll()
{
    // Strong references keep the queues alive after the registry lock is released, so that lock is
    // not held while a queue's own lock is taken.
    std::vector<std::shared_ptr<ThreadQueue>> queues;
    {
        std::lock_guard<std::mutex> guard(registryLock());
        for (auto& w : registry())
            if (auto q = w.lock())
                queues.push_back(q);
    }
    for (auto& q : queues) {
        std::lock_guard<std::mutex> guard(q->lock);
        q->wake.notify_all();
    }
}

namespace {
std::atomic<bool> shuttingDown{false};
}  // namespace

bool ThreadQueue::shutdownStarted()
{
    return shuttingDown.load();
}

void ThreadQueue::quitForShutdown()
{
    shuttingDown = true;
    std::vector<std::shared_ptr<ThreadQueue>> queues;
    {
        std::lock_guard<std::mutex> guard(registryLock());
        for (auto& w : registry())
            if (auto q = w.lock())
                queues.push_back(q);
    }
    for (auto& q : queues)
        if (!q->cancelShutdown)
            q->post(QueueItem{0, WM_QUIT, 0, 0, nullptr, true});
}

void ThreadQueue::setAccepting(bool on)
{
    std::lock_guard<std::mutex> guard(lock);
    // Once closed, a queue cannot be made to accept items again.
    accepting_ = on && !closed_;
}

// After false the item was not stored, so nothing here will ever complete a call it carries.
bool ThreadQueue::post(QueueItem item)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!accepting_ || closed_)
            return false;
        items_.push_back(std::move(item));
        wake.notify_all();
    }
    // The UI thread sits in Qt's event loop rather than on the condition variable, so it needs an
    // event to come and drain the queue.
    if (ui_)
        postDrain();
    return true;
}

bool ThreadQueue::postSent(QueueItem item)
{
    return post(std::move(item));
}

void ThreadQueue::complete(const std::shared_ptr<SentCall>& call, MRESULT result)
{
    if (!call->waiter) {
        call->result = result;
        call->done = true;
        return;
    }
    // The waiter tests done under this same lock; setting it here means the wakeup cannot fall
    // between its test and its wait.
    std::lock_guard<std::mutex> guard(call->waiter->lock);
    call->result = result;
    call->done = true;
    call->waiter->wake.notify_all();
}

void ThreadQueue::handle(QueueItem& item)
{
    if (item.sent) {
        MRESULT r = item.sent->fn ? item.sent->fn() : callProc(item.hwnd, item.msg, item.mp1, item.mp2);
        complete(item.sent, r);
        return;
    }
    if (item.msg == WM_QUIT && ui_) {
        if (item.shutdown)
            uiShutdown();
        else
            uiQuit();
        return;
    }
    callProc(item.hwnd, item.msg, item.mp1, item.mp2);
}

// The done test runs with the queue's lock held, so it must not take that lock itself.
void ThreadQueue::waitUntil(const std::function<bool()>& done)
{
    std::unique_lock<std::mutex> guard(lock);
    while (!done()) {
        // Only sent calls are picked out, from any position; posted messages stay queued in their
        // order.
        auto it = std::find_if(items_.begin(), items_.end(),
                               [](const QueueItem& i) { return i.sent != nullptr; });
        if (it != items_.end()) {
            QueueItem item = std::move(*it);
            items_.erase(it);
            // Unlocked while the call runs, because its handler may post to this very queue and
            // the mutex is not recursive.
            guard.unlock();
            handle(item);
            guard.lock();
            continue;
        }
        wake.wait(guard);
    }
}

QueueItem ThreadQueue::nextPosted()
{
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        if (!items_.empty()) {
            QueueItem item = std::move(items_.front());
            items_.pop_front();
            if (item.sent) {
                guard.unlock();
                handle(item);
                guard.lock();
                continue;
            }
            return item;
        }
        // A closed and empty queue gives WM_QUIT on each call, so a message loop ends instead of
        // waiting forever.
        if (closed_)
            return QueueItem{0, WM_QUIT, 0, 0, nullptr};
        wake.wait(guard);
    }
}

void ThreadQueue::handleOne()
{
    QueueItem item;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (items_.empty())
            return;
        item = std::move(items_.front());
        items_.pop_front();
    }
    handle(item);
}

// Removes what is still queued for a window. Senders among the dropped items get the result 0
// rather than waiting for a handler that will not run.
void ThreadQueue::dropFor(HWND hwnd)
{
    std::vector<QueueItem> dropped;
    {
        std::lock_guard<std::mutex> guard(lock);
        auto it = std::stable_partition(items_.begin(), items_.end(),
                                        [hwnd](const QueueItem& i) { return i.hwnd != hwnd; });
        std::move(it, items_.end(), std::back_inserter(dropped));
        items_.erase(it, items_.end());
    }
    // Done after unlocking, since complete takes the waiter's lock, which may belong to this same
    // queue.
    for (auto& i : dropped)
        if (i.sent)
            complete(i.sent, 0);
}

void ThreadQueue::close()
{
    std::deque<QueueItem> left;
    {
        std::lock_guard<std::mutex> guard(lock);
        closed_ = true;
        accepting_ = false;
        // Items are swapped out in the step that stops new ones, so no sent call can slip in and
        // be left unanswered.
        left.swap(items_);
        wake.notify_all();
    }
    for (auto& i : left)
        if (i.sent)
            complete(i.sent, 0);
}

}  // namespace pm::detail
