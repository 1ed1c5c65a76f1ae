// Parallel read-ahead for a search: a pool of reader threads makes the listings of the levels the
// walk will enter and, in a content search, opens, reads and scans their files into results of
// their own (never the sink, never the store). The walk itself stays on the request worker: it
// enters each level in its order and commits each file's results there, as the sequential scan
// would have added them, so the store, the list, the counters and the status texts do not depend
// on the number of threads or on their timing.
//
// Readers always take the work the walk will reach first: levels and files are ordered by their
// place in the depth-first walk (a level's files, then each subdirectory's subtree in turn), so
// the readers run ahead of the walk in its own order, as far as a bound on the files held allows.
//
// Each reader has a descriptor table of its own, so that opening and closing files never waits
// for the other threads. A thread opens a level's directory again in its own table where it
// needs it (directoryOf): by the names on the way from the nearest level it has open, following
// no link, and checked against the device and inode that the parent's listing saw, as the walk
// itself opens each level. A reader that makes a level scans its files and makes the level's
// first subdirectory next, so that in a deep tree most levels are opened in the one just listed.
#pragma once

#include "blockscan.h"
#include "dos.h"
#include "filescan.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class SearchSink;

// Threads that read ahead in a search: 0 (the default) one per core the process may use, at least
// three (one core: none), 1 the sequential search on the request worker alone. Read by the search run when a search starts.
extern int SearchThreads;

// Matches the readers of a search keep together before they wait for the walk: 0 (the default)
// as many as the store takes, twice that when the sink keeps no records. Read by the search
// run when a search starts.
extern std::size_t ReadAheadKept;

// The threads the next search uses: SearchThreads resolved (at least 1).
int searchThreadCount();
// The cores this process may use: those of its affinity mask, at most as many as its control
// group's CPU quota allows (rounded up). At least 1.
int usableCores();
// The cores a CPU quota allows, from its two numbers as the control group files give them (quota
// and period in microseconds; cgroup v2's "max" or v1's -1 for none): rounded up, 0 for none.
int coresOfQuota(std::string_view quota, std::string_view period);

// Called by a program at its start, before it starts any thread. Under an address-space limit
// (RLIMIT_AS) threads share the heap's arenas, a few for the whole limit: an arena of a thread's
// own reserves 64 MiB of addresses (vdl2's six idle threads took 380 of 384 MiB, and its workers
// could not start). And the readers of a search leave room for `programThreads` more threads with
// the default stack, which the program may start while a search runs (vdl2: the window system's
// painting pool, which waits for ever on a thread that cannot start). Without a limit: nothing.
void fitThreadsToAddressSpace(int programThreads);

class ReadAhead {
public:
    // The place of a level in the walk: its top level's number, then the index of each
    // subdirectory on the way down. Keys compare in walk order.
    using Key = std::vector<std::uint32_t>;

    // Starts `threads` readers for the pattern of this search; a pattern of length 0 (files-only
    // mode) makes listings only. FirstOnly and TallyOnly are read now. `streams`: the sink keeps
    // no records (keepsRecords), so the store has no bound and the readers may keep more matches
    // ahead. Fewer start when the address space is limited or the system gives no more threads; a
    // reader that runs out of memory hands what it took back to the walk and ends. No exception
    // leaves a reader.
    ReadAhead(int threads, const ScanPattern& pattern, bool streams = false);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // False when no reader thread could be started: the search then runs sequentially.
    bool ok() const { return !readers_.empty(); }
    // The reader threads that started.
    int readers() const { return static_cast<int>(readers_.size()); }

    // The key of the top level of the next walk (one per drive).
    Key beginWalk() { return Key{nextWalk_++}; }

    // The deepest level (the length of its key) that is read ahead: each level made keeps its
    // key and its paths, which grow with its depth, so the walk enters deeper levels alone and
    // memory stays in step with the depth of a tree. Deeper than any tree that is wide there.
    static constexpr std::size_t kDeepest = 128;

