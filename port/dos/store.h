// Stands in for the platform's whole-file writes (settings files, saved lists): relies on POSIX
// rename, flock and fsync. No Qt.
//
// A file is never written in place. The new contents go into a temporary file beside the target,
// which takes the target's place by rename only when every byte is in and the close succeeded, so
// a failure or a crash leaves the old file as it was and no reader ever sees half a file. Links
// are written through: the file a link names is replaced and the link stays. The new file keeps
// the old one's mode, owner and group (a new file gets 0666 less the umask). A file the user may
// not write (a read-only file, also for root) is not replaced. Temporaries that a killed writer
// left behind are removed by the next store into the same directory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dos {

// The file a host path stands for when it is written: symbolic links followed to what they name,
// which need not exist yet (a dangling link names the file that it would create).
std::string writeTarget(const std::string& host);

// A replacement of one file, written piece by piece; dropped unless committed.
class FileReplacement {
public:
    FileReplacement() = default;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement();

    // Begins replacing the file `host` (see writeTarget). 0; kAccessDenied when the target is not
    // a regular file or is one the user may not write, or when the new file cannot be given its
    // owner and group; kPathNotFound when its directory cannot take the temporary file.
    int begin(const std::string& host);
    // Appends bytes; kWriteFault when they could not all be written (a full disk). After a failure
    // every later write and the commit fail too.
    int write(std::string_view bytes);
    // Puts the new file in the target's place. 0, or kWriteFault when flushing or closing failed
    // or the rename did; the target is then untouched.
    int commit();

private:
    std::string target_, temp_;
    int fd_ = -1;
    bool failed_ = false;
};

// A settings file changed by read-modify-write. While the object lives it holds an advisory lock
// on the file, so that programs storing into the same file one after the other keep each other's
// changes; every program that stores through this class waits for the lock.
class LockedFile {
public:
    LockedFile() = default;
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;
    ~LockedFile();

    // Locks and reads `host` (see writeTarget). 0 with its bytes (a UTF-8 byte-order mark at the
    // start skipped); kFileNotFound when it does not exist; kAccessDenied when it cannot be read;
    // kOpenFailed when it is no regular file or larger than maxBytes: never a file to replace.
    // With `create`, a file that does not exist is made, empty, and then locked and read.
    int open(const std::string& host, std::size_t maxBytes, bool create = false);
    const std::string& bytes() const { return bytes_; }
    // Replaces the file by `bytes` (FileReplacement); kAccessDenied for a read-only file.
    int replace(std::string_view bytes);

private:
    std::string target_, bytes_;
    int fd_ = -1;
};

// Whether text reads as a settings file: it has a "[section]" line, or else every line is blank,
// a comment (";" or "#") or a "key=value" without a NUL byte. A damaged settings file still does, and keeps
// the lines a store does not understand; a file of another kind (a password list reached through
// a link, a binary) does not, and a store never writes into it.
bool readsAsSettings(std::string_view text);

// The text without a UTF-8 byte-order mark at its start.
std::string_view withoutByteOrderMark(std::string_view text);

}  // namespace dos
