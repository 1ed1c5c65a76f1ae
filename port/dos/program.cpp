// Stands in for the platform's program start over fork/execve; relies on dos.h for paths, on the
// ELF headers of the files it classifies and on the XDG desktop entry and mimeapps files.
#include "program.h"

#include "dos.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace dos {
namespace {

// ---- small helpers ----------------------------------------------------------------------------

inline char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }


bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

std::string_view baseName(std::string_view path)
{
    std::size_t cut = path.find_last_of("\\/:");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

bool hasDirectoryPart(std::string_view name)
{
    return name.find_first_of("\\/:") != std::string_view::npos;
}

// "X:\..." : the form of an argument that the platform's programs hand over as a file.
bool looksLikeDosPath(std::string_view text)
{
    return text.size() >= 3 && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'))
           && text[1] == ':' && text[2] == '\\';
}

bool isRegularFile(const std::string& host)
{
    struct stat st;
    return stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool exists(const std::string& host)
{
    struct stat st;
    return stat(host.c_str(), &st) == 0;
}

bool isExecutableFile(const std::string& host)
{
    return isRegularFile(host) && access(host.c_str(), X_OK) == 0;
}

// The host path of a DOS path that names an existing file or directory, else "".
std::string existingHostOfDosPath(std::string_view text)
{
    if (!looksLikeDosPath(text))
        return {};
    std::string host;
    if (hostPath(text, &host) != kOk || !exists(host))
        return {};
    return host;
}

std::string envOr(const char* name, std::string_view fallback)
{
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : std::string(fallback);
}

std::string homeDir()
{
    return envOr("HOME", "/");
}

std::vector<std::string> splitList(std::string_view list, char separator)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i <= list.size()) {
        std::size_t j = list.find(separator, i);
        if (j == std::string_view::npos)
            j = list.size();
        if (j > i)
            out.emplace_back(list.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

// The directories of PATH; relative entries (and empty ones, which mean ".") are left out, so
// that what starts never depends on the directory the program happens to run in.
std::vector<std::string> pathDirectories()
{
    std::vector<std::string> dirs;
    for (auto& dir : splitList(envOr("PATH", ""), ':'))
        if (dir[0] == '/')
            dirs.push_back(dir);
    return dirs;
}

// A regular file of that name in a host directory, exact name first, else case-blind (the first
// in listing order). "" when there is none.
std::string findInDirectory(const std::string& dir, std::string_view name, bool caseBlind)
{
    std::string exact = dir + (dir.back() == '/' ? "" : "/") + std::string(name);
    if (isRegularFile(exact))
        return exact;
    if (!caseBlind)
        return {};
    DIR* d = opendir(dir.c_str());
    if (!d)
        return {};
    std::string best;
    while (dirent* e = readdir(d)) {
        std::string_view entry = e->d_name;
        if (!equalsCaseBlind(entry, name) || (!best.empty() && compareNames(entry, best) >= 0))
            continue;
        std::string candidate = dir + (dir.back() == '/' ? "" : "/") + std::string(entry);
        if (isRegularFile(candidate))
            best = entry;
    }
    closedir(d);
    return best.empty() ? std::string() : dir + (dir.back() == '/' ? "" : "/") + best;
}

// A program on PATH by its exact name (for the helper programs this port runs itself).
std::string whichExact(std::string_view name)
{
    if (name.empty())
        return {};
    if (name[0] == '/')
        return isExecutableFile(std::string(name)) ? std::string(name) : std::string();
    if (hasDirectoryPart(name))
        return {};
    for (auto& dir : pathDirectories()) {
        std::string found = findInDirectory(dir, name, false);
        if (!found.empty() && access(found.c_str(), X_OK) == 0)
            return found;
    }
    return {};
}

bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev
           && sa.st_ino == sb.st_ino;
}

// ---- test hooks -------------------------------------------------------------------------------

struct Hooks {
    std::mutex lock;
    std::optional<std::vector<std::string>> terminal;
    std::optional<std::vector<std::string>> editor;
    std::optional<std::vector<std::string>> dosEmulator;
    std::vector<std::string> lastCommand;
};

Hooks& hooks()
{
    static Hooks h;
    return h;
}

// ---- ELF reading --------------------------------------------------------------------------------

// Reads a file's headers with bounds checks; every read beyond the end fails instead of reading.
class FileReader {
public:
    explicit FileReader(int fd) : fd_(fd)
    {
        struct stat st;
        size_ = fstat(fd, &st) == 0 ? std::uint64_t(st.st_size) : 0;
    }
    std::uint64_t size() const { return size_; }
    bool read(std::uint64_t offset, void* buffer, std::size_t n) const
    {
        if (offset > size_ || n > size_ - offset)
            return false;
        return pread(fd_, buffer, n, off_t(offset)) == ssize_t(n);
    }

private:
    int fd_;
    std::uint64_t size_ = 0;
};

struct ElfInfo {
    bool isElf = false;
    bool valid = false;          // a well-formed header of a known class and byte order
    bool startable = false;      // an executable, or a position-independent one with a loader
    std::uint16_t machine = 0;
    std::vector<std::string> needed;
};

class ElfParser {
public:
    explicit ElfParser(const FileReader& file) : file_(file) {}

    ElfInfo parse()
    {
        ElfInfo info;
        unsigned char ident[EI_NIDENT];
        if (!file_.read(0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0)
            return info;
        info.isElf = true;
        if ((ident[EI_CLASS] != ELFCLASS32 && ident[EI_CLASS] != ELFCLASS64)
            || (ident[EI_DATA] != ELFDATA2LSB && ident[EI_DATA] != ELFDATA2MSB))
            return info;
        wide_ = ident[EI_CLASS] == ELFCLASS64;
        big_ = ident[EI_DATA] == ELFDATA2MSB;

        std::uint64_t type, phoff, phentsize, phnum;
        if (!field(16, 2, &type) || !field(18, 2, &machine_) || !field(wide_ ? 32 : 28, wide_ ? 8 : 4, &phoff)
            || !field(wide_ ? 54 : 42, 2, &phentsize) || !field(wide_ ? 56 : 44, 2, &phnum))
            return info;
        info.machine = std::uint16_t(machine_);
        if (phnum > 4096 || phentsize < (wide_ ? 56u : 32u))
            return info;
        info.valid = true;

        bool interp = false;
        std::uint64_t dynOffset = 0, dynSize = 0;
        for (std::uint64_t i = 0; i < phnum; ++i) {
            std::uint64_t at = phoff + i * phentsize;
            std::uint64_t ptype, offset, vaddr, filesz;
            if (!field(at, 4, &ptype) || !field(at + (wide_ ? 8 : 4), wide_ ? 8 : 4, &offset)
                || !field(at + (wide_ ? 16 : 8), wide_ ? 8 : 4, &vaddr)
                || !field(at + (wide_ ? 32 : 16), wide_ ? 8 : 4, &filesz))
                break;
            if (ptype == PT_INTERP)
                interp = true;
            else if (ptype == PT_DYNAMIC)
                dynOffset = offset, dynSize = filesz;
            else if (ptype == PT_LOAD)
                loads_.push_back({offset, vaddr, filesz});
        }

        bool pie = false;
        if (dynSize > 0)
            readDynamic(dynOffset, std::min<std::uint64_t>(dynSize, 1 << 20), &info.needed, &pie);
        info.startable = type == ET_EXEC || (type == ET_DYN && (interp || pie));
        return info;
    }

private:
    struct Load {
        std::uint64_t offset, vaddr, filesz;
    };

    bool field(std::uint64_t offset, std::size_t n, std::uint64_t* value) const
    {
        unsigned char b[8];
        if (!file_.read(offset, b, n))
            return false;
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v |= std::uint64_t(b[big_ ? n - 1 - i : i]) << (8 * i);
        *value = v;
        return true;
    }

    bool fileOffsetOf(std::uint64_t vaddr, std::uint64_t* offset) const
    {
        for (auto& l : loads_)
            if (vaddr >= l.vaddr && vaddr - l.vaddr < l.filesz) {
                *offset = l.offset + (vaddr - l.vaddr);
                return true;
            }
        return false;
    }

    void readDynamic(std::uint64_t offset, std::uint64_t size, std::vector<std::string>* needed, bool* pie)
    {
        const std::uint64_t entry = wide_ ? 16 : 8, word = wide_ ? 8 : 4;
        std::vector<std::uint64_t> neededOffsets;
        std::uint64_t strtab = 0, strsz = 0;
        bool haveStrtab = false;
        for (std::uint64_t at = offset; at + entry <= offset + size; at += entry) {
            std::uint64_t tag, val;
            if (!field(at, word, &tag) || !field(at + word, word, &val) || tag == DT_NULL)
                break;
            if (tag == DT_NEEDED && neededOffsets.size() < 1024)
                neededOffsets.push_back(val);
            else if (tag == DT_STRTAB)
                strtab = val, haveStrtab = true;
            else if (tag == DT_STRSZ)
                strsz = val;
            else if (tag == DT_FLAGS_1 && (val & DF_1_PIE))
                *pie = true;
        }
        std::uint64_t tableOffset;
        if (!haveStrtab || !fileOffsetOf(strtab, &tableOffset))
            return;
        for (std::uint64_t n : neededOffsets) {
            if (strsz && n >= strsz)
                continue;
            std::string name;
            char c;
            for (std::uint64_t i = 0; i < 256 && file_.read(tableOffset + n + i, &c, 1) && c; ++i)
                name += c;
            if (!name.empty())
                needed->push_back(std::move(name));
        }
    }

    const FileReader& file_;
    bool wide_ = false, big_ = false;
    std::uint64_t machine_ = 0;
    std::vector<Load> loads_;
};

// Libraries whose presence makes a program a windowed one.
bool isGuiLibrary(std::string_view lib)
{
    static constexpr std::string_view prefixes[] = {
        "libQtGui.so",      "libQt5Gui.so",     "libQt6Gui.so",       "libQt5Widgets.so",
        "libQt6Widgets.so", "libQt5Quick.so",   "libQt6Quick.so",     "libgtk-",
        "libgtk3-",         "libgdk-",          "libX11.so",          "libX11-xcb.so",
        "libxcb.so",        "libXt.so",         "libXm.so",           "libwayland-client.so",
        "libSDL-",          "libSDL2-",         "libSDL2.so",         "libSDL3.so",
        "libglfw.so",       "libwx_gtk",        "libwx_x11",          "libwx_qt",
        "libfltk.so",       "libelementary.so", "libecore_evas.so",   "libtk8.",
    };
    for (auto p : prefixes)
        if (startsWith(lib, p))
            return true;
    return false;
}

// The machine this process runs as, from its own image: a program for another machine cannot run.
std::uint16_t ownMachine()
{
    static const std::uint16_t machine = [] {
        int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return std::uint16_t(0);
        FileReader reader(fd);
        ElfInfo info = ElfParser(reader).parse();
        close(fd);
        return info.machine;
    }();
    return machine;
}

bool machineRuns(std::uint16_t machine)
{
    std::uint16_t own = ownMachine();
    return own == 0 || machine == own || (own == EM_X86_64 && machine == EM_386)
           || (own == EM_AARCH64 && machine == EM_ARM);
}

// ---- desktop entries and mimeapps lists ---------------------------------------------------------

std::vector<std::string> dataDirectories()
{
    std::vector<std::string> dirs{envOr("XDG_DATA_HOME", homeDir() + "/.local/share")};
    for (auto& d : splitList(envOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share"), ':'))
        dirs.push_back(d);
    return dirs;
}

std::vector<std::string> configDirectories()
{
    std::vector<std::string> dirs{envOr("XDG_CONFIG_HOME", homeDir() + "/.config")};
    for (auto& d : splitList(envOr("XDG_CONFIG_DIRS", "/etc/xdg"), ':'))
        dirs.push_back(d);
    return dirs;
}

// The keys of one group of an ini-style file (desktop entries, mimeapps lists).
std::vector<std::pair<std::string, std::string>> readGroup(const std::string& file, std::string_view group)
{
    std::vector<std::pair<std::string, std::string>> keys;
    if (!isRegularFile(file))
        return keys;
    std::ifstream in(file);
    std::string line;
    bool inGroup = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            inGroup = line == "[" + std::string(group) + "]";
            continue;
        }
        std::size_t eq = line.find('=');
        if (!inGroup || eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        value.erase(0, value.find_first_not_of(' '));
        keys.emplace_back(key, value);
    }
    return keys;
}

std::string keyOf(const std::vector<std::pair<std::string, std::string>>& keys, std::string_view key)
{
    for (auto& [k, v] : keys)
        if (k == key)
            return v;
    return {};
}

// Desktop entry string escapes (\s \n \t \r \\).
std::string unescapeValue(std::string_view v)
{
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        char c = v[++i];
        out += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    return out;
}

// An Exec value split into its arguments by the desktop entry rules: blanks separate, double
// quotes group, and inside them a backslash takes the next character literally.
std::vector<std::string> splitExec(std::string_view exec)
{
    std::vector<std::string> args;
    std::string current;
    bool inArg = false, quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        char c = exec[i];
        if (quoted) {
            if (c == '\\' && i + 1 < exec.size())
                current += exec[++i];
            else if (c == '"')
                quoted = false;
            else
                current += c;
        } else if (c == ' ' || c == '\t') {
            if (inArg)
                args.push_back(std::move(current));
            current.clear();
            inArg = false;
        } else {
            inArg = true;
            if (c == '"')
                quoted = true;
            else
                current += c;
        }
    }
    if (inArg)
        args.push_back(std::move(current));
    return args;
}

struct DesktopEntry {
    std::vector<std::string> exec;   // split Exec, field codes still in it
    std::string program;             // host path of exec[0], "" when it is not installed
    bool terminal = false;
};

bool loadDesktopEntry(const std::string& file, DesktopEntry* entry)
{
    auto keys = readGroup(file, "Desktop Entry");
    if (keys.empty() || keyOf(keys, "Hidden") == "true"
        || (!keyOf(keys, "Type").empty() && keyOf(keys, "Type") != "Application"))
        return false;
    entry->exec = splitExec(unescapeValue(keyOf(keys, "Exec")));
    if (entry->exec.empty())
        return false;
    entry->terminal = keyOf(keys, "Terminal") == "true";
    entry->program = whichExact(entry->exec[0]);
    return true;
}

// The file of a desktop id in the applications directories ("kde4-x.desktop" may be kde4/x.desktop).
std::string findDesktopFile(const std::string& id)
{
    for (auto& dir : dataDirectories()) {
        std::string base = dir + "/applications/";
        if (isRegularFile(base + id))
            return base + id;
        for (std::size_t i = id.find('-'); i != std::string::npos; i = id.find('-', i + 1)) {
            std::string nested = id;
            nested[i] = '/';
            if (isRegularFile(base + nested))
                return base + nested;
        }
    }
    return {};
}

// Programs that desktop entries use to run something else: an entry that starts one of them says
// nothing about the launcher itself.
bool isLauncher(std::string_view name)
{
    static constexpr std::string_view launchers[] = {
        "sh", "bash", "dash", "zsh", "ksh", "fish", "env", "flatpak", "snap", "sudo", "pkexec",
        "perl", "ruby", "java", "node", "nodejs", "wine", "mono", "gjs", "tclsh", "exo-open",
        "xdg-open", "gio", "kioclient5", "kde-open5",
    };
    if (startsWith(name, "python") || startsWith(name, "lua"))
        return true;
    return std::find(std::begin(launchers), std::end(launchers), name) != std::end(launchers);
}

void collectDesktopFiles(const std::string& dir, int depth, std::vector<std::string>* files)
{
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        std::string path = dir + "/" + name;
        if (name.size() > 8 && name.compare(name.size() - 8, 8, ".desktop") == 0)
            files->push_back(path);
        else if (depth > 0 && e->d_type == DT_DIR)
            collectDesktopFiles(path, depth - 1, files);
    }
    closedir(d);
}

// Whether an installed application entry starts this program without a terminal: the mark of a
// windowed program that reaches its toolkit only through other libraries or an interpreter.
bool startedByDesktopEntry(const std::string& host)
{
    std::vector<std::string> files;
    for (auto& dir : dataDirectories())
        collectDesktopFiles(dir + "/applications", 1, &files);
    for (auto& file : files) {
        DesktopEntry entry;
        if (!loadDesktopEntry(file, &entry) || entry.terminal || entry.program.empty()
            || isLauncher(baseName(entry.exec[0])))
            continue;
        if (sameFile(entry.program, host))
            return true;
    }
    return false;
}

// The desktop ids that the mimeapps lists give for text/plain, in the order they are to be tried.
std::vector<std::string> textEditorIds()
{
    std::vector<std::string> lists;
    std::vector<std::string> desktops;
    for (auto& d : splitList(envOr("XDG_CURRENT_DESKTOP", ""), ':')) {
        std::string lower;
        for (char c : d)
            lower += lowerAscii(c);
        desktops.push_back(lower);
    }
    auto addDir = [&](const std::string& dir) {
        for (auto& desktop : desktops)
            lists.push_back(dir + "/" + desktop + "-mimeapps.list");
        lists.push_back(dir + "/mimeapps.list");
    };
    for (auto& dir : configDirectories())
        addDir(dir);
    for (auto& dir : dataDirectories())
        addDir(dir + "/applications");

    std::vector<std::string> ids;
    for (std::string_view group : {"Default Applications", "Added Associations"})
        for (auto& list : lists)
            for (auto& id : splitList(keyOf(readGroup(list, group), "text/plain"), ';'))
                if (std::find(ids.begin(), ids.end(), id) == ids.end())
                    ids.push_back(id);
    return ids;
}

// ---- the commands that run a program ------------------------------------------------------------

struct Launch {
    std::vector<std::string> argv;
    int rc = kOk;
};

std::optional<std::vector<std::string>> pinned(std::optional<std::vector<std::string>> Hooks::*which)
{
    std::lock_guard<std::mutex> guard(hooks().lock);
    return hooks().*which;
}

// The terminal emulator's command up to the program to run in it; empty when there is none.
std::vector<std::string> terminalCommand(const std::string& title)
{
    if (auto pin = pinned(&Hooks::terminal))
        return *pin;
    struct Known {
        std::string_view name, titleOption, runOption;
    };
    // Only terminals that take the program and its arguments as separate arguments; those whose
    // option takes one command text would parse it again.
    static constexpr Known known[] = {
        {"x-terminal-emulator", "-T", "-e"}, {"gnome-terminal", "--title", "--"},
        {"konsole", "", "-e"},               {"xfce4-terminal", "-T", "-x"},
        {"mate-terminal", "-t", "-x"},       {"terminator", "-T", "-x"},
        {"alacritty", "-T", "-e"},           {"kitty", "-T", ""},
        {"foot", "-T", ""},                  {"urxvt", "-T", "-e"},
        {"xterm", "-T", "-e"},
    };
    for (auto& k : known) {
        std::string path = whichExact(k.name);
        if (path.empty())
            continue;
        std::vector<std::string> cmd{path};
        if (!title.empty() && !k.titleOption.empty()) {
            cmd.emplace_back(k.titleOption);
            cmd.push_back(title);
        }
        if (!k.runOption.empty())
            cmd.emplace_back(k.runOption);
        return cmd;
    }
    return {};
}

std::vector<std::string> dosEmulatorCommand()
{
    if (auto pin = pinned(&Hooks::dosEmulator))
        return *pin;
    for (std::string_view name : {"dosbox", "dosbox-x", "dosbox-staging"}) {
        std::string path = whichExact(name);
        if (!path.empty())
            return {path};
    }
    return {};
}

// A command to run inside a terminal. Some terminals hand a lone word after their run option to
// a shell when it cannot be executed, so a command without arguments goes through env, which
// only ever executes it. A lone program whose path env would take for an assignment (it holds
// "=") starts without the terminal instead.
std::vector<std::string> inTerminal(const std::vector<std::string>& term, const std::vector<std::string>& cmd)
{
    if (term.empty())
        return cmd;
    std::vector<std::string> argv = term;
    if (cmd.size() == 1) {
        std::string env = whichExact("env");
        if (env.empty() || cmd[0].find('=') != std::string::npos)
            return cmd;
        argv.push_back(env);
    }
    argv.insert(argv.end(), cmd.begin(), cmd.end());
    return argv;
}

// A desktop entry's command with the files put in for its field codes (appended when it has none).
std::vector<std::string> expandExec(const DesktopEntry& entry, const std::vector<std::string>& files)
{
    std::vector<std::string> argv{entry.program};
    bool placed = false;
    for (std::size_t i = 1; i < entry.exec.size(); ++i) {
        const std::string& arg = entry.exec[i];
        if (arg == "%f" || arg == "%F" || arg == "%u" || arg == "%U") {
            argv.insert(argv.end(), files.begin(), files.end());
            placed = true;
            continue;
        }
        if (arg == "%i" || arg == "%c" || arg == "%k")
            continue;
        std::string text;
        for (std::size_t j = 0; j < arg.size(); ++j) {
            if (arg[j] != '%' || j + 1 == arg.size())
                text += arg[j];
            else if (arg[++j] == '%')
                text += '%';
            // any other field code inside a word is dropped
        }
        argv.push_back(text);
    }
    if (!placed)
        argv.insert(argv.end(), files.begin(), files.end());
    return argv;
}

Launch editorLaunch(const std::vector<std::string>& args, const std::string& title)
{
    Launch launch;
    if (auto pin = pinned(&Hooks::editor)) {
        if (pin->empty()) {
            launch.rc = kNoEditor;
            return launch;
        }
        launch.argv = *pin;
        launch.argv.insert(launch.argv.end(), args.begin(), args.end());
        return launch;
    }
    for (auto& id : textEditorIds()) {
        DesktopEntry entry;
        std::string file = findDesktopFile(id);
        if (file.empty() || !loadDesktopEntry(file, &entry) || entry.program.empty())
            continue;
        launch.argv = expandExec(entry, args);
        if (entry.terminal) {
            std::vector<std::string> term = terminalCommand(title);
            if (term.empty())
                continue;
            launch.argv = inTerminal(term, launch.argv);
        }
        return launch;
    }
    static constexpr std::string_view desktopEditors[] = {
        "gnome-text-editor", "gedit", "kwrite", "kate", "mousepad", "pluma", "xed",
        "featherpad", "l3afpad", "leafpad", "geany", "gvim",
    };
    for (auto name : desktopEditors) {
        std::string path = whichExact(name);
        if (path.empty())
            continue;
        launch.argv = {path};
        launch.argv.insert(launch.argv.end(), args.begin(), args.end());
        return launch;
    }
    std::vector<std::string> term = terminalCommand(title);
    if (!term.empty()) {
        std::vector<std::string> candidates;
        for (const char* var : {"VISUAL", "EDITOR"})
            if (const char* v = std::getenv(var); v && *v)
                candidates.emplace_back(v);
        candidates.insert(candidates.end(), {"nano", "vi"});
        for (auto& candidate : candidates) {
            // $VISUAL and $EDITOR may carry options; they are split at blanks, never run by a shell.
            std::vector<std::string> words = splitExec(candidate);
            if (words.empty())
                continue;
            std::string path = whichExact(words[0]);
            if (path.empty())
                continue;
            words[0] = path;
            words.insert(words.end(), args.begin(), args.end());
            launch.argv = inTerminal(term, words);
            return launch;
        }
    }
    launch.rc = kNoEditor;
    return launch;
}

bool isPlatformEditorName(std::string_view name)
{
    std::string_view base = baseName(name);
    return equalsCaseBlind(base, "E.EXE") || equalsCaseBlind(base, "NOTEPAD.EXE");
}

// ---- the detached start -------------------------------------------------------------------------

int errnoToCode(int e)
{
    switch (e) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
        return kFileNotFound;
    case EACCES:
    case EPERM:
        return kAccessDenied;
    case ENOMEM:
    case E2BIG:
        return kNoMemory;
    case ENOEXEC:
        return kInvalidExeSignature;
    default:
        return kStartFailed;
    }
}

// Messages from the two children through the status pipe: 'P' and the program's process id,
// 'E' and the errno of a failed execve or fork.
struct PipeMessage {
    char kind;
    int value;
};

[[noreturn]] void childFail(int fd, int e)
{
    PipeMessage m{'E', e};
    (void)!write(fd, &m, sizeof m);
    _exit(127);
}

// Runs argv[0] (an absolute path) in a new session through a short-lived intermediate child, so
// that the program is reparented to init and never becomes our zombie. Between fork and execve
// only async-signal-safe calls are made; everything is prepared before.
int spawnDetached(const std::vector<std::string>& argv, const std::string& cwd, int* pid)
{
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const char* dir = cwd.empty() ? nullptr : cwd.c_str();
    struct rlimit limit;
    const bool restoreLimit = startingDescriptorLimit(&limit);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return kStartFailed;
    sigset_t none;
    sigemptyset(&none);
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;

    pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return kStartFailed;
    }
    if (child == 0) {
        close(fds[0]);
        setsid();
        pid_t grandchild = _Fork();
        if (grandchild < 0)
            childFail(fds[1], EAGAIN);
        if (grandchild > 0) {
            PipeMessage m{'P', int(grandchild)};
            (void)!write(fds[1], &m, sizeof m);
            _exit(0);
        }
        int status = fds[1];
        if (status != 3) {
            dup2(status, 3);
            status = 3;
        }
        fcntl(status, F_SETFD, FD_CLOEXEC);
        if (close_range(4, ~0U, 0) != 0)
            for (int fd = 4; fd < 65536; ++fd)
                close(fd);
        int null = open("/dev/null", O_RDONLY);
        if (null >= 0 && null != 0) {
            dup2(null, 0);
            close(null);
        }
        for (int sig = 1; sig < NSIG; ++sig)
            if (sig != SIGKILL && sig != SIGSTOP)
                sigaction(sig, &dfl, nullptr);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (restoreLimit)
            setrlimit(RLIMIT_NOFILE, &limit);
        if (dir)
            (void)!chdir(dir);
        execve(args[0], args.data(), environ);
        childFail(status, errno);
    }

    close(fds[1]);
    int rc = kOk, started = 0;
    PipeMessage m;
    for (;;) {
        ssize_t n = read(fds[0], &m, sizeof m);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != ssize_t(sizeof m))
            break;
        if (m.kind == 'P')
            started = m.value;
        else if (m.kind == 'E')
            rc = errnoToCode(m.value);
    }
    close(fds[0]);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (rc == kOk && started == 0)
        rc = kStartFailed;
    if (rc == kOk && pid)
        *pid = started;
    return rc;
}

