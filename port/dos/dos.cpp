// Stands in for the DOS-style file system over POSIX: drive map, current directories, path
// resolution, listings and file handles; relies on opendir/fstatat/open and Linux's statfs.
#include "dos.h"

#include "store.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <sstream>
#include <dirent.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sched.h>
#include <unistd.h>

namespace dos {
namespace {

inline char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
inline char upperChar(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
inline bool isSeparator(char c) { return c == '\\' || c == '/'; }


// The process-wide "operating system" state.
struct State {
    std::mutex lock;
    bool ready = false;
    std::string roots[kDriveCount + 1];                 // host root per drive, "" = not mapped
    std::vector<std::string> current[kDriveCount + 1];  // current directory, real-case components
    int currentDrive = kDriveC;
    uid_t uid = 0;
    std::vector<gid_t> groups;
};

// The walk holds a descriptor for each level it is in and for each level read ahead, so deep
// trees need more than the usual soft limit of 1,024: it is raised to the hard limit once, and
// programs started from here get the limit the process started with.
struct DescriptorLimit {
    struct rlimit start {};
    DescriptorLimit()
    {
        if (getrlimit(RLIMIT_NOFILE, &start) != 0)
            return;
        struct rlimit raised = start;
        raised.rlim_cur = start.rlim_max;
        setrlimit(RLIMIT_NOFILE, &raised);
    }
};

const DescriptorLimit& descriptorLimit()
{
    static const DescriptorLimit limit;
    return limit;
}

State& state()
{
    static State s;
    descriptorLimit();
    return s;
}

std::string configHome()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/") + "/.config";
}

std::string trim(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return std::string(s.substr(b, e - b));
}

// The drive map is a settings file: read as every settings file is (a regular file of reasonable
// size, never a FIFO or device; not at all when it or its directory is another user's or others
// may write it, so nobody else decides what a drive letter names). "" when it is not read.
std::string readDriveMapFile()
{
    std::string bytes;
    if (readSettingsFile(configHome() + "/vandrel/drives.ini", 16 << 20, &bytes) != kOk)
        return {};
    return bytes;
}

// Drive map lines "D=/mnt/data". Unknown letters, relative paths and C: are ignored; the first
// line for a letter wins; trailing "/" are dropped.
void readDriveMap(State& s)
{
    for (auto& r : s.roots)
        r.clear();
    s.roots[kDriveC] = "/";
    std::istringstream in(readDriveMapFile());
    std::string line;
    while (std::getline(in, line)) {
        auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = trim(std::string_view(line).substr(0, eq));
        std::string value = trim(std::string_view(line).substr(eq + 1));
        if (key.size() == 2 && key[1] == ':')
            key.pop_back();
        if (key.size() != 1)
            continue;
        char letter = upperChar(key[0]);
        if (letter < 'A' || letter > 'Z' || letter == 'C')
            continue;
        if (value.empty() || value[0] != '/')
            continue;
        while (value.size() > 1 && value.back() == '/')
            value.pop_back();
        int drive = letter - 'A' + 1;
        if (s.roots[drive].empty())
            s.roots[drive] = value;
    }
}

// Is host path `prefix` (a drive root) a prefix of `path` on a component boundary?
bool rootCovers(const std::string& root, std::string_view path)
{
    if (root == "/")
        return !path.empty() && path[0] == '/';
    return path.size() >= root.size() && path.compare(0, root.size(), root) == 0
        && (path.size() == root.size() || path[root.size()] == '/');
}

std::vector<std::string> splitHost(std::string_view rest)
{
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && rest[i] == '/')
            ++i;
        std::size_t j = i;
        while (j < rest.size() && rest[j] != '/')
            ++j;
        if (j > i)
            parts.emplace_back(rest.substr(i, j - i));
        i = j;
    }
    return parts;
}

int driveForHost(const State& s, std::string_view host)
{
    int best = 0;
    std::size_t bestLength = 0;
    for (int d = 1; d <= kDriveCount; ++d) {
        const std::string& root = s.roots[d];
        if (!root.empty() && rootCovers(root, host) && (best == 0 || root.size() > bestLength)) {
            best = d;
            bestLength = root.size();
        }
    }
    return best;
}

void initialiseLocked(State& s)
{
    readDriveMap(s);
    for (auto& c : s.current)
        c.clear();
    s.uid = geteuid();
    int n = getgroups(0, nullptr);
    s.groups.assign(n > 0 ? n : 0, 0);
    if (n > 0)
        getgroups(n, s.groups.data());
    s.groups.push_back(getegid());
    s.currentDrive = kDriveC;
    char buf[8192];
    if (getcwd(buf, sizeof buf)) {
        std::string cwd = buf;
        int d = driveForHost(s, cwd);
        if (d) {
            s.currentDrive = d;
            const std::string& root = s.roots[d];
            s.current[d] = splitHost(std::string_view(cwd).substr(root == "/" ? 0 : root.size()));
        }
    }
    s.ready = true;
}

