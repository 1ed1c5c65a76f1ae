/*
 * Builds a throwaway directory tree and makes the process environment point into it, so that code
 * under test finds its configuration and home there. The constructor saves and replaces
 * XDG_CONFIG_HOME, then reinitialises the dos layer; the destructor deletes the tree, puts the
 * variables back and reinitialises again. Relative names are resolved by path(), while mapDrives()
 * writes to whatever directory XDG_CONFIG_HOME names at that moment. The environment belongs to
 * the whole process, so trees that overlap must go in reverse order of creation.
 */
#include "temptree.h"

#include "dos.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport {

TempTree::TempTree()
{
    std::string base = (fs::temp_directory_path() / "vandrel-test-XXXXXX").string();
    if (!mkdtemp(base.data()))
        throw std::runtime_error("mkdtemp failed");
    root_ = fs::canonical(base).string();
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) {
        hadConfig_ = true;
        oldConfig_ = old;
    }
    std::string config = root_ + "/.config-home";
    fs::create_directories(config);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    dos::reinitialise();
}

TempTree::~TempTree()
{
    // Give back permissions that tests took away, so the tree can be removed.
    std::error_code ec;
    // Advanced with increment(ec), because the throwing ++ would end the program if it failed
    // inside a destructor.
    for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // chmod follows symbolic links, so a link leading out of the tree would have its target's
        // mode changed.
        if (!it->is_symlink(ec))
            chmod(it->path().c_str(), 0755);
    }
    chmod(root_.c_str(), 0755);
    for (auto& e : fs::directory_iterator(root_, ec))
        chmod(e.path().c_str(), 0755);
    fs::remove_all(root_, ec);
    if (ec) {
        // A directory without permissions deep inside: open them all and retry.
        std::string cmd = "chmod -R u+rwx '" + root_ + "' 2>/dev/null";
        (void)!system(cmd.c_str());
        fs::remove_all(root_, ec);
    }
    if (hadConfig_)
        setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    if (homeSet_ && hadHome_)
        setenv("HOME", oldHome_.c_str(), 1);
    else if (homeSet_)
        unsetenv("HOME");
    dos::reinitialise();
}

void TempTree::setHome(std::string_view relative)
{
    // Saved on the first call alone: a second call would take the tree's own directory for the old
    // HOME.
    if (!homeSet_) {
        homeSet_ = true;
        if (const char* old = std::getenv("HOME")) {
            hadHome_ = true;
            oldHome_ = old;
        }
    }
    setenv("HOME", dir(relative).c_str(), 1);
}

std::string TempTree::path(std::string_view relative) const
{
    return relative.empty() ? root_ : root_ + "/" + std::string(relative);
}

std::string TempTree::file(std::string_view relative, std::string_view bytes)
{
    fs::path p = path(relative);
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p.string();
}

std::string TempTree::dir(std::string_view relative)
{
    fs::create_directories(path(relative));
    return path(relative);
}

void TempTree::setDate(std::string_view relative, int year, int month, int day)
{
    struct tm tm = {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    // Noon keeps the time clear of the hours when clocks change, and -1 lets mktime work out
    // daylight saving itself.
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    struct timeval times[2];
    times[0].tv_sec = times[1].tv_sec = mktime(&tm);
    times[0].tv_usec = times[1].tv_usec = 0;
    // lutimes dates a symbolic link itself, not its target.
    lutimes(path(relative).c_str(), times);
}

void TempTree::setSize(std::string_view relative, std::uint64_t size)
{
    fs::resize_file(path(relative), size);
}

void TempTree::mapDrives(const std::vector<std::pair<char, std::string>>& drives)
{
    std::string dir = std::string(std::getenv("XDG_CONFIG_HOME")) + "/vandrel";
    fs::create_directories(dir);
    std::ofstream out(dir + "/drives.ini", std::ios::trunc);
    // {'D', "d"} gives D=<root>/d, an empty path gives the root, and an absolute path is written
    // as it stands.
    for (auto& [letter, where] : drives)
        out << letter << '=' << (where.empty() || where[0] != '/' ? path(where) : where) << '\n';
    // Closed first, so that the whole map is in the file before reinitialise() runs.
    out.close();
    dos::reinitialise();
}

std::string TempTree::dosPath(std::string_view relative) const
{
    // The whole host path goes under C:, so a.txt in /tmp/x becomes C:\tmp\x\a.txt.
    std::string host = path(relative);
    std::string out = "C:";
    for (char c : host)
        out += c == '/' ? '\\' : c;
    return out;
}

}  // namespace testsupport
