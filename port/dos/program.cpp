// Stands in for the platform's program start over fork/execve; relies on dos.h for paths, on the
// ELF headers of the files it classifies (elfinfo.h) and on the desktop's registry (desktopapps.h).
#include "program.h"

#include "desktopapps.h"
#include "dos.h"
#include "elfinfo.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace dos {
namespace {

// ---- small helpers ----------------------------------------------------------------------------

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
        std::string path = findExactProgram(k.name);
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
        std::string path = findExactProgram(name);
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
        std::string env = findExactProgram("env");
        if (env.empty() || cmd[0].find('=') != std::string::npos)
            return cmd;
        argv.push_back(env);
    }
    argv.insert(argv.end(), cmd.begin(), cmd.end());
    return argv;
}

// "+N" (N from 1): the line a caller asks the platform's editor to open its file at.
std::uint64_t lineRequest(std::string_view arg)
{
    if (arg.size() < 2 || arg[0] != '+' || arg.size() > 20)
        return 0;
    std::uint64_t line = 0;
    for (char c : arg.substr(1)) {
        if (c < '0' || c > '9')
            return 0;
        line = line * 10 + std::uint64_t(c - '0');
    }
    return line;
}

// The command of an editor for the files: the first at its line when one was asked for.
std::vector<std::string> editorCommand(const std::string& program, const std::vector<std::string>& before,
                                       const std::vector<std::string>& files, std::uint64_t line,
                                       const std::vector<std::string>& after)
{
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), before.begin(), before.end());
    if (!files.empty()) {
        std::vector<std::string> first = fileAtLine(program, files[0], line);
        argv.insert(argv.end(), first.begin(), first.end());
        argv.insert(argv.end(), files.begin() + 1, files.end());
    }
    argv.insert(argv.end(), after.begin(), after.end());
    return argv;
}

// A command that waits for Enter after it ends, so that its terminal stays open. A shell runs it,
// but the program and its arguments are the shell's positional parameters, never text it parses.
// Empty when there is no shell.
std::vector<std::string> keptOpen(const std::vector<std::string>& cmd)
{
    const std::string shell = findExactProgram("sh");
    if (shell.empty())
        return {};
    std::vector<std::string> argv{shell, "-c", "\"$@\"; printf '\\n%s ' \"$0\"; read -r _",
                                  "Press Enter to close this window."};
    argv.insert(argv.end(), cmd.begin(), cmd.end());
    return argv;
}

