#include "readahead.h"

#include "matchstore.h"
#include "pathspec.h"
#include "scanner.h"
#include "searchsink.h"
#include "sharedrecords.h"

#include <algorithm>
#include <cstring>
#include <utility>

int SearchThreads = 0;
ReadAhead* ActiveReadAhead = nullptr;

namespace {

// Files in flight per reader: enough to keep every reader busy while the request worker commits.
constexpr std::size_t kJobsPerReader = 16;
// A reader keeps at most this many matches of one file; the request worker scans the rest of
// such a file itself, so memory stays bounded however many matches the files hold.
constexpr std::size_t kPauseMatches = 64;
// Files waiting per awake reader before another reader is woken.
constexpr std::size_t kWakeBatch = 2;

}  // namespace

int searchThreadCount()
{
    if (SearchThreads > 0)
        return SearchThreads;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? static_cast<int>(cores) : 1;
}

ReadAhead::ReadAhead(int threads, const ScanPattern& pattern)
    : pattern_(pattern), firstOnly_(FirstOnly != 0)
{
    const std::size_t readers = static_cast<std::size_t>(std::max(threads, 1));
    try {
        jobCount_ = readers * kJobsPerReader;
        jobs_.reset(new Job[jobCount_]);
        // Room for every match a reader keeps, so that a reader never allocates.
        for (std::size_t i = 0; i < jobCount_; ++i)
            jobs_[i].matches.reserve(kPauseMatches);
        readers_.reserve(readers);
        for (std::size_t i = 0; i < readers; ++i)
            readers_.emplace_back([this] { readerLoop(); });
    } catch (...) {
        // Fewer readers than asked for; with none, ok() tells the search run to scan alone.
        if (readers_.empty())
            jobCount_ = 0;
    }
}

ReadAhead::~ReadAhead()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        quit_ = true;
    }
    work_.notify_all();
    for (auto& t : readers_)
        t.join();
    for (std::size_t i = 0; i < jobCount_; ++i)
        if (jobs_[i].file != dos::kNoFile)
            dos::closeFile(jobs_[i].file);
}

void ReadAhead::readerLoop()
{
    // One read buffer per reader for the whole search.
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kReadBufferSize]);
    for (;;) {
        Job* job = nullptr;
        {
            std::unique_lock<std::mutex> guard(lock_);
            ++idle_;
            work_.wait(guard, [this] { return quit_ || next_ != tail_ || !pendingListings_.empty(); });
            --idle_;
            if (quit_)
                return;
            if (!pendingListings_.empty()) {
                // Listings first: the walk waits for them, and they feed everything else.
                // The newest first: the walk enters the levels it asked for last soonest.
                Listing* listing = pendingListings_.back();
                pendingListings_.pop_back();
                listing->started = true;
                guard.unlock();
                makeListing(*listing);
                guard.lock();
                listing->done = true;
                const bool wake = waitingForListing_ == listing;
                guard.unlock();
                if (wake)
                    done_.notify_all();
                continue;
            }
            job = &jobs_[next_ % jobCount_];
            ++next_;
            job->state = JobState::Taken;
        }
        try {
            scanJob(*job, buffer.get());
        } catch (...) {
            // Out of memory in the platform layer: the request worker scans this file itself.
            if (job->file != dos::kNoFile)
                dos::closeFile(job->file);
            job->file = dos::kNoFile;
            job->failed = true;
        }
        bool wake = false;
        {
            std::lock_guard<std::mutex> guard(lock_);
            job->state = JobState::Done;
            wake = waitingFor_ == job;
        }
        if (wake)
            done_.notify_one();
    }
}

bool ReadAhead::storeMatch(void* context, const BlockMatch& match)
{
    Job& job = *static_cast<Job*>(context);
    Stored s;
    s.offset = job.scan.blockOffset + match.pos;
    s.line = match.line;
    s.binary = match.binary;
    s.keptLength = static_cast<std::uint8_t>(match.keptLength);
    std::memcpy(s.kept, match.kept, match.keptLength);
    job.matches.push_back(s);
    return job.matches.size() < (job.firstOnly ? 1 : kPauseMatches);
}

