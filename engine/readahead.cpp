#include "readahead.h"

#include "exclude.h"
#include "matchstore.h"
#include "pathspec.h"
#include "scanner.h"
#include "searchsink.h"
#include "sharedrecords.h"
#include "walker.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

int SearchThreads = 0;
std::size_t ReadAheadKept = 0;
ReadAhead* ActiveReadAhead = nullptr;

namespace {

// Matches a reader hands over to the walk at once while it goes on scanning a file: a lock and a
// wake-up per chunk cost little beside the commit of its matches (about 128 bytes each: 64 KiB).
constexpr std::size_t kChunk = 512;
// Matches all readers keep, together, beyond which a reader waits before it keeps more of a file
// the walk is not committing yet. As many as the store takes when it keeps its records: more would
// never be listed. A sink that keeps none has no bound: twice that, 8 MiB, so that readers stay
// ahead of a walk that commits match by match (four times that was no faster, and each reader's
// heap arena kept what the walk freed of it).
constexpr std::size_t kMaxStored = static_cast<std::size_t>(kMaxRecords) + 1;
constexpr std::size_t kMaxStreamed = 2 * kMaxStored;
// Chunks of the file the walk commits that its reader may hand over before the walk takes them.
constexpr std::size_t kHeadChunks = 16;
// Files the readers may hold ahead of the walk (listed, not yet committed): beyond it they make no
// more listings until the walk catches up, so a huge tree costs no more memory. Levels foreseen
// beyond the second bound are listed by the walk itself.
constexpr std::size_t kMaxHeld = 16384;
constexpr std::size_t kMaxForeseen = 65536;
// Polls of a job before the request worker sleeps on it: most files are done within them, and a
// wake-up costs more than the wait.
constexpr int kSpins = 4000;
// Files a reader takes at once from a level.
constexpr std::size_t kBatch = 8;
// The longest stretch of names a thread opens a level by at once, below the nearest level it has
// open: well within a path's limit, and room for the longest name.
constexpr std::size_t kStretch = 2048;
// A reader's stack. Its deepest path, a listing or a block scan, needs a few kilobytes; the
// default of a thread (8 MiB) would be reserved for each reader, and an address-space limit
// that a search alone fits in would not hold the readers' stacks.
constexpr std::size_t kReaderStack = 512 * 1024;
// The heap arena the C library may give a thread of its own: 64 MiB of addresses reserved on a
// 64-bit system. A reader costs its stack and, unless threads share the arenas there are, one.
constexpr std::size_t kArenaAddressSpace = std::size_t{64} << 20;
// Under an address-space limit: an arena for each eighth of a GiB of it, at least one.
constexpr std::uint64_t kAddressSpacePerArena = std::uint64_t{512} << 20;

// Set by fitThreadsToAddressSpace.
bool arenasShared = false;
std::uint64_t programThreadRoom = 0;   // the stacks of the program's own threads

// The soft address-space limit, 0 without one.
std::uint64_t addressSpaceLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 0;
    return limit.rlim_cur;
}

// The readers that fit an address-space limit (all of them without one): the room of the
// program's own threads stays free, and half of the space left stays the walk's, so the
// read-ahead never takes what the search itself and the window need.
std::size_t readersThatFit(std::size_t wanted)
{
    const std::uint64_t limit = addressSpaceLimit();
    if (limit == 0)
        return wanted;
    std::uint64_t used = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        unsigned long long pages = 0;
        if (std::fscanf(statm, "%llu", &pages) == 1)
            used = pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
        std::fclose(statm);
    }
    used += programThreadRoom;
    const std::uint64_t left = limit > used ? limit - used : 0;
    const std::size_t cost = kReaderStack + (arenasShared ? 0 : kArenaAddressSpace);
    return static_cast<std::size_t>(std::min<std::uint64_t>(wanted, left / 2 / cost));
}


inline void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

}  // namespace

void fitThreadsToAddressSpace(int programThreads)
{
    const std::uint64_t limit = addressSpaceLimit();
    if (limit == 0)
        return;
    const auto arenas = static_cast<int>(std::clamp<std::uint64_t>(limit / kAddressSpacePerArena, 1, 64));
    arenasShared = mallopt(M_ARENA_MAX, arenas) == 1;
    std::size_t stack = std::size_t{8} << 20;
    pthread_attr_t attr;
    if (pthread_getattr_default_np(&attr) == 0) {
        std::size_t size = 0;
        if (pthread_attr_getstacksize(&attr, &size) == 0 && size > 0)
            stack = size;
        pthread_attr_destroy(&attr);
    }
    programThreadRoom = static_cast<std::uint64_t>(std::max(programThreads, 0)) * stack;
}

