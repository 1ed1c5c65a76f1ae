// Stands in for the platform's whole-file writes (settings files, saved lists): relies on POSIX
// openat, renameat, flock and fsync. No Qt.
//
// A file is never written in place. The new contents go into a temporary file beside the target,
// which takes the target's place by rename only when every byte is in and the close succeeded, so
// a failure or a crash leaves the old file as it was and no reader ever sees half a file. Every
// step works relative to the descriptor of the target's directory, and its last component is
// never followed by the system: links are followed here, by the kernel's own rule for links in
// shared directories (a link in a sticky, world-writable directory is followed only when it is the
// caller's or the directory owner's), and written through: the file a link names is replaced and
// the link stays. The new file keeps the old one's mode, owner and group. A file the user may not
// write (a read-only file, also for root) is not replaced. Temporaries carry a mark of this
// program's in their name, and those a killed writer left behind are removed by the next store
// into the same directory.
//
// Settings files are used as ssh uses its own: the file and the directory holding it must belong
// to the user (or root) and must not be writable by group or others, or they are neither read nor
// written. They are created 0600, and a store writes into an existing one only when it is the
// program's own (see LockedFile::open).
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace dos {

// Why a store or a read of a settings file failed: what the user is told. The programs' string
// tables hold one text per fault after None, in this order: a new fault goes at the end.
enum class StoreFault {
    None,
    DiskFull,      // no room (a full disk, a quota, a file size limit)
    ReadOnly,      // the file, its directory or the file system may not be written
    NotSettings,   // not a settings file of this program: another kind of file, a device, too large
    Unreadable,    // the file cannot be read
    Busy,          // another program kept the file locked longer than kLockWait
    ForeignLink,   // a link the system would not follow: another user's, in a shared directory
    NotPrivate,    // the file or its directory belongs to another user or may be written by others
    NoDirectory,   // the directory does not exist and cannot be made
    WriteError,    // the disk reported an error
};

// The cause of the last failure of a store or a settings read on the calling thread; None after
// one that succeeded (a file that does not exist is no failure of a read).
StoreFault lastStoreFault();

// How long a store waits for another program's lock on a settings file.
constexpr std::chrono::milliseconds kLockWait{1000};

// The file a host path stands for when it is written: links followed as the store follows them
// (the path itself when a link may not be followed). The result need not exist yet.
std::string writeTarget(const std::string& host);

// When the last component of `host` is a symbolic link: true, with the path of what it names in
// *destination (links followed to the end, whether or not a store would follow them).
bool linkDestination(const std::string& host, std::string* destination);

// A replacement of one file, written piece by piece; dropped unless committed.
class FileReplacement {
public:
    FileReplacement() = default;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement();

    // Begins replacing the file `host` (links as writeTarget says); a file that does not exist yet
    // is made with `newMode` less the umask. 0; kAccessDenied when the target is not a regular
    // file, is one the user may not write, is reached through a link that may not be followed, or
    // the new file cannot be given its owner and group; kPathNotFound when its directory cannot
    // take the temporary file. fault() says why.
    int begin(const std::string& host, unsigned newMode = 0666);
    // Appends bytes; kWriteFault when they could not all be written (a full disk). After a failure
    // every later write and the commit fail too.
    int write(std::string_view bytes);
    // Puts the new file in the target's place. 0, or kWriteFault when flushing or closing failed
    // or the rename did; the target is then untouched.
    int commit();
    StoreFault fault() const { return fault_; }

private:
    friend class LockedFile;
    int beginAt(int dirFd, const std::string& name, unsigned newMode);
    int fail(StoreFault fault, int rc);

    int dirFd_ = -1;
    std::string name_, temp_;
    int fd_ = -1;
    StoreFault fault_ = StoreFault::None;
};

// A settings file changed by read-modify-write. While the object lives it holds an advisory lock
// on the file, so that programs storing into the same file one after the other keep each other's
// changes. A lock another program keeps is waited for kLockWait at most.
class LockedFile {
public:
    LockedFile() = default;
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;
    ~LockedFile();

    // Locks and reads the settings file `host`. 0 with its bytes (one UTF-8 byte-order mark at
    // the start skipped); kFileNotFound when it does not exist; kAccessDenied when it cannot be
    // read or may not be used; kOpenFailed when it is no regular file, is larger than maxBytes or
    // does not read as the program's own (readsAsSettings; a file this call made is its own):
    // never a file to replace. With `create`, a file that does not exist is made, empty and 0600,
    // and then locked and read. lastStoreFault() says why it failed.
    int open(const std::string& host, std::size_t maxBytes, bool create = false);
    const std::string& bytes() const { return bytes_; }
    // Replaces the file by `bytes` (FileReplacement); kAccessDenied for a read-only file.
    int replace(std::string_view bytes);

private:
    int dirFd_ = -1;
    std::string name_, bytes_;
    std::string skipped_;   // the byte-order mark skipped on reading, written back in front
    int fd_ = -1;
};

// Reads the settings file `host` without locking it (stores replace it whole, so a reader never
// sees half of one), with the checks of LockedFile::open. 0 with its bytes (one byte-order mark
// skipped); kFileNotFound when it or its directory does not exist; kAccessDenied or kOpenFailed
// as LockedFile::open says, with lastStoreFault() saying why.
int readSettingsFile(const std::string& host, std::size_t maxBytes, std::string* bytes);

// The first line of a profile that the OS/2 port made.
constexpr std::string_view kProfileHeader = "; Vandrel profile";

// Why the settings file `host` may not be used (its directory or itself another user's or open
// to others' writes, a link that is not followed, no regular file): None when it may be, or when
// it does not exist. Asked at start, so that the program can say why it starts with defaults.
StoreFault settingsFileFault(const std::string& host);

// Whether settings text (one byte-order mark skipped) is the program's own, so a store may write
// into it: it holds the program's section line "[Vandrel]" (ASCII case-blind, blanks allowed
// around the brackets and the name) or begins with kProfileHeader. A damaged settings file of
// ours still does, and keeps the lines a store does not understand; a file of another kind (a
// password list or a unit file reached through a link, an empty file, a binary) does not, and a
// store never writes into it.
bool readsAsSettings(std::string_view text);

// The text without a UTF-8 byte-order mark at its start.
std::string_view withoutByteOrderMark(std::string_view text);

}  // namespace dos
