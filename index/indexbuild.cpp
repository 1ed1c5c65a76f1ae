/*
 * Makes and refreshes a trigram index of the regular files under a directory. A build walks the
 * tree, sorts the files by path, reads them on several threads and joins their trigram sets into
 * posting lists; an update walks again, keeps the records whose status still matches and reads
 * only the rest. A file's id is its place in the record table, so a step that moves or drops
 * records hands joinLists a map from old ids to new. Both work on a local IndexData that replaces
 * the caller's at the end, so a stopped run leaves the caller's as it was.
 */
#include "indexbuild.h"

#include "dos.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace vindex {

namespace {

// Real time rather than a monotonic clock, because the result is compared with the change times of
// files.
std::int64_t nowNs()
{
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return nsOf(t);
}

struct Found {
    std::string path;   // relative to the root
    // For a link to a regular file this is the status of the file it leads to, not of the link.
    struct stat st;
};

// Every regular file below the open directory `top`, depth first, with no recursion: a level is
// entered relative to its parent's descriptor, never through a link.
void walkFiles(int top, std::vector<Found>* out, const std::atomic<bool>* running)
{
    struct Level {
        DIR* dir;
        std::string rel;   // "" for the root, else "a/b/"
    };
    // One open directory for each level of the path being walked, the deepest last, so the walk
    // holds as many descriptors as it is deep.
    std::vector<Level> stack;
    // fdopendir takes the descriptor over when it succeeds, and closedir then closes it; when it
    // fails the descriptor is still ours to close.
    if (DIR* d = fdopendir(top))
        stack.push_back({d, ""});
    else
        close(top);
    while (!stack.empty()) {
        // A null `running` means the walk cannot be stopped. A relaxed load is enough, as the flag
        // carries no other data; what is in `out` after a stop is only part of the tree.
        if (running && !running->load(std::memory_order_relaxed)) {
            for (Level& l : stack)
                closedir(l.dir);
            return;
        }
        Level& at = stack.back();
        const dirent* e = readdir(at.dir);
        if (!e) {
            closedir(at.dir);
            stack.pop_back();
            continue;
        }
        const std::string_view name = e->d_name;
        if (name == "." || name == "..")
            continue;
        const int dfd = dirfd(at.dir);
        struct stat st;
        // The status is taken without following, so a link to a directory shows as a link and is
        // not entered. An entry that vanished since readdir is passed over.
        if (fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            // Should the entry have become a link or another kind of file since its status was
            // taken, these flags make the open fail and it is skipped.
            const int sub = openat(dfd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0)
                continue;
            // Made before the push, which may move the stack's elements and leave `at` dangling.
            std::string rel = at.rel + std::string(name) + "/";
            if (DIR* d = fdopendir(sub))
                stack.push_back({d, std::move(rel)});   // `at` is not used after this
            else
                close(sub);
            continue;
        }
        // A link's status is fetched again, this time following it, so that `st` describes the
        // target. Dangling links and links to anything but a regular file are dropped here.
        if (S_ISLNK(st.st_mode) && (fstatat(dfd, e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)))
            continue;
        if (S_ISREG(st.st_mode))
            out->push_back({at.rel + std::string(name), st});
    }
}

// Records are kept in the order of their paths, so that a subtree's are a range.
void sortByPath(std::vector<Found>* files)
{
    // With paths compared as bytes, "a-x", "a/b", "a/c", "a0" stand in this order, and the subtree
    // "a/" is the two in the middle.
    std::sort(files->begin(), files->end(), [](const Found& a, const Found& b) { return a.path < b.path; });
}

// What reading one file gave.
struct ReadFile {
    // While this is false the file gets no id and no record.
    bool opened = false;
    IndexedFile record;
    std::vector<std::uint32_t> trigrams;   // sorted, distinct
};

// Per thread: a bit for each of the 2^24 trigrams, cleared after each file by the list it made.
struct TrigramSet {
    // 2^24 bits are 2 MiB for each thread, allocated once and used again for file after file.
    std::vector<std::uint64_t> bits = std::vector<std::uint64_t>((std::size_t(1) << 24) / 64);
    bool add(std::uint32_t t)
    {
        // The upper bits choose the word and the lower six the bit: trigram 0x616263 is bit 35 of
        // word 99721.
        std::uint64_t& w = bits[t >> 6];
        const std::uint64_t m = std::uint64_t(1) << (t & 63);
        if (w & m)
            return false;
        w |= m;
        return true;
    }
    // Costs as much as the list is long, not 2 MiB a file. Whole words may be zeroed because every
    // bit set since the last clear has its trigram in the list; a bit missing from it would hide
    // that trigram in the next file.
    void clear(const std::vector<std::uint32_t>& set)
    {
        for (std::uint32_t t : set)
            bits[t >> 6] = 0;
    }
};

void readOne(const std::string& root, const Found& f, TrigramSet& seen, std::vector<unsigned char>& buffer, ReadFile* out)
{
    // A root of "/" already ends in the separator.
    const std::string host = root == "/" ? "/" + f.path : root + "/" + f.path;
    // The path may by now name something else than at the walk. O_NONBLOCK keeps the open from
    // waiting on a FIFO, and the fstat below turns away whatever is not a regular file.
    const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return;
    }
    // The identity is the opened file's, taken before its first byte is read: a change while it
    // is read gives it a change time after the build's start, and it is never answered from here.
    IndexedFile& r = out->record;
    r.path = f.path;
    r.size = static_cast<std::uint64_t>(st.st_size);
    r.mtimeNs = nsOf(st.st_mtim);
    r.ctimeNs = nsOf(st.st_ctim);
    r.inode = st.st_ino;
    r.device = st.st_dev;
    r.flags = kIndexed;
    out->opened = true;
    std::vector<std::uint32_t>& tri = out->trigrams;
    tri.clear();
    std::uint64_t offset = 0;
    // The last two bytes seen. They live outside the read loop, so a trigram that spans two
    // buffers is found as well.
    unsigned char a = 0, b = 0;
    // Set for every reason not to use the lists: a failed read, binary content, a UTF-16 mark, or
    // too many trigrams.
    bool tooMany = false;
    for (;;) {
        const ssize_t n = pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
        if (n < 0) {
            tooMany = true;   // a failed read: the search finds out for itself
            break;
        }
        if (n == 0)
            break;
        const std::size_t got = static_cast<std::size_t>(n);
        if (offset < kBinaryProbe) {
            // Short reads are allowed for: if the first gives 5000 bytes, the next is probed for
            // 3192 more, and together they cover the first 8192.
            const std::size_t probe = std::min<std::size_t>(got, kBinaryProbe - offset);
            // A NUL makes it binary; a UTF-16 byte-order mark, text the reader decodes, whose
            // trigrams are not those of its bytes.
            if (std::memchr(buffer.data(), 0, probe)
                || (offset == 0 && got >= 2 && ((buffer[0] == 0xff && buffer[1] == 0xfe) || (buffer[0] == 0xfe && buffer[1] == 0xff)))) {
                tooMany = true;
                break;
            }
        }
        for (std::size_t i = 0; i < got; ++i) {
            const unsigned char c = buffer[i];
            // The first two bytes of the file complete no trigram. A file shorter than three bytes
            // therefore ends with an empty list and still counts as indexed.
            if (offset + i >= 2) {
                const std::uint32_t t = trigramOf(a, b, c);
                if (seen.add(t)) {
                    tri.push_back(t);
                    if (tri.size() > kMostTrigrams) {
                        tooMany = true;
                        break;
                    }
                }
            }
            a = b;
            b = c;
        }
        if (tooMany)
            break;
        offset += got;
    }
    close(fd);
    // Must come before the list is given up below, since the list alone tells which bits to clear.
    seen.clear(tri);
    if (tooMany) {
        r.flags = kAlwaysScan;
        // Swapping with an empty vector gives the memory back, which clear() would not; up to half
        // a million entries would otherwise stay in the slot until the join.
        std::vector<std::uint32_t>().swap(tri);
        return;
    }
    std::sort(tri.begin(), tri.end());
}

