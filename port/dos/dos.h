// Stands in for the DOS-style file system (drives, per-drive current directories, find first/next,
// file handles) over POSIX; relies on nothing but the C library and the Linux file tree. No Qt.
//
// The programs see drive letters, one current directory per drive, backslash paths, DOS attributes
// and packed dates. C: is the root directory "/"; further letters exist only when the drive map
// ($XDG_CONFIG_HOME/vandrel/drives.ini, lines "D=/mnt/data") names them. Names are matched without
// regard to the case of ASCII letters; listings come sorted by name. Every function is safe to call
// from any thread: the port's state is guarded by one lock.
//
// Each section below has a file of its own: drives.cpp, paths.cpp, names.cpp (names and dates),
// listing.cpp and files.cpp, over the state they share (dosstate.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct stat;

struct rlimit;

namespace dos {

// Status codes. 0, 8, 21 and 108 are the values the programs test for; the others are ours.
constexpr int kOk = 0;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kInvalidHandle = 6;
constexpr int kNoMemory = 8;
constexpr int kInvalidDrive = 15;
constexpr int kNoMoreFiles = 18;
constexpr int kNotReady = 21;
constexpr int kWriteFault = 29;
constexpr int kReadFault = 30;
constexpr int kDriveLocked = 108;
constexpr int kOpenFailed = 110;
constexpr int kNameTooLong = 206;

// Attribute bits of a directory entry.
constexpr std::uint32_t kAttrReadOnly = 0x01;   // the user may not write the entry
constexpr std::uint32_t kAttrHidden = 0x02;     // the name begins with "." (not "." and "..")
constexpr std::uint32_t kAttrSystem = 0x04;     // neither a regular file nor a directory
constexpr std::uint32_t kAttrDirectory = 0x10;
constexpr std::uint32_t kAttrArchived = 0x20;   // a regular file

constexpr int kDriveA = 1;   // drives are numbered 1 = A, 2 = B, 3 = C ...
constexpr int kDriveC = 3;
constexpr int kDriveCount = 26;

// ---- drives and current directories ----------------------------------------------------------

// Rereads the drive map and the process's working directory and sets the current drive and the
// current directories from them, as at program start. Called implicitly on first use; tests call
// it after pointing XDG_CONFIG_HOME at a temporary configuration.
void reinitialise();

// The port's configuration directory, $XDG_CONFIG_HOME/vandrel (default ~/.config/vandrel), as a
// host path; created when it does not exist.
std::string configDirectory();

// The current drive (1 = A) and the map of existing drives (bit 0 = A, bit 2 = C, ...).
int queryCurrentDisk(int* drive, std::uint32_t* driveMap);

// Makes a drive current. kInvalidDrive for a letter that is not mapped; a mapped drive that is not
// ready may still be made current (its operations then fail).
int setDefaultDisk(int drive);

// The current directory of a drive (0 = the current drive) without drive and leading "\",
// "" at the root, for example "home\me".
int queryCurrentDir(int drive, std::string* dir);

// "C:\" followed by the drive's current directory (0 = the current drive); "" for an unknown drive.
std::string currentDirText(int drive);

// Makes a path the current directory of the drive it names (or of the current drive); the current
// drive does not change. kPathNotFound when the path is not an existing directory.
int setCurrentDir(std::string_view path);

// queryFullPath, and then setCurrentDir of the full path when it names a directory (*entered),
// with one resolution of the path instead of two. The walk of a search calls it per level.
int resolveAndEnter(std::string_view path, std::string* full, bool* entered);

// 0 when the drive can be read, kNotReady (21) for a mapped drive whose directory is missing or
// unreadable, kInvalidDrive for a letter that is not mapped.
int driveStatus(int drive);

// The host directory a drive stands for ("/" for C:), or "" when the letter is not mapped.
std::string driveRoot(int drive);

// ---- paths --------------------------------------------------------------------------------------

// The full DOS path of a path resolved against the current drive and directories: "." and ".."
// applied, "/" taken as "\", every component that exists in its real case, the rest as given.
// kInvalidDrive when the path names a drive that does not exist.
int queryFullPath(std::string_view path, std::string* full);

// The host path a DOS path stands for (case-blind per component, as queryFullPath).
int hostPath(std::string_view path, std::string* host);

// The DOS path of an absolute host path: the mapped drive whose root is the longest prefix of it,
// else C:. kPathNotFound for a relative path or one that holds a "\".
int dosPathFromHost(std::string_view host, std::string* dosPath);

// The user's home directory as a DOS path: $HOME when it is an absolute path, else the user's
// entry in the password database; "" when there is none.
std::string homeDirectory();

// A filespec as typed that begins with "~" alone or "~" and a separator ("~\src\*.c",
// "~/notes"): the "~" is replaced by homeDirectory(), and true is returned. Anything else ("~x",
// "a\~"), or no home directory, leaves it as it is (false).
bool expandHome(std::string& spec);

// The directory part of a filespec (all of it when it ends with a separator, else all but its
// last component, which is a name or a pattern) as it resolves against the current drive and
// directories. kPathNotFound when that directory does not exist (or a component of it is a
// pattern or names a file), with its full DOS path, without a final "\", in *missing;
// kInvalidDrive for a drive that does not exist; else 0. A filespec that names an existing
// directory itself is always 0.
int checkSpecDirectory(std::string_view spec, std::string* missing);

// ---- names and dates ----------------------------------------------------------------------------

// A DOS name never holds a wildcard ("*" or "?"): a component that does is a pattern, never a
// file or a directory, whatever the host file system holds.
bool hasWildcards(std::string_view name);

// Wildcard match, ASCII case-blind: "*" any run of characters, "?" one character (a UTF-8 sequence
// counts as one), "*.*" every name.
bool matchPattern(std::string_view pattern, std::string_view name);

// Listing order: case-blind (letters compared as upper case), with a bytewise tie-break. Negative, 0 or positive.
int compareNames(std::string_view a, std::string_view b);

// Names equal without regard to the case of ASCII letters, as the file system compares them.
bool equalsCaseBlind(std::string_view a, std::string_view b);

// Upper-cases the letters a-z in place; every other byte stays.
void upperAscii(std::string& text);
void upperAscii(char* text);

// Packed date: day in bits 0-4, month in bits 5-8, year - 1980 in bits 9-15. Values outside
// 1980-01-01 .. 2107-12-31 are clamped to those bounds.
std::uint16_t packDate(int year, int month, int day);
void unpackDate(std::uint16_t date, int* year, int* month, int* day);
// The local date and time (2-second steps: seconds / 2 in bits 0-4, minutes 5-10, hours 11-15)
// of a moment, clamped as packDate.
std::uint16_t packedDateOf(std::time_t t);
std::uint16_t packedTimeOf(std::time_t t);

// ---- directory listings -------------------------------------------------------------------------

struct FindEntry {
    std::uint16_t date = 0;   // packed last-write date
    std::uint16_t time = 0;   // packed last-write time
    std::uint64_t size = 0;   // 0 for directories
    std::uint32_t attr = 0;
    std::string name;         // as found on disk
    // FindScope::FilesByName: a regular file known by its name alone; date, time, size and the
    // read-only bit are asked when it is opened (openListedFile).
    bool pending = false;
    // The listing saw a link to a regular file here: it is opened through the link, and only
    // when what the link leads to is still a regular file. Any other entry is opened by its own
    // name, never through a link put there since.
    bool link = false;
};

// Which entries a listing keeps beyond the name and mask rules. A caller that will pass over the
// other kinds anyway says so, and the listing asks nothing of the file system for them.
enum class FindScope {
    All,
    Files,         // no directories (nor "." and "..")
    Directories,   // directories only
    FilesByName,   // as Files, and a regular file is not examined until it is opened (pending)
};

// One find-first/find-next search over one directory. The entries come sorted by compareNames,
// "." and ".." first (except at a root). An entry is returned when its name matches the last
// component of the path and each of its hidden, system and directory bits is in the mask;
// read-only and archived never keep an entry out. Links to directories, broken links, names that
// hold "\" (see unnamedAt) and mount points of pseudo file systems (proc, sysfs, ...) never appear.
class DirSearch {
public:
    DirSearch() = default;
    DirSearch(const DirSearch&) = delete;
    DirSearch& operator=(const DirSearch&) = delete;
    // A listing made on one thread may be handed to another and read on there.
    DirSearch(DirSearch&&) = default;
    DirSearch& operator=(DirSearch&&) = default;
    ~DirSearch() { close(); }

