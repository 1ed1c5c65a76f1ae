// Stands in for the run-time threads, DosWaitThread and DosSetPriority; relies on pthreads, nice.
#include "pmthread.h"

#include "threadqueue.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

using namespace pm::detail;

namespace {

// Shared by the thread, the table and a waiter; the table keeps it after the thread ends, until
// DosWaitThread() has joined it.
struct ThreadRecord {
    pthread_t thread{};
    std::atomic<bool> done{false};
    void (*fn)(void*) = nullptr;
    void* arg = nullptr;
    TID tid = 0;
};

std::mutex& threadLock()
{
    static std::mutex m;
    return m;
}
std::map<TID, std::shared_ptr<ThreadRecord>>& threads()
{
    static std::map<TID, std::shared_ptr<ThreadRecord>> t;
    return t;
}
// Numbering starts at 2 because 1 is kept for the first thread that asks for its id.
std::atomic<TID> gNextTid{2};
thread_local TID tThreadId = 0;

thread_local int tLevel = 0;
thread_local ULONG tClass = PRTYC_REGULAR;

// Marks the thread ended when it returns or calls _endthread (thread_local destructors run then).
struct EndMarker {
    std::shared_ptr<ThreadRecord> record;
    ~EndMarker()
    {
        if (record) {
            record->done = true;
            ThreadQueue::wakeAll();
        }
    }
};
thread_local EndMarker tEndMarker;

void* threadMain(void* p)
{
    // pthread_create passes one raw pointer, so the shared pointer travels in a heap copy that the
    // new thread frees.
    auto* holder = static_cast<std::shared_ptr<ThreadRecord>*>(p);
    std::shared_ptr<ThreadRecord> record = *holder;
    delete holder;
    // Set before the thread's function runs, so currentThreadId() returns the id _beginthread()
    // gave out instead of drawing a new one.
    tThreadId = record->tid;
    tEndMarker.record = record;
    record->fn(record->arg);
    return nullptr;
}

int niceFor(ULONG cls, int level)
{
    // In whole-number division, level 0 gives 19 - 3/4 = 19, level 1 gives 18 and level 31 gives
    // 19 - 34/4 = 11. The other classes get 0 whatever their level.
    if (cls == PRTYC_IDLETIME)
        return 19 - (level + 3) / 4;
    return 0;
}

}  // namespace

TID currentThreadId()
{
    if (!tThreadId) {
        static std::once_flag first;
        bool isFirst = false;
        std::call_once(first, [&] { isFirst = true; });
        tThreadId = isFirst ? 1 : gNextTid++;
    }
    return tThreadId;
}

int _beginthread(void (*fn)(void*), void*, unsigned stackSize, void* arg)
{
    if (!fn)
        return -1;
    currentThreadId();   // the program's first thread is 1
    auto record = std::make_shared<ThreadRecord>();
    record->fn = fn;
    record->arg = arg;
    record->tid = gNextTid++;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // A request for 64 KiB is raised to 8 MiB; one above 8 MiB is kept.
    std::size_t size = std::max<std::size_t>(stackSize, 8u << 20);
    pthread_attr_setstacksize(&attr, size);
    {
        std::lock_guard<std::mutex> guard(threadLock());
        threads()[record->tid] = record;
    }
    auto* holder = new std::shared_ptr<ThreadRecord>(record);
    int rc = pthread_create(&record->thread, &attr, threadMain, holder);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete holder;
        std::lock_guard<std::mutex> guard(threadLock());
        threads().erase(record->tid);
        return -1;
    }
    return static_cast<int>(record->tid);
}

void _endthread()
{
    pthread_exit(nullptr);
}

ULONG DosWaitThread(TID* tid, ULONG option)
{
    if (!tid)
        return ERROR_INVALID_THREADID;
    std::shared_ptr<ThreadRecord> record;
    {
        std::lock_guard<std::mutex> guard(threadLock());
        auto it = threads().find(*tid);
        if (it == threads().end())
            return ERROR_INVALID_THREADID;
        record = it->second;
    }
    if (option == DCWW_NOWAIT && !record->done)
        return ERROR_THREAD_NOT_TERMINATED;
    if (record->tid == currentThreadId())
        return ERROR_INVALID_THREADID;
    // Sent messages are still handled while waiting, so a thread that must send to this one before
    // it ends can finish.
    ThreadQueue::current()->waitUntil([&record] { return record->done.load(); });
    // done is set while the thread is still running its destructors; the join waits for its real
    // end and frees its resources.
    pthread_join(record->thread, nullptr);
    std::lock_guard<std::mutex> guard(threadLock());
    threads().erase(record->tid);
    return 0;
}

ULONG DosSetPriority(ULONG scope, ULONG priorityClass, LONG delta, ULONG id)
{
    if (scope != PRTYS_THREAD || (id != 0 && id != currentThreadId()))
        return ERROR_INVALID_THREADID;
    if (priorityClass > PRTYC_REGULAR)
        return ERROR_INVALID_PCLASS;
    // A new class restarts the level at 0 before delta is added. With the same class or
    // PRTYC_NOCHANGE delta adds to the level so far: 30 and a delta of 5 is held at 31.
    if (priorityClass != PRTYC_NOCHANGE && priorityClass != tClass) {
        tClass = priorityClass;
        tLevel = 0;
    }
    tLevel = std::clamp(tLevel + static_cast<int>(delta), 0, 31);
    int nice = niceFor(tClass, tLevel);
    pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
    // Raising a thread above its current nice value needs privileges: stay where we are then.
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(self), nice) != 0)
        return 0;
    return 0;
}