// The user's desktop text editor: the desktop's applications for text files that need no
// terminal, else a well-known desktop editor on PATH; else, in a terminal emulator, the desktop's
// console editors, then $VISUAL, $EDITOR, nano or vi. kNoEditor when nothing of that is there.
Launch editorLaunch(const std::vector<std::string>& files, std::uint64_t line, const std::string& title)
{
    Launch launch;
    const std::vector<desktop::TextEditor> registered = desktop::textEditors();
    for (const desktop::TextEditor& e : registered)
        if (!e.terminal) {
            launch.argv = editorCommand(e.program, e.before, files, line, e.after);
            return launch;
        }
    static constexpr std::string_view desktopEditors[] = {
        "gnome-text-editor", "gedit", "kwrite", "kate", "mousepad", "pluma", "xed",
        "featherpad", "l3afpad", "leafpad", "geany", "gvim",
    };
    for (auto name : desktopEditors) {
        std::string path = findExactProgram(name);
        if (path.empty())
            continue;
        launch.argv = editorCommand(path, {}, files, line, {});
        return launch;
    }
    std::vector<std::string> term = terminalCommand(title);
    if (!term.empty()) {
        for (const desktop::TextEditor& e : registered) {
            launch.argv = inTerminal(term, editorCommand(e.program, e.before, files, line, e.after));
            return launch;
        }
        std::vector<std::string> candidates;
        for (const char* var : {"VISUAL", "EDITOR"})
            if (const char* v = std::getenv(var); v && *v)
                candidates.emplace_back(v);
        candidates.insert(candidates.end(), {"nano", "vi"});
        for (auto& candidate : candidates) {
            // $VISUAL and $EDITOR may carry options; they are split by the quoting rule, never
            // run by a shell.
            std::vector<std::string> words = splitArguments(candidate);
            if (words.empty())
                continue;
            std::string path = findExactProgram(words[0]);
            if (path.empty())
                continue;
            launch.argv = inTerminal(term, editorCommand(path, {words.begin() + 1, words.end()}, files, line, {}));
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

std::string findExactProgram(std::string_view name)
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

std::vector<std::string> fileAtLine(std::string_view program, const std::string& file, std::uint64_t line)
{
    struct Form {
        std::string_view name;
        bool plusLine;   // "+N FILE"; else "FILE:N"
    };
    // Only editors whose line option is known; any other gets the file alone.
    static constexpr Form forms[] = {
        {"vi", true},     {"vim", true},        {"vim.basic", true}, {"vim.tiny", true},
        {"vim.gtk3", true}, {"vim.nox", true},  {"view", true},      {"gvim", true},
        {"nvim", true},   {"emacs", true},      {"emacsclient", true}, {"mg", true},
        {"nano", true},   {"rnano", true},      {"joe", true},       {"gedit", true},
        {"E.EXE", true},  {"NOTEPAD.EXE", true}, {"subl", false},    {"sublime_text", false},
    };
    const std::string_view base = baseName(program);
    if (line)
        for (const Form& f : forms)
            if (equalsCaseBlind(base, f.name)) {
                if (f.plusLine)
                    return {"+" + std::to_string(line), file};
                return {file + ":" + std::to_string(line)};
            }
    return {file};
}

std::string absoluteSearchPath()
{
    std::string path;
    for (auto& dir : pathDirectories())
        path += (path.empty() ? "" : ":") + dir;
    return path;
}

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
    char magic[2] = {0, 0};
    if (pread(fd, magic, 2, 0) != 2)
        magic[0] = magic[1] = 0;
    const ElfInfo elf = readElfInfo(fd);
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
    } else if (magic[0] != '#' || magic[1] != '!' || !executable) {
        return kInvalidExeSignature;
    }
    // The registry knows scripts and wrappers too; the libraries an ELF file names are a guess.
    const std::optional<bool> inTerminal = desktop::startsInTerminal(host);
    const bool gui = inTerminal ? !*inTerminal
                                : std::any_of(elf.needed.begin(), elf.needed.end(),
                                              [](const std::string& lib) { return isGuiLibrary(lib); });
    program->host = host;
    program->kind = gui ? ProgramKind::Gui : ProgramKind::Text;
    return kOk;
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
        // The platform's editor takes "+N" before its files for the line to open at; each editor
        // gets it in its own form.
        std::uint64_t line = 0;
        if (!mapped.empty() && (line = lineRequest(mapped[0])) != 0)
            mapped.erase(mapped.begin());
        if (auto pin = pinned(&Hooks::editor)) {
            if (pin->empty())
                launch.rc = kNoEditor;
            else
                launch.argv = editorCommand((*pin)[0], {pin->begin() + 1, pin->end()}, mapped, line, {});
        } else {
            launch = editorLaunch(mapped, line, options.title);
        }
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
            if (mode == StartMode::Terminal) {
                const std::vector<std::string> term = terminalCommand(options.title);
                if (options.keepOpen) {
                    if (term.empty())
                        return kNoTerminal;
                    launch.argv = keptOpen(launch.argv);
                    if (launch.argv.empty())
                        return kNoTerminal;
                }
                launch.argv = inTerminal(term, launch.argv);
            }
        }
    }
    if (launch.rc)
        return launch.rc;
    if (launch.argv[0].empty() || launch.argv[0][0] != '/') {
        launch.argv[0] = findExactProgram(launch.argv[0]);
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
