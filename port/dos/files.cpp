// Stands in for DOS file handles over POSIX: only regular files opened for reading, reads that never
// block on special files, seeks, sizes, and files created and written; relies on open/openat, read,
// pread and fstat.
#include "dosstate.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace dos {

namespace {

int errnoCode(int e, int fallback)
{
    switch (e) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EACCES: case EPERM: case EISDIR: case EROFS: return kAccessDenied;
    case ENAMETOOLONG: return kNameTooLong;
    case ENOMEM: return kNoMemory;
    default: return fallback;
    }
}

}  // namespace

namespace {

// The read failures tests ask for: off (one relaxed load per read) unless a test sets them. The
// failing files are known by their identity, since threads with descriptor tables of their own
// may give two files the same number.
struct ReadFailures {
    std::atomic<bool> on{false};
    std::mutex lock;
    std::string suffix;
    std::uint64_t from = 0;
    std::vector<std::pair<dev_t, ino_t>> files;
};

ReadFailures& readFailures()
{
    static ReadFailures f;
    return f;
}

void noteOpened(const std::string& host, int fd)
{
    ReadFailures& f = readFailures();
    if (!f.on.load(std::memory_order_relaxed))
        return;
    std::lock_guard<std::mutex> guard(f.lock);
    struct stat st;
    if (!f.suffix.empty() && host.size() >= f.suffix.size() &&
        host.compare(host.size() - f.suffix.size(), f.suffix.size(), f.suffix) == 0 && fstat(fd, &st) == 0)
        f.files.emplace_back(st.st_dev, st.st_ino);
}

// `at`: the offset the read starts at, or -1 for the file's position.
bool readFails(int fd, off_t at = -1)
{
    ReadFailures& f = readFailures();
    if (!f.on.load(std::memory_order_relaxed))
        return false;
    std::lock_guard<std::mutex> guard(f.lock);
    struct stat st;
    if (fstat(fd, &st) != 0 ||
        std::find(f.files.begin(), f.files.end(), std::make_pair(st.st_dev, st.st_ino)) == f.files.end())
        return false;
    if (at < 0)
        at = lseek(fd, 0, SEEK_CUR);
    return at >= 0 && static_cast<std::uint64_t>(at) >= f.from;
}

// Opens a regular file by its host path; *opened is the stat of the open descriptor.
// With `directory` (a descriptor of its directory, or -1) the file is opened by `name` there,
// which spares the system the walk along the whole path. Only a regular file is ever opened,
// however the tree changes meanwhile: opening a device can have effects of its own, and a FIFO
// can hold the opener. Without `throughLinks` the name itself must be the regular file (a link
// put there fails); with it, the name may lead through links, and what they lead to is looked at
// by an O_PATH descriptor, which opens nothing, and then that very file is opened for reading.
int openRegular(const std::string& host, HFILE* file, struct stat* opened, bool throughLinks, int directory = -1,
                const std::string* name = nullptr)
{
    *file = kNoFile;
    const int at = directory >= 0 && name ? directory : AT_FDCWD;
    const char* path = at == AT_FDCWD ? host.c_str() : name->c_str();
    struct stat& st = *opened;
    int fd;
    if (!throughLinks) {
        // A FIFO put there since is opened without waiting and then refused.
        fd = openat(at, path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return errno == ELOOP ? kAccessDenied : errnoCode(errno, kOpenFailed);
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return kAccessDenied;
        }
    } else {
        const int where = openat(at, path, O_PATH | O_CLOEXEC);
        if (where < 0)
            return errnoCode(errno, kOpenFailed);
        if (fstat(where, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(where);
            return kAccessDenied;
        }
        // The calling thread's own table: a reader's is not the process's.
        char again[64];
        std::snprintf(again, sizeof again, "/proc/thread-self/fd/%d", where);
        fd = open(again, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        // Without /proc only a name that is itself the file looked at is opened.
        if (fd < 0 && errno == ENOENT)
            fd = openat(at, path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
        const int e = errno;
        ::close(where);
        if (fd < 0)
            return e == ELOOP ? kAccessDenied : errnoCode(e, kOpenFailed);
        struct stat now;
        if (fstat(fd, &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
            ::close(fd);
            return kAccessDenied;
        }
    }
    noteOpened(host, fd);
    *file = fd;
    return kOk;
}

}  // namespace

void test::failReads(std::string suffix, std::uint64_t from)
{
    ReadFailures& f = readFailures();
    std::lock_guard<std::mutex> guard(f.lock);
    f.suffix = std::move(suffix);
    f.from = from;
    f.files.clear();
    f.on.store(!f.suffix.empty(), std::memory_order_relaxed);
}

int openFile(std::string_view path, HFILE* file)
{
    *file = kNoFile;
    std::string host;
    if (int rc = hostPath(path, &host))
        return rc;
    struct stat st;
    return openRegular(host, file, &st, true);
}


void closeDirectory(int directory)
{
    if (directory >= 0)
        ::close(directory);
}

int openListedFile(const std::string& host, FindEntry* entry, HFILE* file, std::uint64_t* openedSize, int directory)
{
    *file = kNoFile;
    if (entry->attr & (kAttrDirectory | kAttrSystem))
        return kAccessDenied;
    struct stat st;
    const int rc = openRegular(host, file, &st, entry->link, directory, &entry->name);
    if (rc == kOk && openedSize)
        *openedSize = static_cast<std::uint64_t>(st.st_size);
    if (rc != kOk || !entry->pending)
        return rc;
    State copy;
    {
        std::unique_lock<std::mutex> guard;
        State& s = lockedState(guard);
        copy.uid = s.uid;
        if (copy.uid != 0 && st.st_uid != copy.uid)
            copy.groups = s.groups;
    }
    entry->attr = attributesOf(copy, entry->name, st);
    packedDateTimeOf(st.st_mtime, &entry->date, &entry->time);
    entry->size = static_cast<std::uint64_t>(st.st_size);
    entry->pending = false;
    return kOk;
}

namespace {

// Reads until n bytes or the end of the file. A failure after some bytes ends the read with what
// was read when `keepPartial` is set, and is the read's answer otherwise.
int readUpTo(HFILE file, void* buffer, std::size_t n, std::size_t* got, bool keepPartial)
{
    *got = 0;
    if (file < 0)
        return kInvalidHandle;
    if (readFails(file))
        return kReadFault;
    char* out = static_cast<char*>(buffer);
    while (*got < n) {
        ssize_t r = ::read(file, out + *got, n - *got);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return keepPartial && *got ? kOk : kReadFault;
        }
        if (r == 0)
            break;
        *got += static_cast<std::size_t>(r);
    }
    return kOk;
}

}  // namespace

namespace {

int preadUpTo(HFILE file, std::uint64_t offset, void* buffer, std::size_t n, std::size_t* got, bool once)
{
    *got = 0;
    if (file < 0)
        return kInvalidHandle;
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        return kAccessDenied;   // as a seek there would answer
    if (readFails(file, static_cast<off_t>(offset)))
        return kReadFault;
    char* out = static_cast<char*>(buffer);
    while (*got < n) {
        const ssize_t r = ::pread(file, out + *got, n - *got, static_cast<off_t>(offset + *got));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return kReadFault;
        }
        if (r == 0)
            break;
        *got += static_cast<std::size_t>(r);
        if (once)
            break;
    }
    return kOk;
}

}  // namespace

int readAt(HFILE file, std::uint64_t offset, void* buffer, std::size_t n, std::size_t* got)
{
    return preadUpTo(file, offset, buffer, n, got, false);
}

int readOnceAt(HFILE file, std::uint64_t offset, void* buffer, std::size_t n, std::size_t* got)
{
    return preadUpTo(file, offset, buffer, n, got, true);
}

int readFile(HFILE file, void* buffer, std::size_t n, std::size_t* got)
{
    return readUpTo(file, buffer, n, got, true);
}

int readToEnd(HFILE file, void* buffer, std::size_t n, std::size_t* got)
{
    return readUpTo(file, buffer, n, got, false);
}

int seekFile(HFILE file, std::int64_t delta, std::uint64_t* position)
{
    if (file < 0)
        return kInvalidHandle;
    off_t r = lseek(file, static_cast<off_t>(delta), SEEK_CUR);
    if (r < 0)
        return kAccessDenied;
    if (position)
        *position = static_cast<std::uint64_t>(r);
    return kOk;
}

int querySize(HFILE file, std::uint64_t* size)
{
    struct stat st;
    if (file < 0 || fstat(file, &st) != 0)
        return kInvalidHandle;
    *size = static_cast<std::uint64_t>(st.st_size);
    return kOk;
}

int closeFile(HFILE file)
{
    if (file < 0)
        return kInvalidHandle;
    ::close(file);
    return kOk;
}

int createFile(std::string_view path, CreateAction action, HFILE* file, bool* existed)
{
    *file = kNoFile;
    std::string host;
    if (int rc = hostPath(path, &host))
        return rc;
    struct stat st;
    bool was = stat(host.c_str(), &st) == 0;
    if (was && !S_ISREG(st.st_mode))
        return kAccessDenied;
    int flags = O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
    if (action == CreateAction::ReplaceIfExists)
        flags |= O_TRUNC;
    int fd = open(host.c_str(), flags, 0666);
    if (fd < 0)
        return errnoCode(errno, kOpenFailed);
    if (existed)
        *existed = was;
    *file = fd;
    return kOk;
}

int writeFile(HFILE file, const void* buffer, std::size_t n, std::size_t* written)
{
    *written = 0;
    if (file < 0)
        return kInvalidHandle;
    const char* in = static_cast<const char*>(buffer);
    while (*written < n) {
        ssize_t r = ::write(file, in + *written, n - *written);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return kWriteFault;
        }
        *written += static_cast<std::size_t>(r);
    }
    return kOk;
}

}  // namespace dos
