// Stands in for the DOS-style file system's own state, shared by the files of the port: the drive
// map and current directories behind one lock, DOS paths taken apart and resolved, and the helpers
// more than one of its services use; relies on nothing outside port/dos. Not for use outside it.
#pragma once

#include "dos.h"

#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace dos {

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

// The state, its lock taken into `guard`, initialised on first use (drives.cpp).
State& lockedState(std::unique_lock<std::mutex>& guard);

// Whether `drive` (1 = A) is in the drive map.
bool validDrive(const State& s, int drive);

// The components of a host path below a root, empty ones dropped.
std::vector<std::string> splitHost(std::string_view rest);

// The drive whose root is the longest prefix of host path `host` on a component boundary; 0 for
// none.
int driveForHost(const State& s, std::string_view host);

// A DOS path taken apart: its drive and its components after "." and ".." (clamped at the root),
// relative paths joined to the drive's current directory.
struct Parsed {
    int drive = 0;
    std::vector<std::string> parts;
    bool trailingSeparator = false;
};

// Takes a DOS path apart against the state's current drive and directories (paths.cpp). 0, or
// kInvalidDrive for a drive that is not mapped.
int parseLocked(const State& s, std::string_view path, Parsed* out);

// The host path of the first n components below `root`.
std::string joinHost(const std::string& root, const std::vector<std::string>& parts, std::size_t n);

// The index of the first component that holds a wildcard, or parts.size().
std::size_t firstPattern(const std::vector<std::string>& parts);

// Gives each component that exists its real case (see the definition for which components).
void resolveCase(const std::string& root, std::vector<std::string>& parts);

// Resolves a DOS path to its drive root and real-case components.
int resolve(std::string_view path, Parsed* parsed, std::string* root);

// The DOS text "D:\A\B" of a drive and components.
std::string dosText(int drive, const std::vector<std::string>& parts);

// The packed date and time of a file's modification time t, clamped as packedDateOf clamps
// (names.cpp).
void packedDateTimeOf(std::time_t t, std::uint16_t* date, std::uint16_t* time);

// The DOS attributes of the entry `name` with status `st`, for the user the state holds
// (listing.cpp).
std::uint32_t attributesOf(const State& s, std::string_view name, const struct stat& st);

}  // namespace dos