    // 0 with the first entry; kNoMoreFiles when nothing matches; kPathNotFound when the directory
    // cannot be listed (missing, no access, not ready).
    int first(std::string_view path, std::uint32_t attrMask, FindEntry* entry, FindScope scope = FindScope::All);
    // As first(), for the directory behind the descriptor `directory` (openSearchDirectory or
    // openListedDirectory; the caller keeps it and closes it), whose host path is `hostDir`, with
    // the name pattern `pattern`; `atRoot`: it is a drive's root, which has no "." and "..".
    // kNoMemory when descriptors or memory ran out (also for `directory` kNoDescriptor).
    // The walk of a search lists every level this way, so that no level depends on a path.
    // `poll`, when given, is called every few thousand entries while the listing is made and
    // sorted, so that a single-threaded caller can let its window work; when it answers false
    // the listing ends empty (kNoMoreFiles).
    int firstAt(int directory, std::string_view hostDir, bool atRoot, std::string_view pattern,
                std::uint32_t attrMask, FindEntry* entry, FindScope scope = FindScope::All,
                const std::function<bool()>& poll = {});
    // Both listings of a level of a walk from one pass over its directory: `files` as firstAt
    // makes it with `pattern`, `attrMask` and `scope`, and, when given, `dirs` as firstAt makes
    // it with "*.*", attrMask | kAttrDirectory and FindScope::Directories, without "." and "..",
    // and without the host directory: a walk keeps the subdirectories of every level it is in,
    // and their host paths would grow with the square of its depth (openListedDirectory gives
    // no host path for them). `directory` itself is read, from its start, so nothing else may
    // list it meanwhile. 0 when `files` holds an entry, kNoMoreFiles when it holds none,
    // kPathNotFound when the directory cannot be listed, kNoMemory as firstAt. `unread`, when
    // given, says that `directory` was just opened and never read, and is its status as opening
    // it saw it: it is then neither rewound nor asked again.
    static int listLevel(int directory, std::string_view hostDir, bool atRoot, std::string_view pattern,
                         std::uint32_t attrMask, FindScope scope, DirSearch* files, DirSearch* dirs,
                         const struct stat* unread = nullptr);
    // 0 with the next entry, kNoMoreFiles at the end.
    int next(FindEntry* entry);
    // Ends the search; a later first() starts a new one.
    void close();
    // The host directory of the last first() that could list it ("" otherwise), so that a caller
    // can open the entries it found without resolving their DOS paths again.
    const std::string& hostDirectory() const { return hostDir_; }
    // The host path of the entry `name` of this listing.
    void hostPathOf(std::string_view name, std::string* host) const
    {
        host->assign(hostDir_ == "/" ? std::string_view() : std::string_view(hostDir_));
        *host += '/';
        *host += name;
    }
    // The entries of the last first() by their place: next() gives them in this order. Threads
    // may read them at once.
    std::size_t size() const { return items_.size(); }
    void entryAt(std::size_t index, FindEntry* entry) const { fill(index, entry); }
    // Entries the listing would have kept but whose names hold "\", which no DOS path can name:
    // they are left out of the entries and kept here, so that a caller can say what it passed
    // over. Each with whether it is a directory.
    std::size_t unnamedCount() const { return unnamed_.size(); }
    std::string_view unnamedAt(std::size_t index, bool* directory) const
    {
        *directory = unnamed_[index].directory;
        return unnamed_[index].name;
    }
    // The name of the entry at `index` and the device and inode the listing saw for it (0 for a
    // pending entry), for openDirectoryAt.
    void identityAt(std::size_t index, std::string* name, std::uint64_t* device, std::uint64_t* inode) const
    {
        const Item& item = items_[index];
        name->assign(names_, item.nameOffset, item.nameLength);
        *device = item.device;
        *inode = item.inode;
    }

private:
    friend int openListedDirectory(int directory, const DirSearch& listing, std::size_t index, std::string* hostDir);
    struct Item {
        std::uint32_t nameOffset, nameLength;
        std::uint32_t attr;
        std::uint16_t date, time;
        std::uint64_t size;
        bool pending;
        bool link;
        std::uint64_t device, inode;   // what the listing saw; 0 for a pending entry
    };
    void fill(std::size_t index, FindEntry* entry) const;
    // What one listing of a pass keeps.
    struct Wanted {
        DirSearch* out;
        std::string_view pattern;
        std::uint32_t mask;
        FindScope scope;
        bool withDots;   // "." and ".." of a subdirectory, when the rest admits them
        bool withHost;   // it keeps the host directory
    };
    static constexpr int kStopped = -2;   // the caller's poll answered false
    // Lists the directory `dirFd` (read from where it stands) into each of `count` listings, sorted.
    // `known`: the status of dirFd, when the caller has it.
    static int listInto(int dirFd, std::string_view hostDir, bool atRoot, Wanted* wanted, std::size_t count,
                        const std::function<bool()>& poll, const struct stat* known = nullptr);

