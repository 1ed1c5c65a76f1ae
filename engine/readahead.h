// Parallel read-ahead for a content search: the walk hands each file to a pool of reader threads,
// which open, read and scan it into results of their own (never the sink, never the store); the
// request worker commits each file's results to the store in walk order, as the sequential scan
// would have added them, so the store, the list, the counters and the status texts do not depend
// on the number of threads or on their timing. The readers also make, ahead of the walk, the
// listings of the subdirectories it will enter; the walk itself stays on the request worker.
#pragma once

#include "blockscan.h"
#include "dos.h"
#include "filescan.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <unordered_map>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SearchSink;

// Threads that scan files in a content search: 0 (the default) the machine's cores, 1 the
// sequential scan on the request worker alone. Read by the search run when a search starts.
extern int SearchThreads;

// The threads the next search uses: SearchThreads resolved (at least 1).
int searchThreadCount();

class ReadAhead {
public:
    // Starts `threads` readers for the pattern of this search. FirstOnly is read now.
    ReadAhead(int threads, const ScanPattern& pattern);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // A walk level starts: its number, for the files it hands over.
    std::uint64_t beginLevel() { return nextLevel_++; }
    // The walk hands over the next file of level `level`, whose directory text (CurDirText when
    // the level was prepared) is `levelText`. May commit older files first; returns 0, or 704 /
    // 705 when a commit ended the search.
    int submit(SearchSink& sink, std::uint64_t level, const std::string& levelText, const std::string& path,
               const std::string& hostDir, const dos::FindEntry& entry);
    // The level of the file committed last (0: none yet).
    std::uint64_t committedLevel() const { return committedLevel_; }
    // False when no reader thread could be started: the search then scans sequentially.
    bool ok() const { return !readers_.empty(); }
    // Whether a commit ended the listing of `level` (a read error in one of its files).
    bool levelEnded(std::uint64_t level) const { return ended_ == level; }
    // Wakes sleeping readers for the files handed over; called at the end of each listing.
    void flush();

    // The two listings of a walk level, made ahead by a reader: its files (`searchPath`, the
    // mask and scope of the walk) and its subdirectories (the same directory with "*.*").
    struct Listing {
        std::string searchPath;
        std::size_t namePos = 0;
        std::uint32_t mask = 0;
        dos::FindScope scope = dos::FindScope::All;
        dos::DirSearch files;
        dos::DirSearch dirs;
        int filesCode = 0;
        int dirsCode = 0;
        dos::FindEntry filesFirst;
        dos::FindEntry dirsFirst;
        bool started = false;
        bool done = false;
        bool failed = false;
    };
    // The walk will enter these levels: their listings are made ahead.
    void prefetchListing(std::string searchPath, std::size_t namePos, std::uint32_t mask, dos::FindScope scope);
    // The listings made ahead for a level whose prepared search path is `searchPath`, waiting for
    // them or making them here when no reader has begun; null when none were asked for (or they
    // failed): the walk then lists the level itself. The caller owns the answer.
    std::unique_ptr<Listing> takeListing(const std::string& searchPath);
    // Commits every file handed over; returns the first 704 or 705 any commit gave since the
    // last drain, else 0. The store then holds what the sequential walk would have added.
    int drain(SearchSink& sink);

private:
    struct Stored {
        std::uint64_t offset;
        std::uint32_t line;
        bool binary;
        std::uint8_t keptLength;
        char kept[kKeptMax];
    };
    enum class JobState { Free, Queued, Taken, Done };
    struct Job {
        // Filled by the walk.
        std::string path;
        std::string host;
        dos::FindEntry entry;
        std::uint64_t level = 0;
        std::string levelText;
        bool firstOnly = false;
        // Filled by a reader.
        JobState state = JobState::Free;
        dos::HFILE file = dos::kNoFile;
        bool opened = false;
        bool paused = false;   // stopped early with the file open: the request worker goes on
        bool failed = false;   // the reader could not scan it: the request worker scans it whole
        int error = 0;         // a failed read or seek after the stored matches
        FileScanState scan;
        std::vector<Stored> matches;
    };

    void readerLoop();
    static void makeListing(Listing& listing);
    void scanJob(Job& job, unsigned char* buffer);
    static bool storeMatch(void* context, const BlockMatch& match);
    int commitHead(SearchSink& sink);
    int commitJob(SearchSink& sink, Job& job);

    ScanPattern pattern_;
    bool firstOnly_;
    std::unique_ptr<Job[]> jobs_;
    std::size_t jobCount_ = 0;
    std::uint64_t nextLevel_ = 1;
    std::uint64_t committedLevel_ = 0;
    std::uint64_t ended_ = 0;
    int fatal_ = 0;
    std::size_t head_ = 0;   // oldest job not committed
    std::size_t tail_ = 0;   // next job the walk fills
    std::size_t next_ = 0;   // next job a reader takes
    bool quit_ = false;
    std::unordered_map<std::string, std::unique_ptr<Listing>> listings_;   // asked for, not taken
    std::deque<Listing*> pendingListings_;                                 // not begun, oldest first
    int idle_ = 0;                   // readers waiting for work
    const Job* waitingFor_ = nullptr;   // the job the request worker waits for
    const Listing* waitingForListing_ = nullptr;
    std::mutex lock_;
    std::condition_variable work_;
    std::condition_variable done_;
    std::vector<std::thread> readers_;
};

// The read-ahead of the running content search, set by the search run; null in files-only mode
// and with one thread.
extern ReadAhead* ActiveReadAhead;