State& lockedState(std::unique_lock<std::mutex>& guard)
{
    State& s = state();
    guard = std::unique_lock<std::mutex>(s.lock);
    if (!s.ready)
        initialiseLocked(s);
    return s;
}

bool validDrive(const State& s, int drive)
{
    return drive >= 1 && drive <= kDriveCount && !s.roots[drive].empty();
}

// A DOS path taken apart: its drive and its components after "." and ".." (clamped at the root),
// relative paths joined to the drive's current directory.
struct Parsed {
    int drive = 0;
    std::vector<std::string> parts;
    bool trailingSeparator = false;
};

int parseLocked(const State& s, std::string_view path, Parsed* out)
{
    int drive = s.currentDrive;
    if (path.size() >= 2 && path[1] == ':') {
        char letter = upperChar(path[0]);
        if (letter < 'A' || letter > 'Z')
            return kInvalidDrive;
        drive = letter - 'A' + 1;
        path.remove_prefix(2);
    }
    if (!validDrive(s, drive))
        return kInvalidDrive;
    out->drive = drive;
    out->parts.clear();
    if (path.empty() || !isSeparator(path[0]))
        out->parts = s.current[drive];
    out->trailingSeparator = !path.empty() && isSeparator(path.back());
    std::size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && isSeparator(path[i]))
            ++i;
        std::size_t j = i;
        while (j < path.size() && !isSeparator(path[j]))
            ++j;
        std::string_view part = path.substr(i, j - i);
        if (part == "..") {
            if (!out->parts.empty())
                out->parts.pop_back();
        } else if (!part.empty() && part != ".") {
            out->parts.emplace_back(part);
        }
        i = j;
    }
    return kOk;
}

std::string joinHost(const std::string& root, const std::vector<std::string>& parts, std::size_t n)
{
    std::string host = root == "/" ? std::string() : root;
    for (std::size_t i = 0; i < n; ++i) {
        host += '/';
        host += parts[i];
    }
    if (host.empty())
        host = "/";
    return host;
}


std::size_t firstPattern(const std::vector<std::string>& parts)
{
    std::size_t k = 0;
    while (k < parts.size() && !hasWildcards(parts[k]))
        ++k;
    return k;
}

// Gives each component that exists its real case: the exact name if it exists, else the first
// name of the directory, in listing order, that equals it case-blind. Components after the first
// that does not exist, and from the first pattern on, keep the case they were given. Runs without
// the state lock.
void resolveCase(const std::string& root, std::vector<std::string>& parts)
{
    const std::size_t n = firstPattern(parts);   // the components that can be names
    if (n == 0)
        return;
    struct stat st;
    std::string whole = joinHost(root, parts, n);
    // A path too long for the system to look up is one the walk made from names on disk, in
    // their real case: looking for each component again would cost a lookup of every prefix.
    if (lstat(whole.c_str(), &st) == 0 || errno == ENAMETOOLONG)
        return;
    // Most often only the last component is missing (a pattern): then only it is looked for.
    std::size_t from = 0;
    std::string dir = root;
    if (n > 1) {
        std::string parent = joinHost(root, parts, n - 1);
        if (lstat(parent.c_str(), &st) == 0) {
            from = n - 1;
            dir = std::move(parent);
        }
    }
    for (std::size_t k = from; k < n; ++k) {
        std::string& part = parts[k];
        std::string candidate = (dir == "/" ? "" : dir) + "/" + part;
        if (lstat(candidate.c_str(), &st) != 0) {
            DIR* d = opendir(dir.c_str());
            if (!d)
                return;
            std::string best;
            bool found = false;
            while (dirent* e = readdir(d)) {
                std::string_view name = e->d_name;
                if (name == "." || name == ".." || name.find('\\') != std::string_view::npos)
                    continue;
                if (equalsCaseBlind(name, part) && (!found || compareNames(name, best) < 0)) {
                    best = name;
                    found = true;
                }
            }
            closedir(d);
            if (!found)
                return;
            part = best;
            candidate = (dir == "/" ? "" : dir) + "/" + part;
        }
        dir = candidate;
    }
}

// Resolves a DOS path to its drive root and real-case components.
int resolve(std::string_view path, Parsed* parsed, std::string* root)
{
    {
        std::unique_lock<std::mutex> guard;
        State& s = lockedState(guard);
        int rc = parseLocked(s, path, parsed);
        if (rc)
            return rc;
        *root = s.roots[parsed->drive];
    }
    resolveCase(*root, parsed->parts);
    return kOk;
}

