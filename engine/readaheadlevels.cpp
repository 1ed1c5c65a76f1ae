// The read-ahead's levels: the map of the levels foreseen and made, keyed by their place in the
// walk; the listing of a level (its files that pass the criteria as jobs, its subdirectories
// foreseen) by a reader or by the walk as it enters it; their publication as work; the opening of a
// level's directory again in each thread's own table, checked against what its listing saw; and
// the walk's leaving of a level and of the subtree below it.
#include "readaheadshared.h"

#include "exclude.h"
#include "walker.h"

#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

// The longest stretch of names a thread opens a level by at once, below the nearest level it has
// open: well within a path's limit, and room for the longest name.
constexpr std::size_t kStretch = 2048;

}  // namespace

int ReadAhead::LevelSpec::openDirectory(std::string* hostDir, bool* atRoot) const
{
    if (!parentDirs)
        return dos::openSearchDirectory(searchPath, hostDir, atRoot);
    *atRoot = false;
    return dos::openListedDirectory(parentDirectory, *parentDirs, parentIndex, hostDir);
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

void ReadAhead::giveBack(const std::shared_ptr<Listing>& listing)
{
    // Left to the walk, which lists a level that failed itself.
    listing->failed = true;
    finishMaking(listing);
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

void ReadAhead::finishMaking(const std::shared_ptr<Listing>& listing)
{
    listing->stage.store(Made, std::memory_order_release);
    if (waitingFor_.load() == listing.get())
        done_.notify_all();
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