// Reads `files` on `threads` threads into `out` (one slot each). False when stopped.
bool readAll(const std::string& root, const std::vector<Found>& files, std::vector<ReadFile>* out, int threads,
             const std::atomic<bool>* running, const BuildProgress& progress)
{
    // All slots exist before a thread starts, so the vector never moves and each thread writes
    // only to the slots it drew, without a lock.
    out->assign(files.size(), ReadFile{});
    // `next` hands out the files and `done` counts those finished; between them are the files
    // being read.
    std::atomic<std::size_t> next{0}, done{0};
    auto work = [&]() {
        TrigramSet seen;
        std::vector<unsigned char> buffer(1 << 20);
        for (;;) {
            if (running && !running->load(std::memory_order_relaxed))
                return;
            // Each index goes to one thread. The counter runs past the end by one for each thread
            // that finds no work left.
            const std::size_t i = next.fetch_add(1);
            if (i >= files.size())
                return;
            readOne(root, files[i], seen, buffer, &(*out)[i]);
            done.fetch_add(1);
        }
    };
    // The calling thread counts as one of these, so the pool has one fewer. With 8 threads asked
    // for and 3 files, two are started; the caller is the third reader, or only reports when there
    // is a progress function.
    const int count = std::clamp(threads, 1, 64);
    std::vector<std::thread> pool;
    try {
        for (int t = 1; t < count && static_cast<std::size_t>(t) < files.size(); ++t)
            pool.emplace_back(work);
    } catch (...) {
        // Fewer threads: the rest is read by those that started.
    }
    if (progress) {
        // The calling thread reports while the pool reads; with no pool it reads itself.
        if (pool.empty()) {
            work();
        } else {
            // Reports about every 50 ms until all files are read or the run is stopped.
            while (done.load() < files.size() && !(running && !running->load())) {
                progress(done.load(), files.size());
                struct timespec t{0, 50'000'000};
                nanosleep(&t, nullptr);
                if (next.load() >= files.size() && done.load() >= files.size())
                    break;
            }
        }
    } else {
        work();
    }
    // The workers use this function's locals and `out` by reference, so none may outlive the call.
    for (std::thread& t : pool)
        t.join();
    if (progress)
        progress(done.load(), files.size());
    // A stop that arrives after the last file was read also gives false.
    return !(running && !running->load());
}