// Where started programs run: the current drive's current directory, as the programs see it.
std::string startDirectory()
{
    std::string host;
    if (hostPath(currentDirText(0), &host) != kOk)
        return {};
    struct stat st;
    return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? host : std::string();
}

}  // namespace

// ---- public services ----------------------------------------------------------------------------

int findProgram(std::string_view name, std::string* host)
{
    host->clear();
    if (name.empty())
        return kFileNotFound;
    // A bare name is a program on PATH and nothing else: a file that someone put into the
    // directory being searched must never run in place of the program the user meant.
    if (!hasDirectoryPart(name)) {
        for (auto& dir : pathDirectories()) {
            std::string found = findInDirectory(dir, name, true);
            if (!found.empty()) {
                *host = found;
                return kOk;
            }
        }
        return kFileNotFound;
    }
    std::string written;
    int rc = hostPath(name, &written);
    if (rc == kInvalidDrive)
        return rc;
    // A host path that the DOS view puts on another drive (the current drive is not C:).
    if ((rc != kOk || !exists(written)) && name[0] == '/')
        written = std::string(name);
    if (!exists(written))
        return kFileNotFound;
    *host = written;
    return kOk;
}

int queryProgram(std::string_view name, Program* program)
{
    *program = Program{};
    std::string host;
    int rc = findProgram(name, &host);
    if (rc == kFileNotFound && isPlatformEditorName(name)) {
        program->kind = ProgramKind::Editor;
        return kOk;
    }
    if (rc)
        return rc;

    struct stat st;
    if (stat(host.c_str(), &st) != 0)
        return kFileNotFound;
    if (!S_ISREG(st.st_mode))
        return kInvalidExeSignature;
    int fd = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES ? kAccessDenied : kFileNotFound;
    struct stat opened;
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        close(fd);
        return kInvalidExeSignature;
    }
    FileReader reader(fd);
    char magic[2] = {0, 0};
    reader.read(0, magic, 2);
    ElfInfo elf = ElfParser(reader).parse();
    close(fd);

    if ((magic[0] == 'M' && magic[1] == 'Z') || (magic[0] == 'Z' && magic[1] == 'M')) {
        program->host = host;
        program->kind = ProgramKind::Dos;
        return kOk;
    }
    bool executable = access(host.c_str(), X_OK) == 0;
    if (elf.isElf) {
        if (!executable || !elf.valid || !elf.startable)
            return kInvalidExeSignature;
        if (!machineRuns(elf.machine))
            return kExeMarkedInvalid;
        bool gui = std::any_of(elf.needed.begin(), elf.needed.end(),
                               [](const std::string& lib) { return isGuiLibrary(lib); });
        program->host = host;
        program->kind = gui || startedByDesktopEntry(host) ? ProgramKind::Gui : ProgramKind::Text;
        return kOk;
    }
    if (magic[0] == '#' && magic[1] == '!' && executable) {
        program->host = host;
        program->kind = startedByDesktopEntry(host) ? ProgramKind::Gui : ProgramKind::Text;
        return kOk;
    }
    return kInvalidExeSignature;
}