std::string dosText(int drive, const std::vector<std::string>& parts)
{
    std::string text(1, char('A' + drive - 1));
    text += ":\\";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            text += '\\';
        text += parts[i];
    }
    return text;
}

// The system ran out of descriptors or memory: not a fact about the file tree.
bool shortOfResources(int e)
{
    return e == EMFILE || e == ENFILE || e == ENOMEM;
}

// The entry `name` of the directory `directory` is the mount point of a pseudo file system.
bool isPseudoFileSystem(int directory, const char* name)
{
    const int fd = openat(directory, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct statfs fs;
    const int rc = fstatfs(fd, &fs);
    ::close(fd);
    if (rc != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC: case SYSFS_MAGIC: case CGROUP_SUPER_MAGIC: case CGROUP2_SUPER_MAGIC:
    case DEVPTS_SUPER_MAGIC: case DEBUGFS_MAGIC: case TRACEFS_MAGIC: case SECURITYFS_MAGIC:
    case PSTOREFS_MAGIC: case BPF_FS_MAGIC: case 0x62656570 /* configfs */:
    case BINFMTFS_MAGIC: case EFIVARFS_MAGIC: case SELINUX_MAGIC: case SMACK_MAGIC:
    case NSFS_MAGIC: case 0x19800202 /* mqueue */: case HUGETLBFS_MAGIC:
    case 0x65735543 /* fusectl */: case AUTOFS_SUPER_MAGIC: case 0x67596969 /* rpc_pipefs */:
        return true;
    default:
        return false;
    }
}

}  // namespace

// ---- drives ---------------------------------------------------------------------------------------

bool startingDescriptorLimit(struct rlimit* limit)
{
    *limit = descriptorLimit().start;
    return limit->rlim_max != 0;
}

void reinitialise()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    initialiseLocked(s);
}

std::string configDirectory()
{
    std::string dir = configHome() + "/vandrel";
    std::string partial;
    for (auto& part : splitHost(dir)) {
        partial += "/" + part;
        mkdir(partial.c_str(), 0700);
    }
    return dir;
}

int queryCurrentDisk(int* drive, std::uint32_t* driveMap)
{
    std::unique_lock<std::mutex> guard;
    State& s = lockedState(guard);
    if (drive)
        *drive = s.currentDrive;
    if (driveMap) {
        std::uint32_t map = 0;
        for (int d = 1; d <= kDriveCount; ++d)
            if (!s.roots[d].empty())
                map |= 1u << (d - 1);
        *driveMap = map;
    }
    return kOk;
}

int setDefaultDisk(int drive)
{
    std::unique_lock<std::mutex> guard;
    State& s = lockedState(guard);
    if (!validDrive(s, drive))
        return kInvalidDrive;
    s.currentDrive = drive;
    return kOk;
}

int queryCurrentDir(int drive, std::string* dir)
{
    std::unique_lock<std::mutex> guard;
    State& s = lockedState(guard);
    if (drive == 0)
        drive = s.currentDrive;
    if (!validDrive(s, drive))
        return kInvalidDrive;
    std::string text = dosText(drive, s.current[drive]);
    *dir = text.substr(3);
    return kOk;
}

std::string currentDirText(int drive)
{
    std::unique_lock<std::mutex> guard;
    State& s = lockedState(guard);
    if (drive == 0)
        drive = s.currentDrive;
    if (!validDrive(s, drive))
        return {};
    return dosText(drive, s.current[drive]);
}

int setCurrentDir(std::string_view path)
{
    Parsed p;
    std::string root;
    if (int rc = resolve(path, &p, &root))
        return rc;
    std::string host = joinHost(root, p.parts, p.parts.size());
    struct stat st;
    if (firstPattern(p.parts) != p.parts.size() || stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)
        || access(host.c_str(), X_OK) != 0)
        return kPathNotFound;
    std::unique_lock<std::mutex> guard;
    State& s = lockedState(guard);
    if (!validDrive(s, p.drive))
        return kInvalidDrive;
    s.current[p.drive] = std::move(p.parts);
    return kOk;
}

int resolveAndEnter(std::string_view path, std::string* full, bool* entered)
{
    *entered = false;
    Parsed p;
    std::string root;
    if (int rc = resolve(path, &p, &root))
        return rc;
    *full = dosText(p.drive, p.parts);
    // As setCurrentDir of *full: its components are already in their real case.
    std::string host = joinHost(root, p.parts, p.parts.size());
    struct stat st;
    if (firstPattern(p.parts) != p.parts.size() || stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)
        || access(host.c_str(), X_OK) != 0)
        return kOk;
    std::unique_lock<std::mutex> guard;
    State& s = lockedState(guard);
    if (validDrive(s, p.drive)) {
        s.current[p.drive] = std::move(p.parts);
        *entered = true;
    }
    return kOk;
}