void ReadAhead::scanJob(Job& job, unsigned char* buffer)
{
    job.opened = dos::openListedFile(job.host, &job.entry, &job.file) == 0;
    if (!job.opened)
        return;
    if (pattern_.length == 0) {
        dos::closeFile(job.file);
        job.file = dos::kNoFile;
        return;
    }
    if (!buffer) {
        job.paused = true;   // without a buffer of its own the request worker scans the file
        return;
    }
    const int rc = scanOpenFile(job.file, buffer, kReadBufferSize, pattern_, &job.scan, storeMatch, &job,
                                &RequestRun.Running);
    if (rc > 0) {
        job.error = rc;
    } else if (rc == kScanStopped) {
        // FirstOnly ends the file at its first match; anything else is a pause the request worker
        // resumes (a reader stopped by the running flag leaves the position of the match it did
        // not report).
        job.paused = !(job.firstOnly && !job.matches.empty());
    }
    if (!job.paused) {
        dos::closeFile(job.file);
        job.file = dos::kNoFile;
    }
}

int ReadAhead::submit(SearchSink& sink, std::uint64_t level, const std::string& levelText, const std::string& path,
                      const std::string& hostDir, const dos::FindEntry& entry)
{
    while (tail_ - head_ == jobCount_) {
        const int code = commitHead(sink);
        if (code >= kOutOfOutputSpace)
            return code;
    }
    if (ended_ == level)
        return 0;   // the listing of this level has ended
    Job& job = jobs_[tail_ % jobCount_];
    job.path = path;
    job.host.assign(hostDir == "/" ? std::string_view() : std::string_view(hostDir));
    job.host += '/';
    job.host += entry.name;
    job.entry = entry;
    job.level = level;
    job.levelText = levelText;
    job.firstOnly = firstOnly_;
    job.opened = false;
    job.paused = false;
    job.failed = false;
    job.error = 0;
    job.scan = FileScanState{};
    job.matches.clear();
    bool wake = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        job.state = JobState::Queued;
        ++tail_;
        // A reader that wakes takes file after file while there are any, so one more is woken
        // only when the files waiting outnumber what the awake readers take soon: each wake costs
        // the walk a system call.
        const std::size_t awake = readers_.size() - static_cast<std::size_t>(idle_);
        wake = idle_ > 0 && tail_ - next_ > kWakeBatch * awake;
    }
    if (wake)
        work_.notify_one();
    return 0;
}

void ReadAhead::flush()
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        wake = idle_ > 0 && tail_ != next_ && static_cast<std::size_t>(idle_) == readers_.size();
    }
    if (wake)
        work_.notify_one();
}

int ReadAhead::commitHead(SearchSink& sink)
{
    Job& job = jobs_[head_ % jobCount_];
    bool own = false;
    {
        std::unique_lock<std::mutex> guard(lock_);
        if (job.state == JobState::Queued) {
            // No reader has taken it yet: the request worker scans it rather than wait.
            ++next_;
            job.state = JobState::Taken;
            own = true;
        }
    }
    if (own) {
        flush();   // the files behind it are readers' work
        scanJob(job, ReadBuffer);
    } else {
        std::unique_lock<std::mutex> guard(lock_);
        waitingFor_ = &job;
        done_.wait(guard, [&] { return job.state == JobState::Done; });
        waitingFor_ = nullptr;
    }
    const int code = commitJob(sink, job);
    if (job.file != dos::kNoFile) {
        dos::closeFile(job.file);
        job.file = dos::kNoFile;
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        job.state = JobState::Free;
        ++head_;
    }
    if (code >= kOutOfOutputSpace && fatal_ == 0)
        fatal_ = code;
    return code;
}

