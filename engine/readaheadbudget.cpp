// How many readers a search runs and what they may take of the process: the thread count from the
// cores the affinity mask and the control group's CPU quota allow, the readers that fit an
// address-space limit (RLIMIT_AS) beside the program's own threads and the heap's arenas, and the
// directories a thread keeps open within the descriptor limit (RLIMIT_NOFILE).
#include "readaheadshared.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The heap arena the C library may give a thread of its own: 64 MiB of addresses reserved on a
// 64-bit system. A reader costs its stack and, unless threads share the arenas there are, one.
constexpr std::size_t kArenaAddressSpace = std::size_t{64} << 20;
// Under an address-space limit: an arena for each eighth of a GiB of it, at least one.
constexpr std::uint64_t kAddressSpacePerArena = std::uint64_t{512} << 20;

// Set by fitThreadsToAddressSpace.
bool arenasShared = false;
std::uint64_t programThreadRoom = 0;   // the stacks of the program's own threads

// The soft address-space limit, 0 without one.
std::uint64_t addressSpaceLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 0;
    return limit.rlim_cur;
}

}  // namespace

std::size_t readersThatFit(std::size_t wanted)
{
    const std::uint64_t limit = addressSpaceLimit();
    if (limit == 0)
        return wanted;
    std::uint64_t used = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        unsigned long long pages = 0;
        if (std::fscanf(statm, "%llu", &pages) == 1)
            used = pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
        std::fclose(statm);
    }
    used += programThreadRoom;
    const std::uint64_t left = limit > used ? limit - used : 0;
    const std::size_t cost = kReaderStack + (arenasShared ? 0 : kArenaAddressSpace);
    return static_cast<std::size_t>(std::min<std::uint64_t>(wanted, left / 2 / cost));
}

void fitThreadsToAddressSpace(int programThreads)
{
    const std::uint64_t limit = addressSpaceLimit();
    if (limit == 0)
        return;
    const auto arenas = static_cast<int>(std::clamp<std::uint64_t>(limit / kAddressSpacePerArena, 1, 64));
    arenasShared = mallopt(M_ARENA_MAX, arenas) == 1;
    std::size_t stack = std::size_t{8} << 20;
    pthread_attr_t attr;
    if (pthread_getattr_default_np(&attr) == 0) {
        std::size_t size = 0;
        if (pthread_attr_getstacksize(&attr, &size) == 0 && size > 0)
            stack = size;
        pthread_attr_destroy(&attr);
    }
    programThreadRoom = static_cast<std::uint64_t>(std::max(programThreads, 0)) * stack;
}

int coresOfQuota(std::string_view quota, std::string_view period)
{
    auto number = [](std::string_view text, long long* value) {
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.remove_suffix(1);
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
        return ec == std::errc{} && end == text.data() + text.size();
    };
    long long q = 0, p = 0;
    if (!number(quota, &q) || !number(period, &p) || q <= 0 || p <= 0)
        return 0;   // "max", -1 (no quota) or unreadable
    const long long cores = q / p + (q % p != 0 ? 1 : 0);
    return static_cast<int>(std::min<long long>(cores, 1 << 20));
}

namespace {

std::string readSmallFile(const std::string& path)
{
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "re")) {
        char buffer[256];
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
        text.assign(buffer, n);
        std::fclose(f);
    }
    return text;
}

// The cores the CPU quota of the process's control group allows (cgroup v2's cpu.max, or v1's
// cfs quota), the tightest of its own group and those above it; 0 without a quota.
int quotaCores()
{
    const std::string groups = readSmallFile("/proc/self/cgroup");
    int best = 0;
    auto take = [&best](int cores) {
        if (cores > 0 && (best == 0 || cores < best))
            best = cores;
    };
    std::size_t pos = 0;
    while (pos < groups.size()) {
        std::size_t end = groups.find('\n', pos);
        if (end == std::string::npos)
            end = groups.size();
        const std::string_view line(groups.data() + pos, end - pos);
        pos = end + 1;
        // "id:controllers:path"
        const std::size_t a = line.find(':');
        const std::size_t b = a == std::string_view::npos ? a : line.find(':', a + 1);
        if (b == std::string_view::npos)
            continue;
        const std::string_view controllers = line.substr(a + 1, b - a - 1);
        std::string path(line.substr(b + 1));
        if (path.find("..") != std::string::npos)
            continue;
        if (controllers.empty()) {
            for (std::string dir = path;;) {
                const std::string max = readSmallFile("/sys/fs/cgroup" + dir + (dir.ends_with('/') ? "" : "/") + "cpu.max");
                const std::size_t space = max.find(' ');
                if (space != std::string::npos)
                    take(coresOfQuota(std::string_view(max).substr(0, space), std::string_view(max).substr(space + 1)));
                const std::size_t slash = dir.rfind('/');
                if (dir.size() <= 1 || slash == std::string::npos)
                    break;
                dir.resize(slash == 0 ? 1 : slash);
            }
            continue;
        }
        bool cpu = false;
        for (std::size_t c = 0; c <= controllers.size();) {
            std::size_t comma = controllers.find(',', c);
            if (comma == std::string_view::npos)
                comma = controllers.size();
            cpu = cpu || controllers.substr(c, comma - c) == "cpu";
            c = comma + 1;
        }
        if (!cpu)
            continue;
        const std::string dir = "/sys/fs/cgroup/" + std::string(controllers) + (path == "/" ? "" : path) + "/";
        take(coresOfQuota(readSmallFile(dir + "cpu.cfs_quota_us"), readSmallFile(dir + "cpu.cfs_period_us")));
    }
    return best;
}

}  // namespace

int usableCores()
{
    int cores = 0;
    cpu_set_t* set = nullptr;
    for (int size = 1024; size <= (1 << 18) && cores == 0; size *= 4) {
        set = CPU_ALLOC(size);
        if (!set)
            break;
        const std::size_t bytes = CPU_ALLOC_SIZE(size);
        if (sched_getaffinity(0, bytes, set) == 0)
            cores = CPU_COUNT_S(bytes, set);
        CPU_FREE(set);
        if (errno != EINVAL)
            break;
    }
    if (cores <= 0)
        cores = static_cast<int>(std::thread::hardware_concurrency());
    const int quota = quotaCores();
    if (quota > 0)
        cores = std::min(cores, quota);
    return std::max(cores, 1);
}

int searchThreadCount()
{
    if (SearchThreads > 0)
        return SearchThreads;
    // A reader per core the process may run on (its affinity mask, its control group's quota, not
    // the machine's cores), at least three: with the readers doing the scanning, the walk is idle
    // most of the time, and on two cores a third reader fills the time the others wait for the
    // walk or the disk. Past four cores the walk and the output get a core of their own again: on
    // fifteen, a reader on every core made a search with many matches a tenth slower. One core
    // reads alone: read-ahead there only adds the hand-overs.
    const int cores = usableCores();
    return cores == 1 ? 1 : cores > 4 ? cores - 1 : std::max(cores, 3);
}

std::size_t ReadAhead::keptDirectories(std::size_t sharers)
{
    struct rlimit limit;
    const rlim_t allowed = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
    return static_cast<std::size_t>(
        std::min<rlim_t>(allowed / 8 / std::max<std::size_t>(sharers, 1), OpenLevels::kMost));
}