int driveStatus(int drive)
{
    std::string root;
    {
        std::unique_lock<std::mutex> guard;
        State& s = lockedState(guard);
        if (!validDrive(s, drive))
            return kInvalidDrive;
        root = s.roots[drive];
    }
    struct stat st;
    if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)
        || access(root.c_str(), R_OK | X_OK) != 0)
        return kNotReady;
    return kOk;
}

std::string driveRoot(int drive)
{
    std::unique_lock<std::mutex> guard;
    State& s = lockedState(guard);
    return validDrive(s, drive) ? s.roots[drive] : std::string();
}

// ---- paths ------------------------------------------------------------------------------------------

int queryFullPath(std::string_view path, std::string* full)
{
    Parsed p;
    std::string root;
    if (int rc = resolve(path, &p, &root))
        return rc;
    *full = dosText(p.drive, p.parts);
    return kOk;
}

int hostPath(std::string_view path, std::string* host)
{
    Parsed p;
    std::string root;
    if (int rc = resolve(path, &p, &root))
        return rc;
    *host = joinHost(root, p.parts, p.parts.size());
    return kOk;
}

int dosPathFromHost(std::string_view host, std::string* dosPath)
{
    if (host.empty() || host[0] != '/' || host.find('\\') != std::string_view::npos)
        return kPathNotFound;
    std::unique_lock<std::mutex> guard;
    State& s = lockedState(guard);
    int drive = driveForHost(s, host);
    const std::string& root = s.roots[drive];
    std::vector<std::string> parts;
    for (auto& part : splitHost(host.substr(root == "/" ? 0 : root.size()))) {
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (part != ".") {
            parts.push_back(part);
        }
    }
    *dosPath = dosText(drive, parts);
    return kOk;
}

std::string homeDirectory()
{
    std::string host;
    if (const char* home = std::getenv("HOME"); home && *home == '/') {
        host = home;
    } else {
        long size = sysconf(_SC_GETPW_R_SIZE_MAX);
        std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
        passwd entry{};
        passwd* found = nullptr;
        if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir
            && found->pw_dir[0] == '/')
            host = found->pw_dir;
    }
    std::string dosPath;
    if (host.empty() || dosPathFromHost(host, &dosPath) != kOk)
        return {};
    return dosPath;
}

bool expandHome(std::string& spec)
{
    if (spec.empty() || spec[0] != '~' || (spec.size() > 1 && !isSeparator(spec[1])))
        return false;
    std::string home = homeDirectory();
    if (home.empty())
        return false;
    if (home.back() == '\\' && spec.size() > 1)
        home.pop_back();   // the root: "~\x" is "C:\x"
    spec.replace(0, 1, home);
    return true;
}

int checkSpecDirectory(std::string_view spec, std::string* missing)
{
    Parsed p;
    std::string root;
    if (int rc = resolve(spec, &p, &root))
        return rc;
    const auto isDirectory = [&](std::size_t n) {
        struct stat st;
        return firstPattern(p.parts) >= n && stat(joinHost(root, p.parts, n).c_str(), &st) == 0
               && S_ISDIR(st.st_mode);
    };
    if (isDirectory(p.parts.size()))
        return kOk;
    const std::size_t n = p.trailingSeparator || p.parts.empty() ? p.parts.size() : p.parts.size() - 1;
    if (isDirectory(n))
        return kOk;
    p.parts.resize(n);
    *missing = dosText(p.drive, p.parts);
    return kPathNotFound;
}

// ---- names and dates ------------------------------------------------------------------------------

bool hasWildcards(std::string_view name)
{
    return name.find_first_of("*?") != std::string_view::npos;
}