    struct Listing;
    // What the walk tells of a level it enters or a reader foresees.
    struct LevelSpec {
        std::string searchPath;    // the prepared search path: directory, "\", name pattern
        std::size_t namePos = 0;   // where the name pattern begins
        std::string childPattern;  // the pattern each subdirectory is searched with ("" : "*.*")
        std::uint32_t mask = 0;
        dos::FindScope scope = dos::FindScope::All;
        bool recurse = false;
        std::size_t startLength = 0;   // the start directory: searchPath's first characters
        // Where the walk opens the level's directory when it makes the listing itself without a
        // parent listing: the subdirectory `parentIndex` of the listing `parentDirs` of the open
        // directory `parentDirectory`; a top level (no parentDirs) by its search path.
        int parentDirectory = -1;
        const dos::DirSearch* parentDirs = nullptr;
        std::size_t parentIndex = 0;
        // A descriptor of the level's directory (-1 when it cannot be opened), with its host path
        // and whether it is a drive's root. The caller closes it.
        int openDirectory(std::string* hostDir, bool* atRoot) const;
    };
    // The walk enters the level `key`, the subdirectory `child` of the level `parent` it is in
    // (null for a top level): its listings, made ahead by a reader (waited for when a reader is
    // making them) or made now. From then on its files are being scanned. Null when the listings
    // could not be made (no memory): the walk then lists the level itself.
    std::shared_ptr<Listing> enterLevel(const Key& key, LevelSpec spec, Listing* parent, std::uint32_t child);
    // The level's files as they pass the criteria, in listing order: `files` entries of `index`.
    static const dos::DirSearch& files(const Listing& listing);
    static const dos::DirSearch& subdirectories(const Listing& listing);
    static std::size_t fileCount(const Listing& listing);
    static std::size_t fileIndex(const Listing& listing, std::size_t job);
    // Commits file `job` of the level as the sequential scan of it would have: waits for its
    // reader (or scans it here), replays its matches, scans the rest when the reader paused, and
    // counts it. `path` is its DOS path; `entry` its listing entry, completed from the opened file.
    // Returns scanListedFile's code.
    int commitFile(SearchSink& sink, Listing& listing, std::size_t job, const std::string& path,
                   dos::FindEntry& entry);
    // The walk is done with the level: files it did not commit are not scanned any further.
    void leaveLevel(Listing& listing);
    // The walk is done with the level and all below it: the levels foreseen there that it did
    // not enter go.
    void leaveSubtree(Listing& listing);
    // The walk's last hold on a level it has left: the reader that made it frees it, off the
    // walk's path and in the heap it came from (freeing the readers' memory was a third of the
    // walk's time in a tree of small directories, and freeing it on another reader made the
    // readers wait for each other's heaps). Freed here when that reader no longer runs.
    void release(std::shared_ptr<Listing>&& listing);
    // A descriptor of the level's directory in the calling thread's table, which the thread keeps
    // (the caller never closes it, and uses it before it asks for another); -1 when the directory
    // is no longer the one listed there, kNoDescriptor when descriptors or memory ran out. When
    // this call opened it, *fresh (when given) is set and *opened is its status.
    int directoryOf(const Listing& listing, struct stat* opened = nullptr, bool* fresh = nullptr);

private:
    friend struct Listing;
    // Held only for a few set operations at a time, by many readers: a thread that finds it held
    // spins a little before it sleeps, as most holders are done by then.
    class Lock {
    public:
        Lock()
        {
            pthread_mutexattr_t attr;
            pthread_mutexattr_init(&attr);
            pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ADAPTIVE_NP);
            pthread_mutex_init(&mutex_, &attr);
            pthread_mutexattr_destroy(&attr);
        }
        ~Lock() { pthread_mutex_destroy(&mutex_); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        void lock() { pthread_mutex_lock(&mutex_); }
        bool try_lock() { return pthread_mutex_trylock(&mutex_) == 0; }
        void unlock() { pthread_mutex_unlock(&mutex_); }

    private:
        pthread_mutex_t mutex_;
    };

