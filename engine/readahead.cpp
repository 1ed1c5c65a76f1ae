// The read-ahead's pool of readers: the threads started for a search and ended with it, each
// reader's loop (a level's files before the levels below it, down the chain of first
// subdirectories it lists, within the bound on the files held), the wake-ups of idle readers, and
// the levels the walk releases to the reader that made them to free. The levels and their listings
// are readaheadlevels.cpp's, the files' jobs and the hand-over of their matches readaheadjobs.cpp's,
// the walk's commit of a file readaheadreplay.cpp's, and the reader count and budgets
// readaheadbudget.cpp's.
#include "readaheadshared.h"

#include "matchstore.h"
#include "scanner.h"
#include "sharedrecords.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include <sched.h>
#include <unistd.h>

int SearchThreads = 0;
std::size_t ReadAheadKept = 0;
ReadAhead* ActiveReadAhead = nullptr;

namespace {

// Matches all readers keep, together, beyond which a reader waits before it keeps more of a file
// the walk is not committing yet. As many as the store takes when it keeps its records: more would
// never be listed. A sink that keeps none has no bound: twice that, 8 MiB, so that readers stay
// ahead of a walk that commits match by match (four times that was no faster, and each reader's
// heap arena kept what the walk freed of it).
constexpr std::size_t kMaxStored = static_cast<std::size_t>(kMaxRecords) + 1;
constexpr std::size_t kMaxStreamed = 2 * kMaxStored;

}  // namespace

bool ReadAhead::mayList() const
{
    return held_ < kMaxHeld;
}

bool ReadAhead::hasWork() const
{
    return !work_.empty() || (!toMake_.empty() && mayList());
}

ReadAhead::ReadAhead(int threads, const ScanPattern& pattern, bool streams)
    : pattern_(pattern), firstOnly_(FirstOnly != 0), tallies_(TallyOnly != 0),
      budget_(ReadAheadKept > 0 ? ReadAheadKept : streams ? kMaxStreamed : kMaxStored)
{
    const std::size_t readers = readersThatFit(static_cast<std::size_t>(std::max(threads, 1)));
    // The walk shares its table with the program, and with readers that cannot have their own.
    sharedRoom_ = keptDirectories(readers + 1);
    walkLevels_.setRoom(sharedRoom_);
    threadLevels_ = &walkLevels_;
    // Fewer readers than asked for when the system gives no more; with none, ok() tells the
    // search run to go alone.
    try {
        readers_.reserve(readers);
    } catch (...) {
        return;
    }
    released_.reset(new (std::nothrow) Released[readers]);
    releasedCount_ = released_ ? readers : 0;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return;
    pthread_attr_setstacksize(&attr, kReaderStack);
    for (std::size_t i = 0; i < readers; ++i) {
        pthread_t t;
        if (pthread_create(&t, &attr, readerMain, this) != 0)
            break;
        readers_.push_back(t);
    }
    pthread_attr_destroy(&attr);
}

void* ReadAhead::readerMain(void* self)
{
    try {
        static_cast<ReadAhead*>(self)->readerLoop();
    } catch (...) {
        // Whatever a reader did not finish is the walk's: its jobs are Done or not taken, its
        // listings made or still to make.
    }
    ReadAhead& ra = *static_cast<ReadAhead*>(self);
    if (readerIndex_ >= 0) {
        // What is released to it from now on the walk frees; what was is freed here.
        ra.released_[static_cast<std::size_t>(readerIndex_)].running.store(false);
        ra.freeReleased(readerIndex_);
    }
    return nullptr;
}

void ReadAhead::release(std::shared_ptr<Listing>&& listing)
{
    if (!listing)
        return;
    const int maker = listing->maker;
    if (maker < 0 || static_cast<std::size_t>(maker) >= releasedCount_) {
        listing.reset();
        return;
    }
    Released& to = released_[static_cast<std::size_t>(maker)];
    Listing* const l = listing.get();
    l->released = std::move(listing);
    l->nextReleased = to.head.load(std::memory_order_relaxed);
    while (!to.head.compare_exchange_weak(l->nextReleased, l)) {
    }
    // A reader that ended meanwhile no longer frees: whatever is on its list is taken back here.
    if (!to.running.load())
        freeReleased(maker);
}

void ReadAhead::freeReleased(int reader)
{
    Released& from = released_[static_cast<std::size_t>(reader)];
    for (Listing* l = from.head.exchange(nullptr); l;) {
        Listing* const next = l->nextReleased;
        std::shared_ptr<Listing> last = std::move(l->released);
        l = next;
    }
}