int coresOfQuota(std::string_view quota, std::string_view period)
{
    auto number = [](std::string_view text, long long* value) {
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.remove_suffix(1);
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
        return ec == std::errc{} && end == text.data() + text.size();
    };
    long long q = 0, p = 0;
    if (!number(quota, &q) || !number(period, &p) || q <= 0 || p <= 0)
        return 0;   // "max", -1 (no quota) or unreadable
    const long long cores = q / p + (q % p != 0 ? 1 : 0);
    return static_cast<int>(std::min<long long>(cores, 1 << 20));
}

namespace {

std::string readSmallFile(const std::string& path)
{
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "re")) {
        char buffer[256];
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
        text.assign(buffer, n);
        std::fclose(f);
    }
    return text;
}

// The cores the CPU quota of the process's control group allows (cgroup v2's cpu.max, or v1's
// cfs quota), the tightest of its own group and those above it; 0 without a quota.
int quotaCores()
{
    const std::string groups = readSmallFile("/proc/self/cgroup");
    int best = 0;
    auto take = [&best](int cores) {
        if (cores > 0 && (best == 0 || cores < best))
            best = cores;
    };
    std::size_t pos = 0;
    while (pos < groups.size()) {
        std::size_t end = groups.find('\n', pos);
        if (end == std::string::npos)
            end = groups.size();
        const std::string_view line(groups.data() + pos, end - pos);
        pos = end + 1;
        // "id:controllers:path"
        const std::size_t a = line.find(':');
        const std::size_t b = a == std::string_view::npos ? a : line.find(':', a + 1);
        if (b == std::string_view::npos)
            continue;
        const std::string_view controllers = line.substr(a + 1, b - a - 1);
        std::string path(line.substr(b + 1));
        if (path.find("..") != std::string::npos)
            continue;
        if (controllers.empty()) {
            for (std::string dir = path;;) {
                const std::string max = readSmallFile("/sys/fs/cgroup" + dir + (dir.ends_with('/') ? "" : "/") + "cpu.max");
                const std::size_t space = max.find(' ');
                if (space != std::string::npos)
                    take(coresOfQuota(std::string_view(max).substr(0, space), std::string_view(max).substr(space + 1)));
                const std::size_t slash = dir.rfind('/');
                if (dir.size() <= 1 || slash == std::string::npos)
                    break;
                dir.resize(slash == 0 ? 1 : slash);
            }
            continue;
        }
        bool cpu = false;
        for (std::size_t c = 0; c <= controllers.size();) {
            std::size_t comma = controllers.find(',', c);
            if (comma == std::string_view::npos)
                comma = controllers.size();
            cpu = cpu || controllers.substr(c, comma - c) == "cpu";
            c = comma + 1;
        }
        if (!cpu)
            continue;
        const std::string dir = "/sys/fs/cgroup/" + std::string(controllers) + (path == "/" ? "" : path) + "/";
        take(coresOfQuota(readSmallFile(dir + "cpu.cfs_quota_us"), readSmallFile(dir + "cpu.cfs_period_us")));
    }
    return best;
}

}  // namespace

int usableCores()
{
    int cores = 0;
    cpu_set_t* set = nullptr;
    for (int size = 1024; size <= (1 << 18) && cores == 0; size *= 4) {
        set = CPU_ALLOC(size);
        if (!set)
            break;
        const std::size_t bytes = CPU_ALLOC_SIZE(size);
        if (sched_getaffinity(0, bytes, set) == 0)
            cores = CPU_COUNT_S(bytes, set);
        CPU_FREE(set);
        if (errno != EINVAL)
            break;
    }
    if (cores <= 0)
        cores = static_cast<int>(std::thread::hardware_concurrency());
    const int quota = quotaCores();
    if (quota > 0)
        cores = std::min(cores, quota);
    return std::max(cores, 1);
}

int searchThreadCount()
{
    if (SearchThreads > 0)
        return SearchThreads;
    // A reader per core the process may run on (its affinity mask, its control group's quota, not
    // the machine's cores), at least three: with the readers doing the scanning, the walk is idle
    // most of the time, and on two cores a third reader fills the time the others wait for the
    // walk or the disk. Past four cores the walk and the output get a core of their own again: on
    // fifteen, a reader on every core made a search with many matches a tenth slower. One core
    // reads alone: read-ahead there only adds the hand-overs.
    const int cores = usableCores();
    return cores == 1 ? 1 : cores > 4 ? cores - 1 : std::max(cores, 3);
}

int ReadAhead::LevelSpec::openDirectory(std::string* hostDir, bool* atRoot) const
{
    if (!parentDirs)
        return dos::openSearchDirectory(searchPath, hostDir, atRoot);
    *atRoot = false;
    return dos::openListedDirectory(parentDirectory, *parentDirs, parentIndex, hostDir);
}

thread_local ReadAhead::OpenLevels* ReadAhead::threadLevels_ = nullptr;

