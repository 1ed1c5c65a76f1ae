// Stands in for the DOS drives and current directories over POSIX: the drive map, the current drive
// and each drive's current directory, drive status and the port's configuration directory; relies
// on getcwd, access and the settings-file reader (store.h).
#include "dosstate.h"

#include "settingsline.h"
#include "store.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

namespace dos {

namespace {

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
    s.roots[kDriveC].assign(1, '/');
    std::istringstream in(readDriveMapFile());
    std::string line;
    while (std::getline(in, line)) {
        const SettingsLine fields = readSettingsLine(line);
        if (fields.kind != SettingsLine::Entry)
            continue;
        std::string key(fields.name);
        std::string value(fields.value);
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

}  // namespace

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

namespace {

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

}  // namespace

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

int queryCurrentDir(int drive, std::string* dir)
{
    const std::string text = currentDirText(drive);   // "D:\..." or "" for a drive not mapped
    if (text.empty())
        return kInvalidDrive;
    *dir = text.substr(3);
    return kOk;
}

namespace {

// Makes the resolved path the current directory of its drive: kOk; kPathNotFound when it names no
// directory the user may enter, kInvalidDrive when its drive is no longer mapped.
int enterResolved(Parsed& p, const std::string& root)
{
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

}  // namespace

int setCurrentDir(std::string_view path)
{
    Parsed p;
    std::string root;
    if (int rc = resolve(path, &p, &root))
        return rc;
    return enterResolved(p, root);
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
    *entered = enterResolved(p, root) == kOk;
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

}  // namespace dos
