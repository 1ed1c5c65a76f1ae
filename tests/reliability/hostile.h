// Helpers for trees and processes that are meant to hurt: work as an unprivileged user, build and
// remove trees deeper than PATH_MAX, run a body with a watchdog, run vdlc on a tree.
#pragma once

#include "runprogram.h"
#include "temptree.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace hostile {

// The unprivileged user and group the permission cases run as when the tests run as root.
constexpr unsigned kNobody = 65534;

// Runs `check` in a child process as kNobody (as itself when not root); true when it returned
// true. The child ends with _exit, so nothing of the parent's (its TempTree) is torn down twice.
bool asUnprivileged(const std::function<bool()>& check);

// Makes every directory of the tree (and its configuration directory) reachable by every user,
// so an unprivileged child can read what the test did not close on purpose.
void openToAll(const testsupport::TempTree& tree);

// Creates `levels` nested directories `name` below the directory `base` with mkdirat/openat (so
// the chain may go past PATH_MAX), and in every level from `filesFrom` on a file `fileName` with
// `bytes`. Returns false when the file system refused.
bool buildChain(const std::string& base, const std::string& name, int levels, int filesFrom,
                const std::string& fileName, const std::string& bytes);

// Removes a directory and everything below it through directory descriptors, whatever its depth.
void removeDeep(const std::string& path);

// Ends the process with a message when the test body outlives `seconds`: a hang is a failure.
class Watchdog {
public:
    explicit Watchdog(unsigned seconds);
    ~Watchdog();
};

// Runs vdlc (never through a shell) in a directory of the tree, in the C locale.
ProgramResult vdlc(const testsupport::TempTree& tree, const std::vector<std::string>& args,
                   const std::string& cwd = "d", std::chrono::seconds timeout = std::chrono::seconds(120));

// Runs a function on a thread with the stack the platform gives the worker threads (8 MiB), as
// vdl2's request worker runs the search.
void onWorkerStack(const std::function<void()>& body);

}  // namespace hostile
