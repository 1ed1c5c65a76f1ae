#include "readahead.h"

#include "matchstore.h"
#include "pathspec.h"
#include "scanner.h"
#include "searchsink.h"
#include "sharedrecords.h"

#include <algorithm>
#include <cstring>

int SearchThreads = 0;
ReadAhead* ActiveReadAhead = nullptr;

namespace {

// Files in flight per reader: enough to keep every reader busy while the request worker commits.
constexpr std::size_t kJobsPerReader = 4;
// A reader keeps at most this many matches of one file; the request worker scans the rest of
// such a file itself, so memory stays bounded however many matches the files hold.
constexpr std::size_t kPauseMatches = 512;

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
    jobs_.resize(readers * kJobsPerReader);
    readers_.reserve(readers);
    try {
        for (std::size_t i = 0; i < readers; ++i)
            readers_.emplace_back([this] { readerLoop(); });
    } catch (...) {
        // Fewer readers than asked for; with none, ok() tells the search run to scan alone.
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
    for (Job& job : jobs_)
        if (job.file != dos::kNoFile)
            dos::closeFile(job.file);
}

void ReadAhead::readerLoop()
{
    // One read buffer per reader for the whole search.
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kReadBufferSize]);
    for (;;) {
        Job* job = nullptr;
        {
            std::unique_lock<std::mutex> guard(lock_);
            work_.wait(guard, [this] { return quit_ || next_ != tail_; });
            if (quit_)
                return;
            job = &jobs_[next_ % jobs_.size()];
            ++next_;
            job->state = JobState::Taken;
        }
        scanJob(*job, buffer.get());
        {
            std::lock_guard<std::mutex> guard(lock_);
            job->state = JobState::Done;
        }
        done_.notify_all();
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
    job.opened = dos::openHostFile(job.host, &job.file) == 0;
    if (!job.opened || pattern_.length == 0)
        return;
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
}

int ReadAhead::submit(SearchSink& sink, std::uint64_t level, const std::string& levelText, const std::string& path,
                      const std::string& hostDir, const dos::FindEntry& entry)
{
    while (tail_ - head_ == jobs_.size()) {
        const int code = commitHead(sink);
        if (code >= kOutOfOutputSpace)
            return code;
    }
    if (ended_ == level)
        return 0;   // the listing of this level has ended
    Job& job = jobs_[tail_ % jobs_.size()];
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
    job.error = 0;
    job.scan = FileScanState{};
    job.matches.clear();
    {
        std::lock_guard<std::mutex> guard(lock_);
        job.state = JobState::Queued;
        ++tail_;
    }
    work_.notify_one();
    return 0;
}

int ReadAhead::commitHead(SearchSink& sink)
{
    Job& job = jobs_[head_ % jobs_.size()];
    {
        std::unique_lock<std::mutex> guard(lock_);
        done_.wait(guard, [&] { return job.state == JobState::Done; });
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

int ReadAhead::drain(SearchSink& sink)
{
    while (head_ != tail_)
        commitHead(sink);
    const int code = fatal_;
    fatal_ = 0;
    return code;
}