    // The directories a thread has open for levels, by the listings' serials, the oldest closed
    // first. Each thread's lives on its stack (a reader's) or in the read-ahead (the walk's): a
    // thread-local object would have its destructor registered on first use, which aborts the
    // process when memory is short.
    class OpenLevels {
    public:
        // Directories a thread keeps open for the levels it worked in last: the levels it works
        // in next are mostly these or below them.
        static constexpr std::size_t kMost = 16;
        OpenLevels() = default;
        OpenLevels(const OpenLevels&) = delete;
        OpenLevels& operator=(const OpenLevels&) = delete;
        ~OpenLevels() { clear(); }
        int find(std::uint64_t serial)
        {
            for (Entry& e : entries_)
                if (e.fd >= 0 && e.serial == serial) {
                    e.used = ++clock_;
                    return e.fd;
                }
            return -1;
        }
        // Keeps at most `n` (from 1 to kMost).
        void setRoom(std::size_t n)
        {
            room_ = std::clamp<std::size_t>(n, 1, kMost);
            for (std::size_t i = room_; i < entries_.size(); ++i) {
                dos::closeDirectory(entries_[i].fd);
                entries_[i] = Entry{};
            }
        }
        void keep(std::uint64_t serial, int fd)
        {
            Entry* oldest = &entries_[0];
            for (std::size_t i = 0; i < room_; ++i) {
                Entry& e = entries_[i];
                if (e.fd < 0) {
                    oldest = &e;
                    break;
                }
                if (e.used < oldest->used)
                    oldest = &e;
            }
            dos::closeDirectory(oldest->fd);
            *oldest = Entry{serial, fd, ++clock_};
        }
        void clear()
        {
            for (Entry& e : entries_) {
                dos::closeDirectory(e.fd);
                e = Entry{};
            }
        }

    private:
        struct Entry {
            std::uint64_t serial = 0;
            int fd = -1;
            std::uint64_t used = 0;
        };
        std::array<Entry, kMost> entries_{};
        std::size_t room_ = kMost;
        std::uint64_t clock_ = 0;
    };

    // What a thread may keep open in a table whose limit it shares with `sharers` threads in all:
    // an eighth of it, shared out.
    static std::size_t keptDirectories(std::size_t sharers);
    static inline thread_local OpenLevels* threadLevels_ = nullptr;   // the calling thread's