// The lists of the parts `parts` and of the files `read` (the file read[i] numbered readIds[i];
// UINT32_MAX: left out), joined. `renumber`, when given, maps an id of the parts to its new one
// (UINT32_MAX: left out). A counting sort over all 2^24 trigrams: two passes over the postings,
// no per-trigram allocation.
TrigramPart joinLists(const std::vector<const TrigramPart*>& parts, std::uint32_t fileCount,
                      const std::vector<ReadFile>* read, const std::vector<std::uint32_t>* readIds,
                      const std::vector<std::uint32_t>* renumber)
{
    constexpr std::size_t kTrigrams = std::size_t(1) << 24;
    // Counts go one place up, so that the running sum turns at[t] into the start of t's ids and
    // at[t + 1] into their end. Two ids for trigram 5 and one for 7 give at[5] = 0, at[6] = 2,
    // at[7] = 2, at[8] = 3.
    std::vector<std::uint32_t> at(kTrigrams + 1, 0);
    std::vector<std::uint32_t> ids;
    // Run twice, first to count and then to place, and both runs must yield the same pairs: an
    // extra one in the second would land in the next trigram's range.
    auto forEach = [&](auto&& take) {
        for (const TrigramPart* part : parts)
            for (std::uint32_t t : part->trigrams) {
                part->listOf(t, fileCount, &ids);
                for (std::uint32_t id : ids) {
                    // listOf gives only ids below `fileCount`, so `renumber` needs that many
                    // entries.
                    const std::uint32_t mapped = renumber ? (*renumber)[id] : id;
                    if (mapped != UINT32_MAX)
                        take(t, mapped);
                }
            }
        if (read)
            for (std::size_t i = 0; i < read->size(); ++i)
                if ((*readIds)[i] != UINT32_MAX)
                    for (std::uint32_t t : (*read)[i].trigrams)
                        take(t, (*readIds)[i]);
    };
    forEach([&](std::uint32_t t, std::uint32_t) { ++at[t + 1]; });
    for (std::size_t t = 0; t < kTrigrams; ++t)
        at[t + 1] += at[t];
    std::vector<std::uint32_t> all(at[kTrigrams]);
    // Where the next id of each trigram goes. A copy, because `at` is still needed for the bounds
    // of the lists.
    std::vector<std::uint32_t> next(at.begin(), at.end() - 1);
    forEach([&](std::uint32_t t, std::uint32_t id) { all[next[t]++] = id; });
    TrigramPart out;
    out.starts.push_back(0);
    std::vector<std::uint32_t> list;
    for (std::size_t t = 0; t < kTrigrams; ++t) {
        if (at[t] == at[t + 1])
            continue;
        list.assign(all.begin() + at[t], all.begin() + at[t + 1]);
        // append stores differences and needs ascending ids. The old delta's ids come before those
        // of newly read files, so after renumbering a list may arrive as 12, 15, 13.
        if (!std::is_sorted(list.begin(), list.end()))
            std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        out.append(static_cast<std::uint32_t>(t), list);
    }
    return out;
}