bool matchPattern(std::string_view pattern, std::string_view name)
{
    if (pattern == "*.*")
        return true;
    // Iterative glob with one backtrack point: linear in practice, never recursive.
    std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    auto charLength = [&](std::size_t i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        std::size_t k = 1;
        while (k < len && i + k < name.size()
               && (static_cast<unsigned char>(name[i + k]) & 0xC0) == 0x80)
            ++k;
        return k;
    };
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += charLength(n);
        } else if (p < pattern.size() && lowerAscii(pattern[p]) == lowerAscii(name[n])) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            ++starN;   // a run of bytes: literals compare bytewise
            n = starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool equalsCaseBlind(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

namespace {

// Eight bytes with a-z made A-Z, as upperChar makes each: a listing of a few hundred thousand names
// is sorted by these comparisons, and a byte at a time they were most of the time it took.
inline std::uint64_t upperEight(std::uint64_t x)
{
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    const std::uint64_t low = x & ~highs;
    const std::uint64_t fromA = low + (0x80 - 'a') * ones;   // high bit: at least 'a'
    const std::uint64_t pastZ = low + (0x80 - 'z' - 1) * ones;   // high bit: above 'z'
    const std::uint64_t lower = fromA & ~pastZ & ~x & highs;
    return x - (lower >> 2);
}

}  // namespace

int compareNames(std::string_view a, std::string_view b)
{
    std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        x = upperEight(x);
        y = upperEight(y);
        if constexpr (std::endian::native == std::endian::little) {
            x = __builtin_bswap64(x);   // the first byte the most significant
            y = __builtin_bswap64(y);
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    for (; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(upperChar(a[i]));
        unsigned char y = static_cast<unsigned char>(upperChar(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void upperAscii(std::string& text)
{
    for (char& c : text)
        c = upperChar(c);
}

void upperAscii(char* text)
{
    for (; *text; ++text)
        *text = upperChar(*text);
}

std::uint16_t packDate(int year, int month, int day)
{
    if (year < 1980)
        return packDate(1980, 1, 1);
    if (year > 2107)
        return packDate(2107, 12, 31);
    month = std::clamp(month, 1, 12);
    day = std::clamp(day, 1, 31);
    return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

void unpackDate(std::uint16_t date, int* year, int* month, int* day)
{
    if (year)
        *year = 1980 + (date >> 9);
    if (month)
        *month = (date >> 5) & 0x0F;
    if (day)
        *day = date & 0x1F;
}

namespace {

// The local time of t. Listings convert one time per file, often the same minute again, and the
// C library serialises its conversions: each thread keeps the minute it converted last. Offsets
// from UTC have been whole minutes since 1972, so a whole UTC minute is a whole local minute.
bool localTimeOf(std::time_t t, struct tm* out)
{
    thread_local std::time_t cachedMinute = -1;
    thread_local struct tm cached;
    if (t >= 0 && t / 60 == cachedMinute) {
        *out = cached;
        out->tm_sec = static_cast<int>(t % 60);
        return true;
    }
    if (!localtime_r(&t, out))
        return false;
    if (t >= 0 && out->tm_sec == static_cast<int>(t % 60)) {
        cachedMinute = t / 60;
        cached = *out;
    }
    return true;
}

void packedDateTimeOf(std::time_t t, std::uint16_t* date, std::uint16_t* time)
{
    struct tm tm;
    if (!localTimeOf(t, &tm)) {
        *date = packDate(1980, 1, 1);
        *time = 0;
        return;
    }
    *date = packDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    if (tm.tm_year + 1900 < 1980)
        *time = 0;
    else if (tm.tm_year + 1900 > 2107)
        *time = static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29);
    else
        *time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

}  // namespace

std::uint16_t packedDateOf(std::time_t t)
{
    std::uint16_t date, time;
    packedDateTimeOf(t, &date, &time);
    return date;
}

std::uint16_t packedTimeOf(std::time_t t)
{
    std::uint16_t date, time;
    packedDateTimeOf(t, &date, &time);
    return time;
}

// ---- listings -------------------------------------------------------------------------------------

namespace {

bool userMayWrite(const State& s, const struct stat& st)
{
    if (s.uid == 0)
        return true;
    if (st.st_uid == s.uid)
        return st.st_mode & S_IWUSR;
    if (std::find(s.groups.begin(), s.groups.end(), st.st_gid) != s.groups.end())
        return st.st_mode & S_IWGRP;
    return st.st_mode & S_IWOTH;
}

std::uint32_t attributesOf(const State& s, std::string_view name, const struct stat& st)
{
    std::uint32_t attr = 0;
    if (S_ISDIR(st.st_mode))
        attr |= kAttrDirectory;
    else if (S_ISREG(st.st_mode))
        attr |= kAttrArchived;
    else
        attr |= kAttrSystem;
    if (name.size() > 1 && name[0] == '.' && name != "..")
        attr |= kAttrHidden;
    if (!userMayWrite(s, st))
        attr |= kAttrReadOnly;
    return attr;
}

inline bool maskAdmits(std::uint32_t attr, std::uint32_t mask)
{
    return (attr & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~mask) == 0;
}

}  // namespace

int openSearchDirectory(std::string_view searchPath, std::string* hostDir, bool* atRoot, std::string* pattern)
{
    Parsed p;
    std::string root;
    {
        std::unique_lock<std::mutex> guard;
        State& s = lockedState(guard);
        if (parseLocked(s, searchPath, &p) != kOk)
            return -1;
        root = s.roots[p.drive];
    }
    if (p.parts.empty() || p.trailingSeparator)
        return -1;   // no name to match
    // Only the directory is resolved: the pattern is matched case-blind anyway.
    if (pattern)
        *pattern = std::move(p.parts.back());
    p.parts.pop_back();
    resolveCase(root, p.parts);
    *hostDir = joinHost(root, p.parts, p.parts.size());
    *atRoot = p.parts.empty();
    const int fd = open(hostDir->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd >= 0 ? fd : shortOfResources(errno) ? kNoDescriptor : -1;
}

int openListedDirectory(int directory, const DirSearch& listing, std::size_t index, std::string* hostDir)
{
    if (directory < 0 || index >= listing.items_.size())
        return -1;
    const DirSearch::Item& item = listing.items_[index];
    if (!(item.attr & kAttrDirectory))
        return -1;
    const std::string name(listing.names_, item.nameOffset, item.nameLength);
    const int fd = openDirectoryAt(directory, name, item.device, item.inode);
    if (fd >= 0 && hostDir) {
        if (listing.hostDir_.empty())
            hostDir->clear();
        else
            listing.hostPathOf(name, hostDir);
    }
    return fd;
}

namespace {

// The directory just opened as `fd` (errno telling why not, when it is -1), kept only when it is
// the one a listing saw; *seen (when given) its status.
int listedDirectory(int fd, std::uint64_t device, std::uint64_t inode, struct stat* seen)
{
    if (fd < 0)
        return shortOfResources(errno) ? kNoDescriptor : -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_dev != device || st.st_ino != inode) {
        ::close(fd);
        return -1;
    }
    if (seen)
        *seen = st;
    return fd;
}

}  // namespace

int openDirectoryAt(int directory, const std::string& name, std::uint64_t device, std::uint64_t inode)
{
    if (directory < 0)
        return -1;
    // Never through a link, and only the directory the listing saw: one swapped for a link or
    // for another directory since is not entered.
    return listedDirectory(openat(directory, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), device,
                           inode, nullptr);
}

int openDirectoryBelow(int directory, const std::string& below, std::uint64_t device, std::uint64_t inode,
                       struct stat* seen)
{
    if (directory < 0)
        return -1;
    // openat2 resolves the whole way in the kernel and refuses a link at any component; where the
    // system lacks it (or a filter forbids it) each component is opened in the one above instead.
    static std::atomic<bool> unavailable{false};
    int fd = -1;
    bool done = false;
    if (!unavailable.load(std::memory_order_relaxed)) {
        open_how how{};
        how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH;
        fd = static_cast<int>(syscall(SYS_openat2, directory, below.c_str(), &how, sizeof how));
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM && errno != EINVAL && errno != E2BIG))
            done = true;
        else
            unavailable.store(true, std::memory_order_relaxed);
    }
    if (!done) {
        fd = directory;
        for (std::size_t from = 0; from <= below.size();) {
            std::size_t to = below.find('/', from);
            if (to == std::string::npos)
                to = below.size();
            const std::string name = below.substr(from, to - from);
            const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            const int error = errno;
            if (fd != directory)
                ::close(fd);
            fd = next;
            if (fd < 0) {
                errno = error;
                break;
            }
            from = to + 1;
        }
    }
    return listedDirectory(fd, device, inode, seen);
}

int findDirectoryNamed(int directory, std::string_view hostDir, std::string_view name, DirSearch* listing,
                       std::size_t* index)
{
    FindEntry e;
    listing->firstAt(directory, hostDir, false, name, kAttrHidden | kAttrSystem | kAttrDirectory, &e,
                     FindScope::Directories);
    std::size_t found = listing->size();
    for (std::size_t i = 0; i < listing->size(); ++i) {
        listing->entryAt(i, &e);
        if (e.name == "." || e.name == "..")
            continue;
        if (e.name == name) {
            found = i;
            break;
        }
        if (found == listing->size())
            found = i;
    }
    *index = found;
    return found < listing->size() ? kOk : kFileNotFound;
}

int DirSearch::first(std::string_view path, std::uint32_t attrMask, FindEntry* entry, FindScope scope)
{
    close();
    std::string dir, pattern;
    bool atRoot = false;
    const int fd = openSearchDirectory(path, &dir, &atRoot, &pattern);
    if (fd < 0) {
        Parsed p;
        std::unique_lock<std::mutex> guard;
        State& s = lockedState(guard);
        // A search path without a name to match finds nothing; one whose directory cannot be
        // opened cannot be listed.
        if (parseLocked(s, path, &p) == kOk && (p.parts.empty() || p.trailingSeparator))
            return kNoMoreFiles;
        return kPathNotFound;
    }
    const int rc = firstAt(fd, dir, atRoot, pattern, attrMask, entry, scope);
    ::close(fd);
    return rc;
}

int DirSearch::firstAt(int directory, std::string_view hostDir, bool atRoot, std::string_view pattern,
                       std::uint32_t attrMask, FindEntry* entry, FindScope scope, const std::function<bool()>& poll)
{
    close();
    // A description of its own, so that listings of one directory never share a read position.
    if (directory == kNoDescriptor)
        return kNoMemory;
    OpenDirectory own;
    own.fd = directory < 0 ? -1 : openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own.fd < 0)
        return directory >= 0 && shortOfResources(errno) ? kNoMemory : kPathNotFound;
    Wanted wanted{this, pattern, attrMask, scope, true, true};
    const int rc = listInto(own.fd, hostDir, atRoot, &wanted, 1, poll);
    if (rc != kOk) {
        close();   // asked to stop, the listing ends empty; or it could not be listed
        return rc == kStopped ? kNoMoreFiles : rc;
    }
    return next(entry);
}

int DirSearch::listLevel(int directory, std::string_view hostDir, bool atRoot, std::string_view pattern,
                         std::uint32_t attrMask, FindScope scope, DirSearch* files, DirSearch* dirs,
                         const struct stat* unread)
{
    files->close();
    if (dirs)
        dirs->close();
    if (directory == kNoDescriptor)
        return kNoMemory;
    // The level's own descriptor is read, from its start: nobody else lists it.
    if (directory < 0 || (!unread && lseek(directory, 0, SEEK_SET) != 0))
        return kPathNotFound;
    Wanted wanted[2] = {{files, pattern, attrMask, scope, true, true},
                        {dirs, "*.*", attrMask | kAttrDirectory, FindScope::Directories, false, false}};
    if (listInto(directory, hostDir, atRoot, wanted, dirs ? 2 : 1, {}, unread) != kOk)
        return kPathNotFound;
    return files->items_.empty() ? kNoMoreFiles : kOk;
}

int DirSearch::listInto(int dirFd, std::string_view hostDir, bool atRoot, Wanted* wanted, std::size_t count,
                        const std::function<bool()>& poll, const struct stat* known)
{
    // A caller that must stay responsive is asked between stretches of the work.
    constexpr std::size_t kPollEvery = 4096;
    std::size_t sincePoll = 0;
    auto goOn = [&]() {
        if (!poll || ++sincePoll < kPollEvery)
            return true;
        sincePoll = 0;
        return poll();
    };
    State copy;
    {
        std::unique_lock<std::mutex> guard;
        State& s = lockedState(guard);
        copy.uid = s.uid;
        copy.groups = s.groups;
    }
    struct stat dirStat;
    if (known)
        dirStat = *known;
    else if (fstat(dirFd, &dirStat) != 0)
        return kPathNotFound;
    for (std::size_t w = 0; w < count; ++w)
        if (wanted[w].withHost)
            wanted[w].out->hostDir_ = hostDir;

    auto keep = [](DirSearch& out, std::string_view name, const struct stat& st, std::uint32_t attr, bool link) {
        Item item;
        item.nameOffset = static_cast<std::uint32_t>(out.names_.size());
        item.nameLength = static_cast<std::uint32_t>(name.size());
        item.attr = attr;
        packedDateTimeOf(st.st_mtime, &item.date, &item.time);
        item.size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
        item.pending = false;
        item.link = link;
        item.device = st.st_dev;
        item.inode = st.st_ino;
        out.names_.append(name);
        out.items_.push_back(item);
    };

    std::size_t sortedFrom[2] = {0, 0};
    for (std::size_t w = 0; w < count; ++w) {
        const Wanted& want = wanted[w];
        DirSearch& out = *want.out;
        // "." and ".." of a subdirectory, ahead of the sorted names.
        if (want.withDots && !atRoot && (want.mask & kAttrDirectory)
            && (want.scope == FindScope::All || want.scope == FindScope::Directories)) {
            if (matchPattern(want.pattern, "."))
                keep(out, ".", dirStat, attributesOf(copy, ".", dirStat), false);
            struct stat parent;
            if (matchPattern(want.pattern, "..") && fstatat(dirFd, "..", &parent, 0) == 0)
                keep(out, "..", parent, attributesOf(copy, "..", parent), false);
        }
        sortedFrom[w] = out.items_.size();
    }

    // Off the stack, which a walk deep down a tree has used up much of.
    constexpr std::size_t kEntryBytes = 32768;
    const std::unique_ptr<char[]> entries(new char[kEntryBytes]);
    char* const buffer = entries.get();
    for (;;) {
        const ssize_t got = getdents64(dirFd, buffer, kEntryBytes);
        if (got <= 0)
            break;   // the end, or a directory that cannot be read on: what was read is kept
        for (ssize_t at = 0; at < got;) {
            const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
            at += e->d_reclen;
            if (!goOn())
                return kStopped;
            const std::string_view name = e->d_name;
            if (name == "." || name == "..")
                continue;
            const bool unnamed = name.find('\\') != std::string_view::npos;
            const bool hidden = name[0] == '.';
            const unsigned char type = e->d_type;
            // Asked of the file system once for all the listings that need it, and only then.
            struct stat st;
            int statState = 0;   // 0 not asked, 1 known, -1 passed over
            bool link = false;
            for (std::size_t w = 0; w < count; ++w) {
                const Wanted& want = wanted[w];
                DirSearch& out = *want.out;
                const FindScope scope = want.scope;
                // The name decides first: nothing else is asked of the file system for entries
                // that cannot match.
                if (!matchPattern(want.pattern, name))
                    continue;
                if (hidden && !(want.mask & kAttrHidden))
                    continue;
                if (scope == FindScope::FilesByName && type == DT_REG) {
                    // A regular file by its directory entry: nothing more is asked until it is opened.
                    const std::uint32_t attr = kAttrArchived | (hidden ? kAttrHidden : 0);
                    if (!maskAdmits(attr, want.mask))
                        continue;
                    if (unnamed) {
                        out.unnamed_.push_back({std::string(name), false});
                        continue;
                    }
                    Item item{static_cast<std::uint32_t>(out.names_.size()), static_cast<std::uint32_t>(name.size()),
                              attr, 0, 0, 0, true, false, 0, 0};
                    out.names_.append(name);
                    out.items_.push_back(item);
                    continue;
                }
                const bool filesOnly = scope == FindScope::Files || scope == FindScope::FilesByName;
                if (type == DT_DIR && (!(want.mask & kAttrDirectory) || filesOnly))
                    continue;
                // Only directories are asked for: a file is passed over before anything is asked of it.
                if (scope == FindScope::Directories && type != DT_DIR && type != DT_UNKNOWN)
                    continue;
                if (type != DT_DIR && type != DT_REG && type != DT_LNK && type != DT_UNKNOWN
                    && !(want.mask & kAttrSystem))
                    continue;
                if (statState == 0) {
                    statState = -1;
                    if (fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                        // A link to a regular file appears as that file; other links do not appear.
                        link = S_ISLNK(st.st_mode);
                        if (!link || (fstatat(dirFd, e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode)))
                            statState = 1;
                        // A directory of a pseudo file system mounted here is never listed.
                        if (statState == 1 && S_ISDIR(st.st_mode) && st.st_dev != dirStat.st_dev
                            && isPseudoFileSystem(dirFd, e->d_name))
                            statState = -1;
                    }
                }
                if (statState < 0)
                    continue;
                if ((scope == FindScope::Directories && !S_ISDIR(st.st_mode)) || (filesOnly && S_ISDIR(st.st_mode)))
                    continue;
                const std::uint32_t attr = attributesOf(copy, name, st);
                if (!maskAdmits(attr, want.mask))
                    continue;
                if (unnamed) {
                    out.unnamed_.push_back({std::string(name), S_ISDIR(st.st_mode)});
                    continue;
                }
                keep(out, name, st, attr, link);
            }
        }
    }

    for (std::size_t w = 0; w < count; ++w) {
        DirSearch& out = *wanted[w].out;
        const auto before = [&out](const Item& a, const Item& b) {
            return compareNames(std::string_view(out.names_).substr(a.nameOffset, a.nameLength),
                                std::string_view(out.names_).substr(b.nameOffset, b.nameLength))
                < 0;
        };
        const auto from = out.items_.begin() + static_cast<std::ptrdiff_t>(sortedFrom[w]);
        const std::ptrdiff_t n = out.items_.end() - from, run = static_cast<std::ptrdiff_t>(kPollEvery);
        if (!poll || n <= run) {
            std::sort(from, out.items_.end(), before);
            continue;
        }
        // Sorted in runs, then merged run by run, asking the caller in between: a directory of
        // many thousand names never holds it for long.
        for (std::ptrdiff_t i = 0; i < n; i += run) {
            std::sort(from + i, from + std::min(n, i + run), before);
            if (!poll())
                return kStopped;
        }
        for (std::ptrdiff_t width = run; width < n; width *= 2) {
            for (std::ptrdiff_t i = 0; i + width < n; i += 2 * width) {
                std::inplace_merge(from + i, from + i + width, from + std::min(n, i + 2 * width), before);
                if (!poll())
                    return kStopped;
            }
        }
    }
    return kOk;
}

int DirSearch::next(FindEntry* entry)
{
    if (pos_ >= items_.size())
        return kNoMoreFiles;
    fill(pos_++, entry);
    return kOk;
}

void DirSearch::close()
{
    hostDir_.clear();
    names_.clear();
    items_.clear();
    unnamed_.clear();
    pos_ = 0;
}

void DirSearch::fill(std::size_t index, FindEntry* entry) const
{
    const Item& item = items_[index];
    entry->date = item.date;
    entry->time = item.time;
    entry->size = item.size;
    entry->attr = item.attr;
    entry->pending = item.pending;
    entry->link = item.link;
    entry->name.assign(names_, item.nameOffset, item.nameLength);
}

// ---- files ----------------------------------------------------------------------------------------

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