std::vector<std::string> splitArguments(std::string_view text)
{
    std::vector<std::string> args;
    std::string current;
    bool inArg = false, quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            // Inside a group a doubled quote is one quote, so that any name can be written.
            if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                current += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
            inArg = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inArg)
                args.push_back(std::move(current));
            current.clear();
            inArg = false;
        } else {
            current += c;
            inArg = true;
        }
    }
    if (inArg)
        args.push_back(std::move(current));
    return args;
}

std::string quoteArgument(std::string_view argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string_view::npos)
        return std::string(argument);
    std::string quoted = "\"";
    for (char c : argument) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    quoted += '"';
    return quoted;
}

int startProgram(const Program& program, const std::vector<std::string>& args,
                 const StartOptions& options, int* pid)
{
    std::vector<std::string> mapped;
    for (auto& arg : args) {
        std::string host = existingHostOfDosPath(arg);
        mapped.push_back(host.empty() ? arg : host);
    }

    Launch launch;
    StartMode mode = options.mode;
    if (program.kind == ProgramKind::Editor) {
        launch = editorLaunch(mapped, options.title);
    } else if (program.host.empty()) {
        launch.rc = kFileNotFound;
    } else {
        // A DOS program runs nowhere but in the emulator, and nothing else runs in it.
        if (program.kind == ProgramKind::Dos)
            mode = StartMode::DosEmulator;
        else if (mode == StartMode::ByKind || mode == StartMode::DosEmulator)
            mode = program.kind == ProgramKind::Text ? StartMode::Terminal : StartMode::Direct;
        if (mode == StartMode::DosEmulator) {
            // A DOS program gets no arguments: the emulators take them only as text for the
            // emulated command interpreter, which would parse them again.
            launch.argv = dosEmulatorCommand();
            if (launch.argv.empty())
                launch.rc = kNoDosEmulator;
            else
                launch.argv.push_back(program.host);
        } else {
            launch.argv.push_back(program.host);
            launch.argv.insert(launch.argv.end(), mapped.begin(), mapped.end());
            if (mode == StartMode::Terminal)
                launch.argv = inTerminal(terminalCommand(options.title), launch.argv);
        }
    }
    if (launch.rc)
        return launch.rc;
    if (launch.argv[0].empty() || launch.argv[0][0] != '/') {
        launch.argv[0] = whichExact(launch.argv[0]);
        if (launch.argv[0].empty())
            return kFileNotFound;
    }

    int rc = spawnDetached(launch.argv, startDirectory(), pid);
    if (rc == kOk) {
        std::lock_guard<std::mutex> guard(hooks().lock);
        hooks().lastCommand = launch.argv;
    }
    return rc;
}

int startProgram(std::string_view name, std::string_view argumentText,
                 const StartOptions& options, int* pid)
{
    Program program;
    if (int rc = queryProgram(name, &program))
        return rc;
    return startProgram(program, splitArguments(argumentText), options, pid);
}

namespace test {

void setTerminal(std::optional<std::vector<std::string>> command)
{
    std::lock_guard<std::mutex> guard(hooks().lock);
    hooks().terminal = std::move(command);
}

void setEditor(std::optional<std::vector<std::string>> command)
{
    std::lock_guard<std::mutex> guard(hooks().lock);
    hooks().editor = std::move(command);
}

void setDosEmulator(std::optional<std::vector<std::string>> command)
{
    std::lock_guard<std::mutex> guard(hooks().lock);
    hooks().dosEmulator = std::move(command);
}

std::vector<std::string> lastStartCommand()
{
    std::lock_guard<std::mutex> guard(hooks().lock);
    return hooks().lastCommand;
}

}  // namespace test

}  // namespace dos