// On success the caller owns the descriptor, which walkFiles then takes over. Links in the root
// are resolved first, so that one directory is recorded under one path.
int openRoot(const std::string& root, std::string* real, struct stat* st)
{
    char* r = realpath(root.c_str(), nullptr);
    if (!r)
        return dos::kPathNotFound;
    *real = r;
    std::free(r);
    const int fd = open(real->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || fstat(fd, st) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

// Gone records stay in the table until a merge, so the number reported can be smaller than the
// table.
void count(const IndexData& data, BuildReport* report)
{
    report->files = 0;
    report->alwaysScan = 0;
    for (const IndexedFile& f : data.files)
        if (!(f.flags & kGone)) {
            ++report->files;
            if (f.flags & kAlwaysScan)
                ++report->alwaysScan;
        }
}

}  // namespace

// The change time is compared too, as it shows an edit that kept the size and put the modification
// time back. The margin is there because a second write shortly after the first may leave the same
// change time: at exactly builtNs - kSettleNs the record holds, one nanosecond later it does not.
bool recordHolds(const IndexedFile& f, std::int64_t builtNs, std::uint64_t device, std::uint64_t size,
                 std::int64_t mtimeNs, std::int64_t ctimeNs, std::uint64_t inode)
{
    return !(f.flags & kGone) && f.device == device && f.inode == inode && f.size == size && f.mtimeNs == mtimeNs
           && f.ctimeNs == ctimeNs && ctimeNs <= builtNs - kSettleNs;
}

// Walks the tree and compares status only; no file's contents are read.
int filesSearchedInFull(const IndexData& data, std::uint64_t* full, std::uint64_t* total)
{
    std::string real;
    struct stat st;
    const int top = openRoot(data.root, &real, &st);
    if (top < 0)
        return dos::kPathNotFound;
    std::vector<Found> found;
    walkFiles(top, &found, nullptr);
    std::unordered_map<std::uint64_t, std::uint32_t> byInode;
    for (std::uint32_t i = 0; i < data.files.size(); ++i)
        if (!(data.files[i].flags & kGone))
            byInode[data.files[i].inode] = i;
    *full = 0;
    *total = found.size();
    for (const Found& f : found) {
        const auto it = byInode.find(f.st.st_ino);
        // An "always scan" record may match its file and still not spare the search, hence the
        // test for kIndexed.
        const bool holds = it != byInode.end() && (data.files[it->second].flags & kIndexed)
                           && recordHolds(data.files[it->second], data.builtNs, f.st.st_dev,
                                          static_cast<std::uint64_t>(f.st.st_size), nsOf(f.st.st_mtim),
                                          nsOf(f.st.st_ctim), f.st.st_ino);
        *full += !holds;
    }
    return 0;
}

int buildIndex(const std::string& root, IndexData* data, int threads, const std::atomic<bool>* running,
               BuildReport* report, const BuildProgress& progress)
{
    IndexData d;
    // Taken before the walk, so that a file changed while the build runs has a later change time
    // and fails recordHolds.
    d.builtNs = nowNs();
    struct stat st;
    const int top = openRoot(root, &d.root, &st);
    if (top < 0)
        return dos::kPathNotFound;
    d.rootDevice = st.st_dev;
    std::vector<Found> found;
    walkFiles(top, &found, running);
    sortByPath(&found);
    std::vector<ReadFile> read;
    // A stop during the walk ends here as well, as readAll looks at the same flag.
    if (!readAll(d.root, found, &read, threads, running, progress))
        return kBuildStopped;
    *report = BuildReport{};
    // Slots and ids part ways at the first file that could not be opened: if the second of three
    // failed, the ids are 0, UINT32_MAX, 1.
    std::vector<std::uint32_t> ids(read.size(), UINT32_MAX);
    for (std::size_t i = 0; i < read.size(); ++i)
        if (read[i].opened) {
            ids[i] = static_cast<std::uint32_t>(d.files.size());
            d.files.push_back(read[i].record);
            report->textBytes += read[i].record.size;
        }
    report->read = d.files.size();
    d.mainCount = static_cast<std::uint32_t>(d.files.size());
    d.main = joinLists({}, 0, &read, &ids, nullptr);
    // A part has one start more than it has trigrams, even when it is empty.
    d.delta.starts.push_back(0);
    count(d, report);
    *data = std::move(d);
    return 0;
}

int updateIndex(IndexData* data, int threads, const std::atomic<bool>* running, BuildReport* report,
                const BuildProgress& progress)
{
    // Becomes the new build time, and so is taken before the walk, as in buildIndex.
    const std::int64_t started = nowNs();
    std::string real;
    struct stat st;
    const int top = openRoot(data->root, &real, &st);
    if (top < 0)
        return dos::kPathNotFound;
    std::vector<Found> found;
    walkFiles(top, &found, running);
    // Files that a walk cut short did not reach would look deleted in the steps below.
    if (running && !running->load())
        return kBuildStopped;

    // The original stays whole: its delta lists are read again further down, and a stop must leave
    // it unchanged.
    IndexData d = *data;
    // Several records can share an inode number, through hard links or across devices, so all are
    // kept and recordHolds picks by device and status.
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> byInode;
    for (std::uint32_t i = 0; i < d.files.size(); ++i)
        if (!(d.files[i].flags & kGone))
            byInode[d.files[i].inode].push_back(i);
    std::vector<bool> seen(d.files.size(), false);
    std::vector<Found> changed;
    for (Found& f : found) {
        bool kept = false;
        if (auto it = byInode.find(f.st.st_ino); it != byInode.end())
            for (std::uint32_t i : it->second)
                if (recordHolds(d.files[i], d.builtNs, f.st.st_dev, static_cast<std::uint64_t>(f.st.st_size),
                                nsOf(f.st.st_mtim), nsOf(f.st.st_ctim), f.st.st_ino)) {
                    seen[i] = true;   // another name of a file already kept keeps it too
                    kept = true;
                }
        if (!kept)
            changed.push_back(std::move(f));
    }
    // A record not kept is replaced or deleted: its lists no longer count.
    for (std::size_t i = 0; i < d.files.size(); ++i)
        if (!seen[i])
            d.files[i].flags |= kGone;

    sortByPath(&changed);
    std::vector<ReadFile> read;
    if (!readAll(d.root, changed, &read, threads, running, progress))
        return kBuildStopped;
    *report = BuildReport{};
    for (const ReadFile& f : read)
        if (f.opened) {
            ++report->read;
            report->textBytes += f.record.size;
        }
    // The delta part is made again: its records that stay and the new ones, sorted by path as one
    // run after the main part's.
    const std::uint32_t mainCount = d.mainCount;
    std::vector<std::uint32_t> renumber(d.files.size(), UINT32_MAX), readIds(read.size(), UINT32_MAX);
    // Main records keep their ids, the gone ones too, because the main lists are not rewritten
    // here.
    for (std::uint32_t i = 0; i < mainCount; ++i)
        renumber[i] = i;
    struct Later {
        // A view into `d.files` or `read`, neither of which may change before the sort is done.
        std::string_view path;
        std::uint32_t old;    // its id in the delta part, or UINT32_MAX
        std::size_t read;     // else its place in `read`
    };
    std::vector<Later> later;
    for (std::uint32_t i = mainCount; i < d.files.size(); ++i)
        if (!(d.files[i].flags & kGone))
            later.push_back({d.files[i].path, i, 0});
    for (std::size_t i = 0; i < read.size(); ++i)
        if (read[i].opened)
            later.push_back({read[i].record.path, UINT32_MAX, i});
    std::stable_sort(later.begin(), later.end(), [](const Later& a, const Later& b) { return a.path < b.path; });
    std::vector<IndexedFile> files(d.files.begin(), d.files.begin() + mainCount);
    for (const Later& l : later) {
        // With 100 main records, an old delta record "b" at 100 and a new file "a", the new one
        // gets 100 and "b" moves to 101.
        const auto id = static_cast<std::uint32_t>(files.size());
        if (l.old != UINT32_MAX) {
            renumber[l.old] = id;
            files.push_back(d.files[l.old]);
        } else {
            readIds[l.read] = id;
            files.push_back(read[l.read].record);
        }
    }
    // The ids in the old delta lists are places in the old table, so its size is passed, and this
    // comes before `d.files` is replaced.
    d.delta = joinLists({&data->delta}, static_cast<std::uint32_t>(d.files.size()), &read, &readIds, &renumber);
    d.files = std::move(files);
    d.builtNs = started;
    d.rootDevice = st.st_dev;

    std::size_t gone = 0;
    for (const IndexedFile& f : d.files)
        gone += (f.flags & kGone) != 0;
    // Integers only: 11 delta bytes against 100 main bytes merge, 10 do not. The gone records
    // counted here are all main ones, as those of the delta were dropped above.
    if (d.delta.bytes() * 10 > d.main.bytes() || gone * 10 > d.files.size()) {
        // Merged: gone records leave the table, and the rest is one run sorted by path again.
        std::vector<std::uint32_t> order;
        for (std::uint32_t i = 0; i < d.files.size(); ++i)
            if (!(d.files[i].flags & kGone))
                order.push_back(i);
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return d.files[a].path < d.files[b].path; });
        // Gone records keep UINT32_MAX, which makes joinLists leave their ids out of the merged
        // lists.
        std::vector<std::uint32_t> merged(d.files.size(), UINT32_MAX);
        std::vector<IndexedFile> kept;
        for (std::uint32_t i : order) {
            merged[i] = static_cast<std::uint32_t>(kept.size());
            kept.push_back(std::move(d.files[i]));
        }
        // The result is complete before it is assigned, which matters because d.main is also one
        // of the inputs.
        d.main = joinLists({&d.main, &d.delta}, static_cast<std::uint32_t>(merged.size()), nullptr, nullptr, &merged);
        d.delta = TrigramPart{};
        d.delta.starts.push_back(0);
        d.files = std::move(kept);
        d.mainCount = static_cast<std::uint32_t>(d.files.size());
        report->merged = true;
    }
    count(d, report);
    *data = std::move(d);
    return 0;
}

}  // namespace vindex
