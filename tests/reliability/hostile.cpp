/*
 * Gives the reliability tests the process and file system work that ordinary path calls and
 * in-process checks cannot do. A check that needs fewer rights runs in a forked child, and its
 * verdict comes back as the exit status. Directory chains are built and removed one name at a time
 * relative to an open directory, so the full path never reaches the kernel. The watchdog uses the
 * process's single alarm timer, so one should be alive at a time.
 */
#include "hostile.h"

#include "dos.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <filesystem>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace hostile {

bool asUnprivileged(const std::function<bool()>& check)
{
    if (geteuid() != 0)
        return check();
    // Buffered output would otherwise be copied into the child and printed twice, since the child
    // flushes as well.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // Groups go first and the user last: once setuid has given up root, the other two calls
        // would be refused. Status 3 reads as false in the parent.
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
            _exit(3);
        dos::reinitialise();
        const bool ok = check();
        std::fflush(nullptr);
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void openToAll(const testsupport::TempTree& tree)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    chmod(tree.root().c_str(), 0755);
    for (auto it = fs::recursive_directory_iterator(tree.root(), ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // chmod follows links, so a link here would change the mode of its target, perhaps outside
        // the tree.
        if (it->is_symlink(ec))
            continue;
        chmod(it->path().c_str(), it->is_directory(ec) ? 0755 : 0644);
    }
}

bool buildChain(const std::string& base, const std::string& name, int levels, int filesFrom,
                const std::string& fileName, const std::string& bytes)
{
    int fd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    for (int level = 1; level <= levels; ++level) {
        // An existing directory is accepted, so a second call can lengthen a chain or add files to
        // it.
        if (mkdirat(fd, name.c_str(), 0755) != 0 && errno != EEXIST) {
            close(fd);
            return false;
        }
        const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // The parent is closed before the result is looked at, so one directory stays open however
        // long the chain is.
        close(fd);
        if (next < 0)
            return false;
        fd = next;
        // With levels 3 and filesFrom 2, levels 2 and 3 get the file. A short write counts as a
        // failure.
        if (level >= filesFrom && !fileName.empty()) {
            const int f = openat(fd, fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (f < 0 || write(f, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
                if (f >= 0)
                    close(f);
                close(fd);
                return false;
            }
            close(f);
        }
    }
    close(fd);
    return true;
}

namespace {

void removeBelow(int dirFd)
{
    // closedir also closes the descriptor it was given; the copy leaves dirFd open for the
    // removals below.
    const int listFd = dup(dirFd);
    DIR* d = fdopendir(listFd);
    if (!d) {
        close(listFd);
        return;
    }
    // Names are collected first, so the listing is not disturbed by the removals.
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    closedir(d);
    for (const std::string& n : names) {
        struct stat st;
        if (fstatat(dirFd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            // A directory that a test closed must be opened up again before its entries can be
            // listed and removed.
            fchmodat(dirFd, n.c_str(), 0755, 0);
            const int sub = openat(dirFd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) {
                removeBelow(sub);
                close(sub);
            }
            unlinkat(dirFd, n.c_str(), AT_REMOVEDIR);
        } else {
            unlinkat(dirFd, n.c_str(), 0);
        }
    }
}

}  // namespace

void removeDeep(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    removeBelow(fd);
    close(fd);
    rmdir(path.c_str());
}

namespace {

extern "C" void onWatchdog(int)
{
    // A signal handler may use only async-signal-safe calls, hence write and _exit in place of
    // stdio and exit.
    static const char text[] = "watchdog: the test hung\n";
    (void)!write(2, text, sizeof text - 1);
    _exit(99);
}

}  // namespace

Watchdog::Watchdog(unsigned seconds)
{
    std::signal(SIGALRM, onWatchdog);
    alarm(seconds);
}

Watchdog::~Watchdog()
{
    // Only the timer is cancelled; the handler stays installed.
    alarm(0);
}

ProgramResult vdlc(const testsupport::TempTree& tree, const std::vector<std::string>& args, const std::string& cwd,
                   std::chrono::seconds timeout)
{
    return runProgram(VDLC_PATH, args, tree.path(cwd), {"LC_ALL=C", "NO_COLOR=1"}, timeout);
}

namespace {

// pthread_create takes a function with C linkage, so the C++ callable travels through the void
// pointer.
extern "C" void* runBody(void* arg)
{
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
}

}  // namespace

void onWorkerStack(const std::function<void()>& body)
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 8u << 20);
    pthread_t thread;
    if (pthread_create(&thread, &attr, runBody, const_cast<std::function<void()>*>(&body)) == 0)
        pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

}  // namespace hostile
