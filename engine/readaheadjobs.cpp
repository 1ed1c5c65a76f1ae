// The read-ahead's jobs, one for each file of a level that a content search scans: readers take
// them a few at a time, open the file in the level's directory (unless the tree's index rules it
// out), scan it into matches of their own, and hand those over to the walk in chunks while they go
// on, waiting while the readers keep more than their bound; a reader short of memory leaves the
// file to the walk.
#include "readaheadshared.h"

#include "scanner.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Matches a reader hands over to the walk at once while it goes on scanning a file: a lock and a
// wake-up per chunk cost little beside the commit of its matches (about 128 bytes each: 64 KiB).
constexpr std::size_t kChunk = 512;

// Chunks of the file the walk commits that its reader may hand over before the walk takes them.
constexpr std::size_t kHeadChunks = 16;

}  // namespace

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
