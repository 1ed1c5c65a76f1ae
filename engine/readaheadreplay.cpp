// The walk's commit of a file the read-ahead scanned: the sequential scan of it replayed from what
// its reader found, so that the sink, the store and the counters see what they would have seen
// without readers.
#include "readaheadshared.h"

#include "matchstore.h"
#include "scanner.h"
#include "searchsink.h"
#include "sharedrecords.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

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
    return finishDirectCommit(commit, code);
}