// The sequential walk and scan of one file, replayed from what the reader found: the walk's
// running check before the entry, the progress notice, each match with the scanner's running
// check before it, the rest of a paused file scanned here, the read error, the counters.
int ReadAhead::commitJob(SearchSink& sink, Job& job)
{
    if (!RequestRun.Running.load(std::memory_order_relaxed) || ended_ == job.level)
        return 0;
    if (job.level != committedLevel_) {
        committedLevel_ = job.level;
        DirRecorded = 0;
    }
    // The walk, running ahead, has prepared later levels since: their text is not this file's.
    CurDirText = job.levelText;
    if (job.failed) {
        const int code = scanListedFile(sink, job.path, job.host, pattern_.length, job.entry);
        if (code != 0 && code < kOutOfOutputSpace)
            ended_ = job.level;
        return code;
    }
    if (!job.opened)
        return 0;   // cannot be opened: passed over, not counted
    sink.postProgress(App.MatchCount, job.path);

    FileScanState state = job.scan;
    DirectCommit commit{&sink, job.path, &job.entry, &state};
    int code = 0;
    for (const Stored& s : job.matches) {
        if (!RequestRun.Running.load(std::memory_order_relaxed))
            break;
        BlockMatch m;
        m.line = s.line;
        m.binary = s.binary;
        m.keptLength = s.keptLength;
        std::memcpy(m.kept, s.kept, s.keptLength);
        code = commitMatch(sink, job.path, job.entry, s.offset, m, &commit.found);
        if (code != 0)
            break;
    }
    if (code == 0 && RequestRun.Running.load(std::memory_order_relaxed)) {
        if (job.paused) {
            const int rc = scanOpenFile(job.file, ReadBuffer, kReadBufferSize, pattern_, &state, commitDirect,
                                        &commit, &RequestRun.Running);
            code = commit.code != 0 ? commit.code : rc > 0 ? rc : 0;
        } else if (job.error != 0) {
            code = job.error;
        }
    }
    ++App.FileCount;
    if (commit.found) {
        const int r = finishName();
        if (code == 0)
            code = r;
    }
    if (code != 0 && code < kOutOfOutputSpace)
        ended_ = job.level;
    return code;
}

void ReadAhead::makeListing(Listing& listing)
{
    try {
        listing.filesCode = listing.files.first(listing.searchPath, listing.mask, &listing.filesFirst, listing.scope);
        std::string subdirs = listing.searchPath.substr(0, listing.namePos);
        subdirs += "*.*";
        listing.dirsCode = listing.dirs.first(subdirs, listing.mask | dos::kAttrDirectory, &listing.dirsFirst,
                                              dos::FindScope::Directories);
    } catch (...) {
        listing.failed = true;   // the walk lists the level itself
    }
}

void ReadAhead::prefetchListing(std::string searchPath, std::size_t namePos, std::uint32_t mask, dos::FindScope scope)
{
    auto listing = std::make_unique<Listing>();
    listing->namePos = namePos;
    listing->mask = mask;
    listing->scope = scope;
    listing->searchPath = std::move(searchPath);
    bool wake = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        Listing* raw = listing.get();
        if (!listings_.emplace(raw->searchPath, std::move(listing)).second)
            return;   // asked for already
        pendingListings_.push_back(raw);
        wake = idle_ > 0;
    }
    if (wake)
        work_.notify_one();
}

std::unique_ptr<ReadAhead::Listing> ReadAhead::takeListing(const std::string& searchPath)
{
    std::unique_ptr<Listing> listing;
    bool own = false;
    {
        std::unique_lock<std::mutex> guard(lock_);
        auto it = listings_.find(searchPath);
        if (it == listings_.end())
            return nullptr;
        listing = std::move(it->second);
        listings_.erase(it);
        if (!listing->started) {
            pendingListings_.erase(std::find(pendingListings_.begin(), pendingListings_.end(), listing.get()));
            own = true;
        } else {
            waitingForListing_ = listing.get();
            done_.wait(guard, [&] { return listing->done; });
            waitingForListing_ = nullptr;
        }
    }
    if (own)
        makeListing(*listing);
    if (listing->failed)
        return nullptr;
    return listing;
}

int ReadAhead::drain(SearchSink& sink)
{
    flush();
    while (head_ != tail_)
        commitHead(sink);
    const int code = fatal_;
    fatal_ = 0;
    return code;
}
