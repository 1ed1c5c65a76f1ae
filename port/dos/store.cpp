// Stands in for the platform's whole-file writes; relies on POSIX rename, flock and fsync.
#include "store.h"

#include "dos.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dos {
namespace {

std::string directoryOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

std::string baseOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Root may write everything, so for root a file without any write bit counts as read-only: the
// mark its owner gave it.
bool mayWrite(const std::string& path, const struct stat& st)
{
    if (geteuid() == 0)
        return (st.st_mode & 0222) != 0;
    return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool isTemporaryOf(std::string_view name, std::string_view prefix)
{
    return name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix
        && name.find_first_not_of("0123456789-", prefix.size()) == std::string_view::npos;
}

// Removes the temporary files that writers killed in the middle of a write left beside the
// target. A writer locks its temporary file right after creating it and holds the lock until the
// rename, so a file that can be locked and is not empty, or is older than the moment between
// creating and locking, belongs to no writer any more.
void removeStaleTemporaries(const std::string& dir, const std::string& base)
{
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    const std::string prefix = base + ".tmp";
    const int dirFd = dirfd(d);
    while (dirent* e = readdir(d)) {
        if (!isTemporaryOf(e->d_name, prefix))
            continue;
        const int fd = openat(dirFd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            const auto age = (now.tv_sec - st.st_mtim.tv_sec) * 1000000000LL + (now.tv_nsec - st.st_mtim.tv_nsec);
            if ((st.st_size > 0 || age >= 2000000000LL) && flock(fd, LOCK_EX | LOCK_NB) == 0)
                unlinkat(dirFd, e->d_name, 0);
        }
        ::close(fd);
    }
    closedir(d);
}

}  // namespace

std::string writeTarget(const std::string& host)
{
    std::string path = host;
    // As the system resolves links, with the same bound on their number.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size())
            return path;
        link.resize(static_cast<std::size_t>(n));
        path = link[0] == '/' ? link : directoryOf(path) + (directoryOf(path) == "/" ? "" : "/") + link;
    }
    return path;
}

FileReplacement::~FileReplacement()
{
    if (fd_ >= 0) {
        ::unlink(temp_.c_str());
        ::close(fd_);
    }
}

int FileReplacement::begin(const std::string& host)
{
    target_ = writeTarget(host);
    struct stat old;
    const bool exists = ::stat(target_.c_str(), &old) == 0;
    if (exists && (!S_ISREG(old.st_mode) || !mayWrite(target_, old)))
        return kAccessDenied;
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temp_ = target_ + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(++counter);
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, exists ? 0600 : 0666);
        if (fd_ < 0 && errno != EEXIST)
            return errno == EACCES || errno == EROFS ? kAccessDenied : kPathNotFound;
    }
    if (fd_ < 0)
        return kPathNotFound;
    (void)flock(fd_, LOCK_EX);   // ours until the rename: see removeStaleTemporaries
    if (exists) {
        struct stat mine;
        const bool owned = fchown(fd_, old.st_uid, old.st_gid) == 0
                           || (fstat(fd_, &mine) == 0 && mine.st_uid == old.st_uid && mine.st_gid == old.st_gid);
        // Renaming a file of another owner or group over it would hand the file to us.
        if (!owned || fchmod(fd_, old.st_mode & 07777) != 0) {
            ::unlink(temp_.c_str());
            ::close(fd_);
            fd_ = -1;
            return kAccessDenied;
        }
    }
    return kOk;
}

int FileReplacement::write(std::string_view bytes)
{
    if (fd_ < 0 || failed_ || !writeAll(fd_, bytes))
        failed_ = true;
    return failed_ ? kWriteFault : kOk;
}

int FileReplacement::commit()
{
    if (fd_ < 0)
        return kWriteFault;
    bool ok = !failed_ && fsync(fd_) == 0;
    // The lock stays on the temporary file until it is in the target's place (a duplicate keeps
    // it), so another store's clean-up never takes it for a killed writer's. A close that fails
    // (the last data did not reach the disk) is a failed write as well.
    const int held = dup(fd_);
    ok = ::close(fd_) == 0 && ok && held >= 0;
    fd_ = -1;
    ok = ok && ::rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok)
        ::unlink(temp_.c_str());
    if (held >= 0)
        ::close(held);
    if (!ok)
        return kWriteFault;
    const std::string dir = directoryOf(target_);
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        (void)fsync(dfd);
        ::close(dfd);
    }
    removeStaleTemporaries(dir, baseOf(target_));
    return kOk;
}

LockedFile::~LockedFile()
{
    if (fd_ >= 0)
        ::close(fd_);   // the lock ends here
}

int LockedFile::open(const std::string& host, std::size_t maxBytes, bool create)
{
    target_ = writeTarget(host);
    for (int attempt = 0; attempt < 100; ++attempt) {
        struct stat st;
        if (::stat(target_.c_str(), &st) != 0) {
            if (errno != ENOENT && errno != ENOTDIR)
                return kAccessDenied;
            // Made without replacing anything: a program that made it first wins.
            const int made = create ? ::open(target_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666) : -1;
            if (made < 0 && !(create && errno == EEXIST))
                return kFileNotFound;
            if (made >= 0)
                ::close(made);
            continue;
        }
        if (!S_ISREG(st.st_mode))   // never open a device or a FIFO
            return kOpenFailed;
        const int fd = ::open(target_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return errno == ENOENT ? kFileNotFound : kAccessDenied;
        struct stat locked, now;
        if (flock(fd, LOCK_EX) != 0 || fstat(fd, &locked) != 0 || !S_ISREG(locked.st_mode)) {
            ::close(fd);
            return kOpenFailed;
        }
        // Another store replaced the file while we waited: lock the file that is there now.
        if (::stat(target_.c_str(), &now) != 0 || now.st_dev != locked.st_dev || now.st_ino != locked.st_ino) {
            ::close(fd);
            continue;
        }
        if (static_cast<std::uint64_t>(locked.st_size) > maxBytes) {
            ::close(fd);
            return kOpenFailed;
        }
        fd_ = fd;
        bytes_.clear();
        char buffer[16384];
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return kAccessDenied;
            if (got == 0)
                break;
            bytes_.append(buffer, static_cast<std::size_t>(got));
            if (bytes_.size() > maxBytes)   // grew while we read
                return kOpenFailed;
        }
        if (withoutByteOrderMark(bytes_).size() != bytes_.size())
            bytes_.erase(0, 3);
        return kOk;
    }
    return kOpenFailed;
}

int LockedFile::replace(std::string_view bytes)
{
    if (fd_ < 0)
        return kAccessDenied;
    FileReplacement out;
    if (const int rc = out.begin(target_))
        return rc;
    if (const int rc = out.write(bytes))
        return rc;
    return out.commit();
}

bool readsAsSettings(std::string_view text)
{
    text = withoutByteOrderMark(text);
    bool section = false, stray = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.remove_suffix(1);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[' && line.back() == ']')
            section = true;
        else if (line.find('=') == std::string_view::npos || line.find('\0') != std::string_view::npos)
            stray = true;
    }
    return section || !stray;
}

std::string_view withoutByteOrderMark(std::string_view text)
{
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    return text;
}

}  // namespace dos
