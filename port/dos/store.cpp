// Stands in for the platform's whole-file writes; relies on POSIX openat, renameat, flock and fsync.
#include "store.h"

#include "dos.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace dos {
namespace {

thread_local StoreFault lastFault = StoreFault::None;

// What a failed call's errno means to the user.
StoreFault faultOf(int error, StoreFault otherwise)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return StoreFault::DiskFull;
    case EROFS:
    case EACCES:
    case EPERM:
        return StoreFault::ReadOnly;
    case ENOENT:
    case ENOTDIR:
        return StoreFault::NoDirectory;
    case EIO:
        return StoreFault::WriteError;
    default:
        return otherwise;
    }
}

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    int release() { const int fd = fd_; fd_ = -1; return fd; }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// A host path as the directory that holds it (open) and the name in it, which is no link.
struct Resolved {
    Fd dir;
    std::string dirPath, name;
    std::string path() const { return (dirPath == "/" ? "" : dirPath) + "/" + name; }
};

void split(const std::string& path, std::string* dir, std::string* name)
{
    const std::size_t slash = path.rfind('/');
    *dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
    *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// The kernel's rule for links in shared directories (fs.protected_symlinks): a link in a sticky,
// world-writable directory is followed only by its owner, or when the directory's owner owns it.
bool mayFollow(const struct stat& link, const struct stat& dir)
{
    const bool shared = (dir.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return !shared || link.st_uid == geteuid() || link.st_uid == dir.st_uid;
}

// Follows the links of the last component as the system would (its directories are left to the
// system, which applies the same rule to them), with the system's bound on their number. With
// `anyLink`, every link is followed: for describing a link, never for opening through it.
StoreFault resolve(const std::string& host, Resolved* out, bool anyLink = false, bool* wasLink = nullptr)
{
    std::string path = host;
    if (wasLink)
        *wasLink = false;
    for (int hops = 0; hops <= 40; ++hops) {
        split(path, &out->dirPath, &out->name);
        if (out->name.empty() || out->name == "." || out->name == "..")
            return StoreFault::NotSettings;
        out->dir.reset(::open(out->dirPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (out->dir.get() < 0)
            return faultOf(errno, StoreFault::NoDirectory);
        struct stat st, dirSt;
        if (fstatat(out->dir.get(), out->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode))
            return StoreFault::None;
        if (wasLink)
            *wasLink = true;
        if (!anyLink && (fstat(out->dir.get(), &dirSt) != 0 || !mayFollow(st, dirSt)))
            return StoreFault::ForeignLink;
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = readlinkat(out->dir.get(), out->name.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size())
            return StoreFault::NotSettings;
        link.resize(static_cast<std::size_t>(n));
        path = link[0] == '/' ? link : (out->dirPath == "/" ? "" : out->dirPath) + "/" + link;
    }
    return StoreFault::NotSettings;   // a loop of links
}

// As ssh takes its own files: owned by the user or root, and not writable by group or others.
bool isPrivate(const struct stat& st)
{
    return (st.st_uid == geteuid() || st.st_uid == 0) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Root may write everything, so for root a file without any write bit counts as read-only: the
// mark its owner gave it.
bool mayWrite(int dirFd, const std::string& name, const struct stat& st)
{
    if (geteuid() == 0)
        return (st.st_mode & 0222) != 0;
    return faccessat(dirFd, name.c_str(), W_OK, AT_EACCESS) == 0;
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = ENOSPC;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Temporaries are named "<target>.~vdl<pid>-<n>.tmp": nothing else is ever taken for one.
constexpr std::string_view kTempMark = ".~vdl";
constexpr std::string_view kTempEnd = ".tmp";

std::string temporaryName(const std::string& target)
{
    static std::atomic<unsigned> counter{0};
    return target + std::string(kTempMark) + std::to_string(getpid()) + "-" + std::to_string(++counter)
           + std::string(kTempEnd);
}

bool isTemporaryOf(std::string_view name, std::string_view target)
{
    if (name.size() <= target.size() + kTempMark.size() + kTempEnd.size() || name.substr(0, target.size()) != target)
        return false;
    name.remove_prefix(target.size());
    if (name.substr(0, kTempMark.size()) != kTempMark || name.substr(name.size() - kTempEnd.size()) != kTempEnd)
        return false;
    name = name.substr(kTempMark.size(), name.size() - kTempMark.size() - kTempEnd.size());
    const std::size_t dash = name.find('-');
    const auto digits = [](std::string_view s) {
        return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
    };
    return dash != std::string_view::npos && digits(name.substr(0, dash)) && digits(name.substr(dash + 1));
}

// Removes the temporary files that writers killed in the middle of a write left beside the
// target. A writer locks its temporary file right after creating it and holds the lock until the
// rename, so a file that can be locked and is not empty, or is older than the moment between
// creating and locking, belongs to no writer any more.
void removeStaleTemporaries(int dirFd, const std::string& target)
{
    const int listFd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (!d) {
        if (listFd >= 0)
            ::close(listFd);
        return;
    }
    while (dirent* e = readdir(d)) {
        if (!isTemporaryOf(e->d_name, target))
            continue;
        Fd fd(openat(dirFd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (fd.get() < 0)
            continue;
        struct stat st;
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        if (fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode)) {
            const auto age = (now.tv_sec - st.st_mtim.tv_sec) * 1000000000LL + (now.tv_nsec - st.st_mtim.tv_nsec);
            if ((st.st_size > 0 || age >= 2000000000LL) && flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
                unlinkat(dirFd, e->d_name, 0);
        }
    }
    closedir(d);
}

int readAll(int fd, std::size_t maxBytes, std::string* bytes)
{
    bytes->clear();
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            lastFault = StoreFault::Unreadable;
            return kAccessDenied;
        }
        if (got == 0)
            return kOk;
        bytes->append(buffer, static_cast<std::size_t>(got));
        if (bytes->size() > maxBytes) {   // grew while we read
            lastFault = StoreFault::NotSettings;
            return kOpenFailed;
        }
    }
}

// Opens the settings file `name` of a resolved directory for reading, after the checks every use
// of a settings file makes: 0 with *fd and its status; kFileNotFound (no fault) when it does not
// exist; otherwise a failure with lastFault set. With `create` a missing file is made first.
int openSettings(const Resolved& r, std::size_t maxBytes, bool create, bool* created, Fd* fd, struct stat* st)
{
    struct stat dirSt;
    if (fstat(r.dir.get(), &dirSt) != 0 || !isPrivate(dirSt)) {
        lastFault = StoreFault::NotPrivate;
        return kAccessDenied;
    }
    if (fstatat(r.dir.get(), r.name.c_str(), st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) {
            lastFault = faultOf(errno, StoreFault::Unreadable);
            return kAccessDenied;
        }
        if (!create)
            return kFileNotFound;
        // Made without replacing anything: a program that made it first wins.
        Fd made(openat(r.dir.get(), r.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (made.get() < 0 && errno != EEXIST) {
            lastFault = faultOf(errno, StoreFault::WriteError);
            return kAccessDenied;
        }
        *created = *created || made.get() >= 0;
        if (fstatat(r.dir.get(), r.name.c_str(), st, AT_SYMLINK_NOFOLLOW) != 0) {
            lastFault = faultOf(errno, StoreFault::Unreadable);
            return kAccessDenied;
        }
    }
    // Never a device or a FIFO, and never through a link that appeared since it was resolved.
    if (!S_ISREG(st->st_mode)) {
        lastFault = S_ISLNK(st->st_mode) ? StoreFault::ForeignLink : StoreFault::NotSettings;
        return kOpenFailed;
    }
    fd->reset(openat(r.dir.get(), r.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd->get() < 0) {
        lastFault = faultOf(errno, StoreFault::Unreadable);
        return errno == ENOENT ? kFileNotFound : kAccessDenied;
    }
    if (fstat(fd->get(), st) != 0 || !S_ISREG(st->st_mode) || static_cast<std::uint64_t>(st->st_size) > maxBytes) {
        lastFault = StoreFault::NotSettings;
        return kOpenFailed;
    }
    if (!isPrivate(*st)) {
        lastFault = StoreFault::NotPrivate;
        return kAccessDenied;
    }
    return kOk;
}

// Drops one byte-order mark from the start of bytes into *skipped.
void skipByteOrderMark(std::string* bytes, std::string* skipped)
{
    const std::size_t mark = bytes->size() - withoutByteOrderMark(*bytes).size();
    skipped->assign(*bytes, 0, mark);
    bytes->erase(0, mark);
}

}  // namespace

StoreFault lastStoreFault()
{
    return lastFault;
}

std::string writeTarget(const std::string& host)
{
    Resolved r;
    return resolve(host, &r) == StoreFault::None ? r.path() : host;
}

bool linkDestination(const std::string& host, std::string* destination)
{
    Resolved r;
    bool wasLink = false;
    resolve(host, &r, true, &wasLink);
    if (wasLink)
        *destination = r.path();
    return wasLink;
}

FileReplacement::~FileReplacement()
{
    if (fd_ >= 0) {
        unlinkat(dirFd_, temp_.c_str(), 0);
        ::close(fd_);
    }
    if (dirFd_ >= 0)
        ::close(dirFd_);
}

int FileReplacement::fail(StoreFault fault, int rc)
{
    fault_ = lastFault = fault;
    return rc;
}

int FileReplacement::begin(const std::string& host, unsigned newMode)
{
    Resolved r;
    if (const StoreFault fault = resolve(host, &r); fault != StoreFault::None)
        return fail(fault, fault == StoreFault::NoDirectory ? kPathNotFound : kAccessDenied);
    return beginAt(r.dir.release(), r.name, newMode);
}

int FileReplacement::beginAt(int dirFd, const std::string& name, unsigned newMode)
{
    dirFd_ = dirFd;
    name_ = name;
    fault_ = lastFault = StoreFault::None;
    struct stat old;
    const bool exists = fstatat(dirFd_, name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return fail(S_ISLNK(old.st_mode) ? StoreFault::ForeignLink : StoreFault::NotSettings, kAccessDenied);
    if (exists && !mayWrite(dirFd_, name_, old))
        return fail(StoreFault::ReadOnly, kAccessDenied);
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temp_ = temporaryName(name_);
        fd_ = openat(dirFd_, temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     exists ? 0600 : static_cast<mode_t>(newMode));
        if (fd_ < 0 && errno != EEXIST)
            return fail(faultOf(errno, StoreFault::WriteError),
                        errno == EACCES || errno == EROFS || errno == EPERM ? kAccessDenied : kPathNotFound);
    }
    if (fd_ < 0)
        return fail(StoreFault::WriteError, kPathNotFound);
    (void)flock(fd_, LOCK_EX);   // ours until the rename: see removeStaleTemporaries
    if (exists) {
        struct stat mine;
        const bool owned = fchown(fd_, old.st_uid, old.st_gid) == 0
                           || (fstat(fd_, &mine) == 0 && mine.st_uid == old.st_uid && mine.st_gid == old.st_gid);
        // Renaming a file of another owner or group over it would hand the file to us.
        if (!owned || fchmod(fd_, old.st_mode & 07777) != 0) {
            unlinkat(dirFd_, temp_.c_str(), 0);
            ::close(fd_);
            fd_ = -1;
            return fail(StoreFault::NotPrivate, kAccessDenied);
        }
    }
    return kOk;
}

int FileReplacement::write(std::string_view bytes)
{
    if (fault_ != StoreFault::None)
        return kWriteFault;
    if (fd_ < 0)
        return fail(StoreFault::WriteError, kWriteFault);
    if (!writeAll(fd_, bytes))
        return fail(faultOf(errno, StoreFault::WriteError), kWriteFault);
    return kOk;
}

int FileReplacement::commit()
{
    if (fd_ < 0)
        return fail(fault_ != StoreFault::None ? fault_ : StoreFault::WriteError, kWriteFault);
    if (fault_ != StoreFault::None) {   // a write failed: the temporary goes, the target stays
        unlinkat(dirFd_, temp_.c_str(), 0);
        ::close(fd_);
        fd_ = -1;
        return fail(fault_, kWriteFault);
    }
    int error = fsync(fd_) == 0 ? 0 : errno;
    // The lock stays on the temporary file until it is in the target's place (a duplicate keeps
    // it), so another store's clean-up never takes it for a killed writer's. A close that fails
    // (the last data did not reach the disk) is a failed write as well.
    const int held = dup(fd_);
    if (::close(fd_) != 0 && error == 0)
        error = errno;
    fd_ = -1;
    if (error == 0 && held < 0)
        error = EMFILE;
    if (error == 0 && renameat(dirFd_, temp_.c_str(), dirFd_, name_.c_str()) != 0)
        error = errno;
    if (error != 0)
        unlinkat(dirFd_, temp_.c_str(), 0);
    if (held >= 0)
        ::close(held);
    if (error != 0)
        return fail(faultOf(error, StoreFault::WriteError), kWriteFault);
    (void)fsync(dirFd_);
    removeStaleTemporaries(dirFd_, name_);
    return kOk;
}

LockedFile::~LockedFile()
{
    if (fd_ >= 0)
        ::close(fd_);   // the lock ends here
    if (dirFd_ >= 0)
        ::close(dirFd_);
}

int LockedFile::open(const std::string& host, std::size_t maxBytes, bool create)
{
    lastFault = StoreFault::None;
    Resolved r;
    if (const StoreFault fault = resolve(host, &r); fault != StoreFault::None) {
        lastFault = fault;
        return fault == StoreFault::NoDirectory ? kFileNotFound : kAccessDenied;
    }
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    bool created = false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        Fd fd;
        struct stat locked, now;
        if (const int rc = openSettings(r, maxBytes, create, &created, &fd, &locked))
            return rc;
        // A lock that another program keeps is waited for, but not for long: the user-interface
        // thread is waiting too.
        while (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
                lastFault = StoreFault::Busy;
                return kAccessDenied;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Another store replaced the file while we waited: lock the file that is there now.
        if (fstatat(r.dir.get(), r.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != locked.st_dev
            || now.st_ino != locked.st_ino)
            continue;
        if (const int rc = readAll(fd.get(), maxBytes, &bytes_))
            return rc;
        skipByteOrderMark(&bytes_, &skipped_);
        if (!(created && bytes_.empty()) && !readsAsSettings(bytes_)) {
            lastFault = StoreFault::NotSettings;
            return kOpenFailed;
        }
        fd_ = fd.release();
        dirFd_ = r.dir.release();
        name_ = r.name;
        return kOk;
    }
    lastFault = StoreFault::Busy;
    return kOpenFailed;
}

int LockedFile::replace(std::string_view bytes)
{
    if (fd_ < 0)
        return kAccessDenied;
    FileReplacement out;
    if (const int rc = out.beginAt(dup(dirFd_), name_, 0600))
        return rc;
    if (const int rc = out.write(skipped_); rc != kOk)
        return rc;
    if (const int rc = out.write(bytes))
        return rc;
    return out.commit();
}

int readSettingsFile(const std::string& host, std::size_t maxBytes, std::string* bytes)
{
    lastFault = StoreFault::None;
    Resolved r;
    if (const StoreFault fault = resolve(host, &r); fault != StoreFault::None) {
        if (fault == StoreFault::NoDirectory)
            return kFileNotFound;
        lastFault = fault;
        return kAccessDenied;
    }
    bool created = false;
    Fd fd;
    struct stat st;
    if (const int rc = openSettings(r, maxBytes, false, &created, &fd, &st))
        return rc;
    if (const int rc = readAll(fd.get(), maxBytes, bytes))
        return rc;
    std::string skipped;
    skipByteOrderMark(bytes, &skipped);
    return kOk;
}

StoreFault settingsFileFault(const std::string& host)
{
    Resolved r;
    if (const StoreFault fault = resolve(host, &r); fault != StoreFault::None)
        return fault == StoreFault::NoDirectory ? StoreFault::None : fault;
    bool created = false;
    Fd fd;
    struct stat st;
    lastFault = StoreFault::None;
    const int rc = openSettings(r, ~std::size_t{0}, false, &created, &fd, &st);
    return rc == kOk || rc == kFileNotFound ? StoreFault::None : lastFault;
}

bool readsAsSettings(std::string_view text)
{
    constexpr std::string_view section = "Vandrel";
    text = withoutByteOrderMark(text);
    if (text.substr(0, kProfileHeader.size()) == kProfileHeader
        && (text.size() == kProfileHeader.size() || text[kProfileHeader.size()] == '\n'
            || text[kProfileHeader.size()] == '\r'))
        return true;
    const auto trim = [](std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
            s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
            s.remove_suffix(1);
        return s;
    };
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.size() < 2 || line.front() != '[' || line.back() != ']')
            continue;
        const std::string_view name = trim(line.substr(1, line.size() - 2));
        bool same = name.size() == section.size();
        for (std::size_t i = 0; same && i < name.size(); ++i)
            same = lower(name[i]) == lower(section[i]);
        if (same)
            return true;
    }
    return false;
}

std::string_view withoutByteOrderMark(std::string_view text)
{
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    return text;
}

}  // namespace dos