ReadAhead::~ReadAhead()
{
    live_.store(false, std::memory_order_relaxed);
    {
        std::lock_guard<Lock> guard(lock_);
        quit_ = true;
    }
    workCv_.notify_all();
    roomCv_.notify_all();
    for (pthread_t t : readers_)
        pthread_join(t, nullptr);
    for (std::size_t i = 0; i < releasedCount_; ++i)
        freeReleased(static_cast<int>(i));
    threadLevels_ = nullptr;
}

void ReadAhead::readerLoop()
{
    // One read buffer per reader for the whole search, and a table of descriptors of its own,
    // without the copies of what the process had open: another thread's closing a pipe or a file
    // is never held up by a reader.
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kReadBufferSize]);
    bool own = false;
#if !defined(__SANITIZE_THREAD__)
    // (ThreadSanitizer keeps one record of descriptors for the process, and would take the same
    // number in two tables for one descriptor shared between threads.)
    if (unshare(CLONE_FILES) == 0) {
        close_range(3, ~0U, 0);
        own = true;
    }
#endif
    OpenLevels levels;
    levels.setRoom(own ? keptDirectories(1) : sharedRoom_);
    threadLevels_ = &levels;
    const int index = nextReader_.fetch_add(1);
    readerIndex_ = static_cast<std::size_t>(index) < releasedCount_ ? index : -1;
    const int me = readerIndex_;
    std::string host;
    dos::FindEntry scratch;
    std::unique_lock<Lock> guard(lock_);
    for (;;) {
        if (quit_)
            return;
        if (me >= 0 && released_[static_cast<std::size_t>(me)].head.load(std::memory_order_relaxed)) {
            guard.unlock();
            freeReleased(me);
            guard.lock();
            continue;
        }
        if (!hasWork()) {
            if (!toMake_.empty())
                blocked_.store(true);   // at the bound: woken when the walk has caught up
            ++idle_;
            workCv_.wait(guard, [this] { return quit_ || hasWork(); });
            --idle_;
            continue;
        }
        // What the walk reaches first: a level's files before the levels below it.
        const bool list = !toMake_.empty() && mayList()
                          && (work_.empty() || (*toMake_.begin())->key < (*work_.begin())->key);
        std::shared_ptr<Listing> listing;
        if (list) {
            listing = toMake_.extract(toMake_.begin()).value();
            std::uint8_t foreseen = Foreseen;
            if (!listing->stage.compare_exchange_strong(foreseen, Making))
                continue;   // the walk got there first and makes it itself
            // Down the chain of first subdirectories: each level's files, then the level the walk
            // enters next, all with a directory this reader has just opened, and no set of the
            // readers' to go through. The other subdirectories are left to the others. The lock
            // is taken once a level, to make its work known.
            guard.unlock();
            bool memory = true;
            while (listing) {
                makeListing(*listing, true);
                std::shared_ptr<Listing> next;
                guard.lock();
                const std::size_t more = publish(listing, &next);
                finishMaking(listing);
                wake(more);
                const bool queued = listing->queued;
                guard.unlock();
                // Short of memory: the walk lists that level itself, and what follows.
                memory = !listing->failed;
                if (memory && listing->nextJob.load() < listing->jobCount)
                    memory = takeJobs(*listing, buffer.get(), host, scratch, guard);
                if (queued && listing->nextJob.load() >= listing->jobCount) {
                    guard.lock();
                    unqueue(*listing);
                    guard.unlock();
                }
                if (me >= 0 && released_[static_cast<std::size_t>(me)].head.load(std::memory_order_relaxed))
                    freeReleased(me);
                if (!memory || !live_.load(std::memory_order_relaxed)) {
                    if (next) {
                        guard.lock();
                        giveBack(next);
                        guard.unlock();
                    }
                    break;
                }
                listing = std::move(next);
            }
            guard.lock();
            if (!memory)
                return;
            continue;
        }
        listing = *work_.begin();
        guard.unlock();
        const bool memory = takeJobs(*listing, buffer.get(), host, scratch, guard);
        guard.lock();
        if (listing->nextJob.load() >= listing->jobCount)
            unqueue(*listing);
        listing.reset();
        if (!memory)
            return;   // short of memory: one reader fewer, and the walk does what is left
    }
}

void ReadAhead::wake(std::size_t work)
{
    // One reader for each piece of work, not all: the others would only take the lock to find
    // nothing left.
    for (std::size_t i = 0, n = std::min<std::size_t>(work, static_cast<std::size_t>(idle_)); i < n; ++i)
        workCv_.notify_one();
}