    struct Stored {
        std::uint64_t offset;
        std::uint64_t line;
        std::uint64_t lineStart;
        std::uint32_t length;
        bool binary;
        std::uint8_t keptLength;
        char kept[kKeptMax];
    };
    // Matches of a file handed over to the walk while its reader goes on, in the file's order.
    struct Chunk {
        std::vector<Stored> matches;
        Chunk* next = nullptr;
    };
    // Opened: the reader knows whether the file opens (`opened`, and the entry as opening it
    // completed it), and scans it.
    enum JobState : std::uint8_t { Queued, Taken, Opened, Done };
    struct Job {
        std::uint32_t index = 0;   // the file's entry in the level's listing
        std::atomic<std::uint8_t> state{Queued};
        bool firstOnly = false;
        bool tallies = false;   // matches after the first are counted in `tally`, not stored
        MatchTally tally;
        // Filled by the thread that scans it.
        dos::HFILE file = dos::kNoFile;
        bool opened = false;
        int openCode = 0;      // why it could not be opened
        bool paused = false;   // stopped early: the request worker goes on from there
        bool walkScans = false;   // the request worker scans it: it pauses where a reader hands over
        // The reader could not scan it: the request worker scans it again, past the matches it
        // was handed.
        bool failed = false;
        int error = 0;         // a failed read or seek after the stored matches
        std::uint32_t attr = 0;   // the entry as opening the file completed it
        std::uint16_t date = 0, time = 0;
        std::uint64_t size = 0;
        FileScanState scan;
        std::uint64_t kept = 0;        // matches stored, handed over or not
        std::vector<Stored> matches;   // the reader's, until it hands them over or is done
        // Under the lock: chunks handed over, the oldest first, that the walk has not taken.
        Chunk* ready = nullptr;
        Chunk** readyTail = &ready;
        std::atomic<std::size_t> readyCount{0};
        std::atomic<bool> waitsForRoom{false};   // its reader waits for the readers to keep less
        ReadAhead* owner = nullptr;
    };
public:
    // Foreseen: waits to be made; it is made by whoever takes it from there first, a reader or the
    // walk. Made: its listings, jobs and children are read by any thread from then on.
    enum Stage : std::uint8_t { Foreseen, Making, Made };
    struct Listing : std::enable_shared_from_this<Listing> {
        Key key;
        LevelSpec spec;
        std::atomic<std::uint8_t> stage{Foreseen};
        const std::uint64_t serial = newSerial();   // names it in the threads' open directories
        // Its directory: the subdirectory `name` of the level `up` that had `device` and `inode`
        // when up's listing saw it, or a top level (`top`) by its search path. Set before it is
        // made; device and inode of a top level when its directory is first opened. The level
        // above lives while the walk is in it or may still enter this one; `holds` keeps one the
        // walk left at once (a name that names a directory below it) for as long as this one.
        std::weak_ptr<Listing> up;
        std::shared_ptr<Listing> holds;
        std::string name;
        std::uint64_t device = 0, inode = 0;
        bool top = false;
        bool unlisted = false;            // its directory could not be opened
        std::atomic<bool> left{false};    // the walk is done with all below it
        dos::DirSearch files;
        dos::DirSearch dirs;
        std::unique_ptr<Job[]> jobs;
        std::size_t jobCount = 0;
        std::atomic<std::size_t> nextJob{0};   // the next job to take
        bool failed = false;   // short of memory: the walk lists the level itself
        bool queued = false;   // under the lock: in the work set
        bool counted = false;  // its jobs count towards the bound, until the walk leaves it
        // The subdirectories foreseen, by the walk's index of them: the walk takes each from here
        // when it enters it.
        std::vector<std::shared_ptr<Listing>> children;
        // Released by the walk: itself, until a reader takes it off the list it is on.
        std::shared_ptr<Listing> released;
        Listing* nextReleased = nullptr;
        int maker = -1;   // the reader that made it, -1 the walk
        ~Listing();
        static std::uint64_t newSerial();
    };

private:
    // Sets of listings in walk order, searched by a listing itself too.
    struct ByKey {
        using is_transparent = void;
        static const Key& of(const Listing* l) { return l->key; }
        static const Key& of(const std::shared_ptr<Listing>& l) { return l->key; }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const
        {
            return of(a) < of(b);
        }
    };