std::size_t ReadAhead::keptDirectories(std::size_t sharers)
{
    struct rlimit limit;
    const rlim_t allowed = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
    return static_cast<std::size_t>(
        std::min<rlim_t>(allowed / 8 / std::max<std::size_t>(sharers, 1), OpenLevels::kMost));
}

std::uint64_t ReadAhead::Listing::newSerial()
{
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

ReadAhead::Listing::~Listing()
{
    // Matches of files the walk never committed.
    for (std::size_t i = 0; i < jobCount; ++i) {
        Job& job = jobs[i];
        std::size_t left = job.matches.size();
        while (Chunk* c = job.ready) {
            job.ready = c->next;
            left += c->matches.size();
            delete c;
        }
        if (left > 0)
            job.owner->stored_.fetch_sub(left, std::memory_order_relaxed);
    }
    // The levels it holds go one after the other, not by recursion: after a stop they can be a
    // chain thousands deep, and a reader's stack is small.
    thread_local std::vector<std::shared_ptr<Listing>>* going = nullptr;
    auto hand = [](std::shared_ptr<Listing>& held) {
        if (!held)
            return;
        try {
            going->push_back(std::move(held));
        } catch (...) {
            held.reset();   // no memory for the list: by recursion after all
        }
    };
    if (going) {
        for (auto& child : children)
            hand(child);
        hand(holds);
        return;
    }
    std::vector<std::shared_ptr<Listing>> pending;
    going = &pending;
    for (auto& child : children)
        child.reset();
    holds.reset();
    while (!pending.empty()) {
        std::shared_ptr<Listing> next = std::move(pending.back());
        pending.pop_back();
    }
    going = nullptr;
}

void ReadAhead::unqueue(Listing& listing)
{
    if (listing.queued) {
        // By its key, which a level the walk made anew may share with the one foreseen.
        const auto it = work_.find(&listing);
        if (it != work_.end() && it->get() == &listing)
            work_.erase(it);
    }
    listing.queued = false;
}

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

thread_local int ReadAhead::readerIndex_ = -1;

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

const dos::DirSearch& ReadAhead::files(const Listing& listing)
{
    return listing.files;
}

const dos::DirSearch& ReadAhead::subdirectories(const Listing& listing)
{
    return listing.dirs;
}

std::size_t ReadAhead::fileCount(const Listing& listing)
{
    return listing.jobCount;
}

std::size_t ReadAhead::fileIndex(const Listing& listing, std::size_t job)
{
    return listing.jobs[job].index;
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

bool ReadAhead::takeJobs(Listing& listing, unsigned char* buffer, std::string& host, dos::FindEntry& scratch,
                         std::unique_lock<Lock>& guard)
{
    // Its files a few at a time, until they run out; each opened in the level's directory.
    bool memory = true;
    for (bool more = true; more;) {
        const std::size_t from = listing.nextJob.fetch_add(kBatch);
        if (from >= listing.jobCount)
            break;
        const std::size_t to = std::min(from + kBatch, listing.jobCount);
        // Every job taken is finished, so the walk never waits for one no reader scans.
        for (std::size_t index = from; index < to; ++index)
            memory = readJob(listing, listing.jobs[index], buffer, host, scratch, guard) && memory;
        more = memory && to < listing.jobCount;
    }
    return memory;
}

void ReadAhead::giveBack(const std::shared_ptr<Listing>& listing)
{
    // Left to the walk, which lists a level that failed itself.
    listing->failed = true;
    finishMaking(listing);
}

bool ReadAhead::readJob(const Listing& listing, Job& job, unsigned char* buffer, std::string& host,
                        dos::FindEntry& scratch, std::unique_lock<Lock>& guard)
{
    job.state.store(Taken, std::memory_order_relaxed);
    bool memory = true;
    try {
        scanJob(listing, job, buffer, host, scratch);
    } catch (...) {
        // Out of memory (for its path, its matches, in the platform layer): the request worker
        // scans this file itself, from its start.
        if (job.file != dos::kNoFile)
            dos::closeFile(job.file);
        job.file = dos::kNoFile;
        job.failed = true;
        job.paused = false;
        job.error = 0;
        // What it handed over stays the walk's; the rest is found again.
        stored_.fetch_sub(job.matches.size(), std::memory_order_relaxed);
        job.matches.clear();
        job.matches.shrink_to_fit();
        memory = false;
    }
    job.state.store(Done);
    if (waitingFor_.load() == &job) {
        guard.lock();
        done_.notify_all();
        guard.unlock();
    }
    return memory;
}

void ReadAhead::makeListing(Listing& listing, bool foreseen)
{
    listing.maker = readerIndex_;
    try {
        LevelSpec& spec = listing.spec;
        // The walk has left the level above: nobody will enter this one.
        const std::shared_ptr<Listing> up = listing.up.lock();
        if (foreseen && (!up || up->left.load(std::memory_order_acquire)))
            return;
        dos::FindEntry e;
        std::string hostDir;
        bool atRoot = false;
        int directory;
        // The status of the directory when it was opened here and is still unread.
        struct stat st;
        bool fresh = false;
        if (listing.top) {
            // By its path, once; the device and inode it has now are what others check it by.
            directory = spec.openDirectory(&hostDir, &atRoot);
            if (directory >= 0 && fstat(directory, &st) == 0) {
                listing.device = st.st_dev;
                listing.inode = st.st_ino;
                fresh = true;
            }
            if (directory >= 0)
                threadLevels_->keep(listing.serial, directory);
        } else {
            // In this thread's table, as any thread opens it again.
            directory = directoryOf(listing, &st, &fresh);
            if (up)
                up->files.hostPathOf(listing.name, &hostDir);
        }
        // Opened: what it was opened from may go.
        spec.parentDirs = nullptr;
        spec.parentDirectory = -1;
        listing.unlisted = directory < 0;
        const std::string_view pattern = std::string_view(spec.searchPath).substr(spec.namePos);
        // Short of descriptors or memory: the walk lists the level itself, or ends the search.
        if (dos::DirSearch::listLevel(directory, hostDir, atRoot, pattern, spec.mask, spec.scope, &listing.files,
                                      spec.recurse ? &listing.dirs : nullptr, fresh ? &st : nullptr)
            == dos::kNoMemory)
            throw std::bad_alloc();
        if (pattern_.length > 0) {
            // A content search scans the files that pass the criteria, and only those.
            std::vector<std::uint32_t> pass;
            for (std::size_t i = 0; i < listing.files.size(); ++i) {
                listing.files.entryAt(i, &e);
                if (!passesCriteria(e))
                    continue;
                if (isExcluded(std::string_view(spec.searchPath).substr(0, spec.namePos), spec.startLength, e.name))
                    ExcludedCount.fetch_add(1, std::memory_order_relaxed);
                else
                    pass.push_back(static_cast<std::uint32_t>(i));
            }
            listing.jobs.reset(new Job[pass.size()]);
            listing.jobCount = pass.size();
            for (std::size_t k = 0; k < pass.size(); ++k) {
                listing.jobs[k].index = pass[k];
                listing.jobs[k].firstOnly = firstOnly_;
                listing.jobs[k].tallies = tallies_;
                listing.jobs[k].owner = this;
            }
        }
        if (spec.recurse && listing.key.size() < kDeepest) {
            const std::string prefix = spec.searchPath.substr(0, spec.namePos);
            // The levels the walk will enter from here, with the search paths it will prepare.
            std::uint32_t child = 0;
            for (std::size_t i = 0; i < listing.dirs.size(); ++i) {
                listing.dirs.entryAt(i, &e);
                if (!(e.attr & dos::kAttrDirectory) || isSelfOrParent(e.name) ||
                    isExcluded(prefix, spec.startLength, e.name))
                    continue;
                auto next = std::make_shared<Listing>();
                next->key = listing.key;
                next->key.push_back(child++);
                next->spec = spec;
                next->spec.searchPath = prefix + e.name;
                next->spec.namePos = next->spec.searchPath.size() + 1;
                next->spec.searchPath += '\\';
                next->spec.searchPath += spec.childPattern.empty() ? std::string("*.*") : spec.childPattern;
                next->up = listing.shared_from_this();
                listing.dirs.identityAt(i, &next->name, &next->device, &next->inode);
                listing.children.push_back(std::move(next));
            }
        }
    } catch (...) {
        listing.failed = true;   // the walk lists the level itself
        listing.unlisted = false;
        listing.jobCount = 0;
        listing.children.clear();
    }
}

int ReadAhead::directoryOf(const Listing& listing, struct stat* opened, bool* fresh)
{
    if (const int fd = threadLevels_->find(listing.serial); fd >= 0)
        return fd;
    try {
        // The levels above that this thread has not open, up to the nearest it has or the top,
        // held while they are opened.
        std::vector<const Listing*> levels{&listing};
        std::vector<std::shared_ptr<Listing>> held;
        int directory = -1;
        while (!levels.back()->top) {
            std::shared_ptr<Listing> up = levels.back()->up.lock();
            if (!up)
                return -1;   // the walk has left the level above it
            directory = threadLevels_->find(up->serial);
            if (directory >= 0)
                break;
            levels.push_back(up.get());
            held.push_back(std::move(up));
        }
        auto it = levels.rbegin();
        if (directory < 0) {
            // The top level by its path, checked against what its maker saw there.
            const Listing& top = **it++;
            std::string host;
            bool atRoot = false;
            directory = dos::openSearchDirectory(top.spec.searchPath, &host, &atRoot);
            struct stat st;
            if (directory >= 0 && (fstat(directory, &st) != 0 || st.st_dev != top.device || st.st_ino != top.inode)) {
                dos::closeDirectory(directory);
                directory = -1;
            }
            if (directory < 0)
                return directory;
            threadLevels_->keep(top.serial, directory);
            if (&top == &listing && fresh) {
                *opened = st;
                *fresh = true;
            }
        }
        // Then down from there by the names on the way, a long stretch in one open: in a deep
        // tree a thread would otherwise open every level between the one it has and the one it
        // works in. Only the level reached is checked and kept; the listings above saw the rest.
        std::string below;
        while (it != levels.rend()) {
            below.clear();
            const Listing* reached = nullptr;
            for (; it != levels.rend(); ++it) {
                const std::string& name = (*it)->name;
                if (reached && below.size() + 1 + name.size() >= kStretch)
                    break;
                if (reached)
                    below += '/';
                below += name;
                reached = *it;
            }
            const bool own = reached == &listing && fresh;
            directory = dos::openDirectoryBelow(directory, below, reached->device, reached->inode, own ? opened : nullptr);
            if (directory < 0)
                return directory;
            threadLevels_->keep(reached->serial, directory);
            if (own)
                *fresh = true;
        }
        return directory;
    } catch (const std::bad_alloc&) {
        return dos::kNoDescriptor;
    }
}

std::size_t ReadAhead::publish(const std::shared_ptr<Listing>& listing, std::shared_ptr<Listing>* next)
{
    // A reader has no one to hand an exception to: what finds no room in the sets is left to the
    // walk, which takes a file no reader has taken and makes a level no reader has made.
    std::size_t more = 0;
    if (listing->jobCount > 0) {
        held_ += listing->jobCount;
        listing->counted = true;
        // Files its maker takes at one go need no other reader.
        if (!next || listing->jobCount > kBatch) {
            try {
                listing->queued = work_.insert(listing).second;
                more += (listing->jobCount + kBatch - 1) / kBatch;
            } catch (...) {
                listing->queued = false;
            }
        }
    }
    for (const auto& child : listing->children) {
        if (next && !*next && mayList()) {
            std::uint8_t foreseen = Foreseen;
            if (child->stage.compare_exchange_strong(foreseen, Making)) {
                *next = child;
                continue;
            }
        }
        if (toMake_.size() >= kMaxForeseen)
            break;
        try {
            toMake_.insert(child);
            ++more;
        } catch (...) {
            break;
        }
    }
    return more;
}

void ReadAhead::wake(std::size_t work)
{
    // One reader for each piece of work, not all: the others would only take the lock to find
    // nothing left.
    for (std::size_t i = 0, n = std::min<std::size_t>(work, static_cast<std::size_t>(idle_)); i < n; ++i)
        workCv_.notify_one();
}

void ReadAhead::finishMaking(const std::shared_ptr<Listing>& listing)
{
    listing->stage.store(Made, std::memory_order_release);
    if (waitingFor_.load() == listing.get())
        done_.notify_all();
}

template <class Finished, class GiveUp>
bool ReadAhead::awaitReader(const void* subject, Finished done, GiveUp giveUp)
{
    for (int i = 0; i < kSpins; ++i) {
        if (done())
            return true;
        relax();
    }
    std::unique_lock<Lock> guard(lock_);
    waitingFor_.store(subject);
    while (!done() && !giveUp())
        done_.wait_for(guard, std::chrono::milliseconds(10));
    waitingFor_.store(nullptr);
    return done();
}

void ReadAhead::waitUntilMade(Listing& listing)
{
    awaitReader(
        &listing, [&] { return listing.stage.load(std::memory_order_acquire) == Made; }, [] { return false; });
}

std::shared_ptr<ReadAhead::Listing> ReadAhead::enterLevel(const Key& key, LevelSpec spec, Listing* parent,
                                                          std::uint32_t child)
{
    // The level as its parent's listing foresaw it, taken over without the readers' lock.
    std::shared_ptr<Listing> listing;
    if (parent && child < parent->children.size())
        listing = std::move(parent->children[child]);
    // The level whose directory holds this one's, through which other threads open it.
    std::shared_ptr<Listing> above;
    if (parent)
        above = spec.parentDirs == &parent->dirs ? parent->shared_from_this() : listing;
    bool make = false;
    if (listing) {
        std::uint8_t stage = Foreseen;
        if (listing->stage.compare_exchange_strong(stage, Making))
            make = true;   // no reader has begun it: made here rather than waited for
        else if (stage == Making)
            waitUntilMade(*listing);
        const LevelSpec& f = listing->spec;
        if (f.searchPath != spec.searchPath || f.namePos != spec.namePos || f.childPattern != spec.childPattern
            || f.mask != spec.mask || f.scope != spec.scope || f.recurse != spec.recurse) {
            // The walk searches another directory here (a name that names one): the level foreseen
            // is left at once, and this one made anew.
            if (make) {
                std::lock_guard<Lock> guard(lock_);
                finishMaking(listing);
            } else {
                leaveLevel(*listing);
            }
            leaveSubtree(*listing);
            listing.reset();
            make = false;
        }
    }
    if (!listing) {
        try {
            listing = std::make_shared<Listing>();
            listing->key = key;
            listing->spec = std::move(spec);
            listing->stage.store(Making, std::memory_order_relaxed);
            // Opened again by other threads through the level above, or by its path. A level
            // below one the walk listed alone is listed alone too.
            listing->top = !listing->spec.parentDirs;
            if (!listing->top) {
                if (!above)
                    return nullptr;
                if (above.get() != parent)
                    listing->holds = above;
                listing->up = above;
                listing->spec.parentDirs->identityAt(listing->spec.parentIndex, &listing->name, &listing->device,
                                                     &listing->inode);
            }
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        make = true;
    }
    if (make) {
        makeListing(*listing, false);
        std::lock_guard<Lock> guard(lock_);
        const std::size_t more = publish(listing);
        finishMaking(listing);
        wake(more);
    }
    if (listing->failed)
        return nullptr;
    return listing;
}

bool ReadAhead::storeMatch(void* context, const BlockMatch& match)
{
    Job& job = *static_cast<Job*>(context);
    if (job.tallies && job.kept > 0) {
        job.tally.count(match.line);
        return true;
    }
    job.tally.lastLine = match.line;
    Stored s;
    s.offset = job.scan.blockOffset + match.pos;
    s.line = match.line;
    s.lineStart = job.scan.fileLineStart(match);
    s.length = static_cast<std::uint32_t>(match.length);
    s.binary = match.binary;
    s.keptLength = static_cast<std::uint8_t>(match.keptLength);
    std::memcpy(s.kept, match.kept, match.keptLength);
    job.matches.push_back(s);
    ++job.kept;
    ReadAhead& self = *job.owner;
    const std::size_t all = self.stored_.fetch_add(1, std::memory_order_relaxed) + 1;
    if (job.firstOnly)
        return false;
    if (job.matches.size() < kChunk &&
        (all < self.budget_ || self.head_.load(std::memory_order_relaxed) == &job))
        return true;
    // The walk takes over where it pauses, with its own matches committed as it scans.
    return !job.walkScans && self.handOver(job);
}

bool ReadAhead::hasRoom(const Job& job, std::size_t bound) const
{
    if (head_.load() == &job)
        return job.readyCount.load() < kHeadChunks;
    return stored_.load() < bound;
}

bool ReadAhead::handOver(Job& job)
{
    // A copy of its own size: a chunk handed over early (the readers at their bound) holds a few.
    auto* chunk = new (std::nothrow) Chunk;
    if (!chunk)
        return false;
    try {
        chunk->matches.assign(job.matches.begin(), job.matches.end());
    } catch (const std::bad_alloc&) {
        delete chunk;
        return false;
    }
    job.matches.clear();
    std::unique_lock<Lock> guard(lock_);
    *job.readyTail = chunk;
    job.readyTail = &chunk->next;
    job.readyCount.fetch_add(1);
    if (waitingFor_.load() == &job)
        done_.notify_all();
    if (hasRoom(job, budget_))
        return true;
    // Until the walk has taken a good part of what the readers keep: readers that went on at
    // each match it took would hand over a match at a time.
    roomWaiters_.fetch_add(1);
    job.waitsForRoom.store(true);   // before the look at head_, which the walk sets before it looks here
    while (live_.load(std::memory_order_relaxed) && !hasRoom(job, budget_ / 2))
        roomCv_.wait_for(guard, std::chrono::milliseconds(10));
    job.waitsForRoom.store(false);
    roomWaiters_.fetch_sub(1);
    return live_.load(std::memory_order_relaxed);
}

ReadAhead::Chunk* ReadAhead::takeReady(Job& job)
{
    if (job.readyCount.load(std::memory_order_acquire) == 0)
        return nullptr;
    Chunk* taken;
    {
        std::lock_guard<Lock> guard(lock_);
        taken = job.ready;
        job.ready = nullptr;
        job.readyTail = &job.ready;
        // The head's reader waits only with all the chunks it may hand over not taken.
        if (job.readyCount.exchange(0) >= kHeadChunks && roomWaiters_.load() > 0)
            roomCv_.notify_all();
    }
    return taken;
}

void ReadAhead::released(std::size_t matches)
{
    if (matches == 0)
        return;
    if (stored_.fetch_sub(matches) - matches < budget_ / 2 && roomWaiters_.load() > 0) {
        std::lock_guard<Lock> guard(lock_);
        roomCv_.notify_all();
    }
}

void ReadAhead::scanJob(const Listing& listing, Job& job, unsigned char* buffer, std::string& host,
                        dos::FindEntry& entry)
{
    listing.files.entryAt(job.index, &entry);
    listing.files.hostPathOf(entry.name, &host);
    std::uint64_t size = 0;
    const int directory = directoryOf(listing);
    if (directory == dos::kNoDescriptor)
        throw std::bad_alloc();   // a reader gives way; the walk ends the search as out of memory
    // A directory that is no longer the one listed there: its files are not opened by their path.
    const bool ruledOut = directory >= 0 && indexRulesOutListed(host, entry, directory);
    job.openCode = directory < 0 ? dos::kPathNotFound
                   : ruledOut    ? 0
                                 : dos::openListedFile(host, &entry, &job.file, &size, directory);
    job.opened = job.openCode == 0;
    job.attr = entry.attr;
    job.date = entry.date;
    job.time = entry.time;
    job.size = entry.size;
    job.scan.fileSize = size;
    job.state.store(Opened, std::memory_order_release);
    if (!job.opened)
        return;
    const bool reader = buffer != ReadBuffer;
    if (ruledOut) {
        // Proven by its index to hold no match: counted as searched, never opened.
    } else if (!buffer) {
        job.paused = true;   // without a buffer of its own the request worker scans the file
    } else {
        const int rc =
            scanOpenFile(job.file, buffer, kReadBufferSize, pattern_, &job.scan, storeMatch, &job, &live_);
        if (rc > 0) {
            job.error = rc;
        } else if (rc == kScanStopped) {
            // FirstOnly ends the file at its first match; anything else is a pause the request
            // worker resumes.
            job.paused = !(job.firstOnly && job.kept > 0);
        }
    }
    // Readers hold no descriptor between files, so paused files cannot use them up: the request
    // worker opens a paused file again.
    if (!job.paused || reader) {
        dos::closeFile(job.file);
        job.file = dos::kNoFile;
    }
}

bool ReadAhead::waitFor(const Job& job)
{
    // Its reader has opened it (or failed to) within the time of an open: waited for without a
    // stop, as the sequential scan would have opened it too.
    return awaitReader(
        &job, [&] { return job.state.load(std::memory_order_acquire) >= Opened; }, [] { return false; });
}

// The sequential scan of one file, replayed from what its reader found: the progress notice,
// each match with the scanner's running check before it, taken chunk by chunk while the reader
// goes on, the rest of a paused file scanned here, the read error, the counters.
int ReadAhead::commitFile(SearchSink& sink, Listing& listing, std::size_t index, const std::string& path,
                          dos::FindEntry& entry)
{
    Job& job = listing.jobs[index];
    bool own = false;
    {
        std::size_t expected = index;
        if (listing.nextJob.compare_exchange_strong(expected, index + 1)) {
            // No reader has taken it yet: the request worker scans it rather than wait.
            own = true;
            if (index + 1 == listing.jobCount) {
                std::lock_guard<Lock> guard(lock_);
                unqueue(listing);
            }
        }
    }
    // The file committed now may always keep more: its reader never waits for files behind it.
    // Woken only when it waits: waking every waiting reader at every file cost a search of many
    // small files with matches a third of its time.
    head_.store(&job);
    if (job.waitsForRoom.load()) {
        std::lock_guard<Lock> guard(lock_);
        roomCv_.notify_all();
    }
    if (own) {
        job.walkScans = true;
        job.state.store(Taken, std::memory_order_relaxed);
        scanJob(listing, job, ReadBuffer, host_, scratch_);
        job.state.store(Done, std::memory_order_relaxed);
    } else {
        waitFor(job);
    }
    bool done = job.state.load(std::memory_order_acquire) == Done;
    if (!done && !RequestRun.Running.load(std::memory_order_relaxed)) {
        // Stopped while its reader scans it: counted as the sequential scan would have, with
        // nothing more found.
        if (!job.opened)
            return 0;
        sink.postProgress(App.MatchCount, path);
        ++App.FileCount;
        return 0;
    }
    // Once it is done, the job is the request worker's.
    struct CloseAtEnd {
        Job* job = nullptr;
        ~CloseAtEnd()
        {
            if (job && job->file != dos::kNoFile)
                dos::closeFile(job->file);
        }
    } closeAtEnd;
    if (done)
        closeAtEnd.job = &job;
    if (done && job.failed) {
        const int directory = directoryOf(listing);
        if (directory == dos::kNoDescriptor) {
            RequestRun.Running = false;
            return kOutOfMemory;
        }
        if (directory < 0) {
            reportUnopened(sink, path, entry, dos::kPathNotFound);
            return 0;
        }
        listing.files.hostPathOf(entry.name, &host_);
        return scanListedFile(sink, path, host_, pattern_.length, entry, directory);
    }
    if (!job.opened) {
        reportUnopened(sink, path, entry, job.openCode);
        return 0;   // cannot be opened: passed over, not counted
    }
    entry.attr = job.attr;
    entry.date = job.date;
    entry.time = job.time;
    entry.size = job.size;
    entry.pending = false;
    sink.postProgress(App.MatchCount, path);

    FileScanState state;
    DirectCommit commit{&sink, path, &entry, &state};
    int code = 0;
    std::uint64_t committed = 0;   // matches handed over and committed
    const auto replay = [&](const std::vector<Stored>& matches) {
        for (const Stored& s : matches) {
            if (code != 0 || !RequestRun.Running.load(std::memory_order_relaxed))
                break;
            BlockMatch m;
            m.line = s.line;
            m.lineStart = s.lineStart;
            m.length = s.length;
            m.binary = s.binary;
            m.keptLength = s.keptLength;
            std::memcpy(m.kept, s.kept, s.keptLength);
            code = commitMatch(sink, path, entry, s.offset, m, &commit.found);
            ++committed;
        }
    };
    // The chunks its reader hands over while it scans, until it is done.
    for (;;) {
        done = done || job.state.load(std::memory_order_acquire) == Done;
        for (Chunk* c = takeReady(job); c;) {
            replay(c->matches);
            released(c->matches.size());
            Chunk* next = c->next;
            delete c;
            c = next;
        }
        if (done)
            break;
        if (code != 0 || !RequestRun.Running.load(std::memory_order_relaxed))
            break;
        awaitReader(
            &job,
            [&] {
                return job.readyCount.load(std::memory_order_acquire) > 0 ||
                       job.state.load(std::memory_order_acquire) == Done;
            },
            [] { return !RequestRun.Running.load(std::memory_order_relaxed); });
    }
    if (done) {
        const std::vector<Stored> matches = std::move(job.matches);
        job.matches.clear();
        replay(matches);
        stored_.fetch_sub(matches.size(), std::memory_order_relaxed);
        state = job.scan;
        commit.tally = job.tally;
    }
    if (done && code == 0 && RequestRun.Running.load(std::memory_order_relaxed)) {
        if (job.failed) {
            // Its reader failed after it handed matches over: scanned again from the start here,
            // past those.
            state = FileScanState{};
            state.fileSize = job.scan.fileSize;
            commit.tally = MatchTally{};
            commit.skip = committed;
        }
        if (job.paused || job.failed) {
            int rc = 0;
            if (job.file == dos::kNoFile) {
                // The reader closed it; the state says where it stopped.
                listing.files.hostPathOf(entry.name, &host_);
                const int directory = directoryOf(listing);
                if (directory == dos::kNoDescriptor) {
                    RequestRun.Running = false;
                    rc = kOutOfMemory;
                } else if (directory < 0 || dos::openListedFile(host_, &entry, &job.file, nullptr, directory) != 0) {
                    rc = dos::kReadFault;   // gone since it was read: as if the read had failed
                }
            }
            if (rc == 0)
                rc = scanOpenFile(job.file, ReadBuffer, kReadBufferSize, pattern_, &state, commitDirect, &commit,
                                  &RequestRun.Running);
            code = commit.code != 0 ? commit.code : rc > 0 ? rc : 0;
        } else if (job.error != 0) {
            code = job.error;
        }
    }
    ++App.FileCount;
    if (commit.found) {
        commitTally(sink, commit.tally);
        const int r = finishName();
        if (code == 0)
            code = r;
    }
    return code;
}

void ReadAhead::leaveLevel(Listing& listing)
{
    // Without the readers' lock unless files were left untaken, which only a stop does: whoever
    // took a level's last files takes it out of the work set.
    if (listing.nextJob.exchange(listing.jobCount) < listing.jobCount) {
        std::lock_guard<Lock> guard(lock_);
        unqueue(listing);
    }
    if (listing.counted) {
        held_.fetch_sub(listing.jobCount);
        listing.counted = false;
    }
    // Readers that stopped at the bound go on once the walk is well behind it again.
    if (blocked_.load() && held_.load() < kMaxHeld - kMaxHeld / 8) {
        {
            std::lock_guard<Lock> guard(lock_);
            blocked_.store(false);
        }
        workCv_.notify_all();
    }
}

void ReadAhead::leaveSubtree(Listing& listing)
{
    // Only the walk touches the children of a level once it is made. A level foreseen below that
    // is still waiting to be made is passed over by the reader that takes it.
    listing.left.store(true, std::memory_order_release);
    listing.children.clear();
}
