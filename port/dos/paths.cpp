// Stands in for DOS path resolution: DOS paths taken apart, joined to the current directory of
// their drive and resolved to host paths in their real case, host paths written back as DOS paths,
// and "~" in a filespec; relies on lstat, readdir and the password database.
#include "dosstate.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <pwd.h>
#include <unistd.h>

namespace dos {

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

}  // namespace dos