    static void* readerMain(void* self);
    // Frees the levels the walk released to the reader `reader`.
    void freeReleased(int reader);
    void readerLoop();
    // Under the lock: out of the work set, if it is in it.
    void unqueue(Listing& listing);
    // Spins, then sleeps, until `done` (a reader finished `subject`) or `giveUp`; whether done.
    template <class Finished, class GiveUp>
    bool awaitReader(const void* subject, Finished done, GiveUp giveUp);
    // Waits until a reader has made the listing.
    void waitUntilMade(Listing& listing);
    // Under the lock: the listing is made, and whoever waits for it goes on.
    void finishMaking(const std::shared_ptr<Listing>& listing);
    bool hasWork() const;
    // `foreseen`: taken from the levels to make, which the walk may have left meanwhile.
    void makeListing(Listing& listing, bool foreseen);
    // Under the lock: the listing's jobs and foreseen subdirectories become work, as far as there
    // is memory for it (the walk does the rest itself). Never throws.
    // `next`, when given (a reader's listing), is set to the first subdirectory foreseen, taken
    // for its maker to make next (Making) instead of being made work, as far as the bound allows;
    // and a level of a few files is left to its maker.
    // The pieces of work made (batches of files, levels to make).
    std::size_t publish(const std::shared_ptr<Listing>& listing, std::shared_ptr<Listing>* next = nullptr);
    // Under the lock: wakes an idle reader for each of `work` pieces of new work, as far as there are.
    void wake(std::size_t work);
    // A reader takes the level's files until none are left; `guard` is unlocked before and after.
    // False when memory ran short (the reader gives way).
    bool takeJobs(Listing& listing, unsigned char* buffer, std::string& host, dos::FindEntry& scratch,
                  std::unique_lock<Lock>& guard);
    // Under the lock: a level a reader took to make and cannot is the walk's to list.
    void giveBack(const std::shared_ptr<Listing>& listing);
    void scanJob(const Listing& listing, Job& job, unsigned char* buffer, std::string& host, dos::FindEntry& entry);
    // A reader's scan of a job it has taken, to Done; `guard` (unlocked) wakes a waiting walk.
    // False when memory ran short: the request worker scans the file, and the reader gives way.
    bool readJob(const Listing& listing, Job& job, unsigned char* buffer, std::string& host, dos::FindEntry& scratch,
                 std::unique_lock<Lock>& guard);
    static bool storeMatch(void* context, const BlockMatch& match);
    // A reader hands the matches it holds of `job` over to the walk, then waits while the readers
    // keep more than their bound (the file the walk commits: while the walk has not taken its
    // chunks). False when the search ends meanwhile or no memory is left for the chunk: the
    // job then pauses, and the walk goes on from there.
    bool handOver(Job& job);
    // Under the lock: whether the reader of `job` may keep more matches, the readers keeping
    // fewer than `bound` (the head's reader: while the walk takes its chunks).
    bool hasRoom(const Job& job, std::size_t bound) const;
    // The walk: takes the chunks handed over of `job`, oldest first (null: none).
    Chunk* takeReady(Job& job);
    // The walk has taken `matches` of the readers' matches: readers that wait for room go on.
    void released(std::size_t matches);
    // Waits for the job's reader; false when the search was stopped meanwhile (the job is then
    // at least Opened and still the reader's).
    bool waitFor(const Job& job);

    ScanPattern pattern_;
    bool firstOnly_;
    bool tallies_;
    std::size_t budget_;   // matches the readers keep together, beyond which they wait
    std::uint32_t nextWalk_ = 0;
    bool quit_ = false;
    std::atomic<std::size_t> held_{0};   // jobs of listings made and not yet left
    std::atomic<bool> blocked_{false};   // readers wait for held_ to fall
    std::atomic<std::size_t> stored_{0};   // matches kept by all jobs; outlives the listings
    std::atomic<const Job*> head_{nullptr};  // the job the walk commits, which always has room
    std::atomic<int> roomWaiters_{0};        // readers waiting for room (roomCv_)
    std::size_t sharedRoom_ = 1;           // directories a thread keeps open in a shared table
    OpenLevels walkLevels_;                // the walk's, on the request worker
    // Readers may make another listing: the files held are below their bound.
    bool mayList() const;
    // They keep what they hold alive: a level made ahead may outlive its parent when the walk
    // stops.
    std::set<std::shared_ptr<Listing>, ByKey> toMake_;   // foreseen listings to make
    std::set<std::shared_ptr<Listing>, ByKey> work_;     // listings with jobs to take
    int idle_ = 0;
    std::atomic<const void*> waitingFor_{nullptr};   // the job or listing the request worker waits for
    std::atomic<bool> live_{true};                   // cleared when the search ends: readers stop
    // Each reader's levels the walk released, last first, while the reader runs.
    struct Released {
        std::atomic<Listing*> head{nullptr};
        std::atomic<bool> running{true};
    };
    std::unique_ptr<Released[]> released_;
    std::size_t releasedCount_ = 0;
    std::atomic<int> nextReader_{0};
    static inline thread_local int readerIndex_ = -1;   // the calling reader's, -1 on the walk
    std::string host_;                                // the request worker's host path and entry
    dos::FindEntry scratch_;
    Lock lock_;
    std::condition_variable_any workCv_;
    std::condition_variable_any done_;
    std::condition_variable_any roomCv_;
    std::vector<pthread_t> readers_;
};

// The read-ahead of the running search, set by the search run; null with one thread.
extern ReadAhead* ActiveReadAhead;