    std::string names_;          // every kept name, back to back
    std::vector<Item> items_;
    struct Unnamed {
        std::string name;
        bool directory;
    };
    std::vector<Unnamed> unnamed_;
    std::size_t pos_ = 0;
    std::string hostDir_;
};

// A descriptor of the directory of a search path (all but its last component, resolved as
// first() resolves it: a path the user typed may go through links), for firstAt and for opening
// what it holds; -1 when it cannot be opened. *hostDir is its host path, *atRoot whether it is a
// drive's root, *pattern (when given) the last component. The caller closes it (closeDirectory).
// kNoDescriptor instead of -1 when the system ran out of descriptors or memory: firstAt then
// answers kNoMemory, so that a walk never passes over a directory for want of them.
constexpr int kNoDescriptor = -2;
int openSearchDirectory(std::string_view searchPath, std::string* hostDir, bool* atRoot,
                        std::string* pattern = nullptr);
// A descriptor of the subdirectory at `index` of `listing`, which firstAt made of `directory`:
// opened by its name in `directory`, never through a link, and only when it is still the
// directory the listing saw (same device and inode), so a directory swapped for a link while a
// search runs is never entered. -1 otherwise (kNoDescriptor as above). *hostDir (when given) is
// its host path, however long ("" when the listing keeps no host directory). The caller closes
// it (closeDirectory). Safe on any thread.
int openListedDirectory(int directory, const DirSearch& listing, std::size_t index, std::string* hostDir);
// The same for a directory known by its name in `directory` and the device and inode a listing
// saw for it (DirSearch::identityAt): another thread opens a level again this way.
int openDirectoryAt(int directory, const std::string& name, std::uint64_t device, std::uint64_t inode);
// The same for a directory some levels below `directory`, by the names on the way joined by "/"
// (`below`, shorter than PATH_MAX, no "." or ".."), in one open: no component is followed
// through a link, and what is opened must have the device and inode a listing saw for it. A
// directory moved within the tree since is still the one that was listed; one swapped for
// another or for a link is not entered. -1 otherwise (kNoDescriptor as above).
// *seen, when given, is the status of what was opened.
int openDirectoryBelow(int directory, const std::string& below, std::uint64_t device, std::uint64_t inode,
                       struct stat* seen = nullptr);
void closeDirectory(int directory);
// A directory descriptor closed when it goes out of scope: a walk level's, on every way out.
struct OpenDirectory {
    int fd = -1;
    OpenDirectory() = default;
    OpenDirectory(const OpenDirectory&) = delete;
    OpenDirectory& operator=(const OpenDirectory&) = delete;
    ~OpenDirectory() { closeDirectory(fd); }
};
// The subdirectory of the open directory `directory` (host path `hostDir`) that the name `name`
// (no wildcards) stands for, as resolving a typed path finds it: the exact name, else the first
// in listing order that equals it case-blind, whatever its attributes. 0 with it at *index of
// *listing (made here, for openListedDirectory); kFileNotFound when there is none.
int findDirectoryNamed(int directory, std::string_view hostDir, std::string_view name, DirSearch* listing,
                       std::size_t* index);

// ---- files --------------------------------------------------------------------------------------

using HFILE = int;
constexpr HFILE kNoFile = -1;

// Opens an existing regular file for reading. A FIFO, socket, device or directory is never opened
// (kAccessDenied): the path, which may go through links, is looked at before anything is opened,
// and what is opened is what was looked at. The open never blocks.
int openFile(std::string_view path, HFILE* file);
// As openFile for the entry `entry` of a listing, by its host path (no DOS path to resolve); a
// pending entry gets its date, time, size and attributes from the opened file. Only what the
// listing saw as a regular file is opened: by its name, never through a link (one swapped in
// since the listing fails with kAccessDenied), or, for an entry the listing saw as a link
// (entry.link), through the link only when it still leads to a regular file. A listed directory
// or special file is refused unopened. Safe on any thread with an entry of its own.
// *openedSize, when given, is the size of the opened file. `directory`, when not -1, is a
// descriptor of the entry's directory (as firstAt listed it): the file is then opened by its name
// there, and `host` only names it.
int openListedFile(const std::string& host, FindEntry* entry, HFILE* file, std::uint64_t* openedSize = nullptr,
                   int directory = -1);
// Reads up to n bytes; *got is 0 at the end of the file.
int readFile(HFILE file, void* buffer, std::size_t n, std::size_t* got);
// Reads until n bytes are in or the file ends (*got below n only at the end). A failure is
// kReadFault even after some bytes, which are then in the buffer and counted in *got.
int readToEnd(HFILE file, void* buffer, std::size_t n, std::size_t* got);
// As readToEnd, from `offset` into the file; the file's position is neither used nor moved.
int readAt(HFILE file, std::uint64_t offset, void* buffer, std::size_t n, std::size_t* got);
// As readAt with one read of the system: *got may fall short of n before the end (a pseudo file
// gives its text in pieces); for a regular file a short count is the end.
int readOnceAt(HFILE file, std::uint64_t offset, void* buffer, std::size_t n, std::size_t* got);
// Moves the file position by delta bytes from where it is; *position is the new position.
int seekFile(HFILE file, std::int64_t delta, std::uint64_t* position);
int querySize(HFILE file, std::uint64_t* size);
int closeFile(HFILE file);

enum class CreateAction {
    OpenIfExists,     // create if new, else open it as it is
    ReplaceIfExists,  // create if new, else empty it
};
// Opens a file for writing; *existed tells whether it was there before.
int createFile(std::string_view path, CreateAction action, HFILE* file, bool* existed);
// Writes n bytes; *written is the count written.
int writeFile(HFILE file, const void* buffer, std::size_t n, std::size_t* written);

// The limit on open descriptors the process started with (the port raises its own soft limit to
// the hard one for deep walks); false when it is not known. For programs the port starts.
bool startingDescriptorLimit(struct rlimit* limit);

namespace test {
// For tests: every read of a file whose host path ends with `suffix` and that starts at or beyond
// `from` bytes into the file fails with kReadFault. An empty suffix ends it. Files opened before
// the call are not affected.
void failReads(std::string suffix, std::uint64_t from);
}  // namespace test

}  // namespace dos
