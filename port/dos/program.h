// Stands in for the platform's program start (application type, starting a program, the search
// along PATH) shared by both editions; relies on fork/execve and the DOS path view of dos.h. No Qt.
//
// No shell ever sees a program name, a path or an argument: names are resolved here, argument
// texts are split here by the platform's quoting rule, and the program gets an argument vector.
//
// Lookup. A name with a directory part ("\", "/" or ":") is tried as written (a DOS path or a
// host path, relative names against the current drive's current directory, case-blind per
// component). A name without one is looked for in each directory of the PATH environment variable
// only (the host's list, separated by ":"; relative entries are skipped), case-blind, in order,
// the exact name first; never in the current directory, where anyone may have left a file.
//
// Kinds. A regular file that begins with "MZ" is a DOS program. An ELF file or a "#!" script that
// the user may execute is a program; an ELF executable for another machine is kExeMarkedInvalid;
// anything else (data files, directories, FIFOs, files without the execute bit) is
// kInvalidExeSignature. Whether a program is a GUI program or a text program, the desktop's
// registry decides where it has an entry for it: the Terminal key of the installed applications
// that start it (desktopapps.h). Without one (or where its entries disagree) an ELF program is a
// GUI program when it needs a GUI toolkit library (elfinfo.h), and a script is a text program.
//
// The platform's own editors. The names E.EXE and NOTEPAD.EXE (as a bare name not found on PATH,
// or as the last component of a path that names no file), stand for the user's desktop text
// editor: the first of the desktop's applications for text/plain (its default first, by the
// desktop's registry) that needs no terminal, started by its entry's command; else the first of a
// fixed list of well-known desktop editors found along PATH; else, in a terminal emulator, the
// desktop's console editors, then $VISUAL, $EDITOR, nano or vi. An argument "+N" before the files
// asks for line N, handed to the editor in its own form (fileAtLine).
//
// Starting. GUI programs and the editor start directly; text programs start in a terminal emulator
// when one is found (x-terminal-emulator, then a fixed list of common ones along PATH; a program
// without arguments through env, so that no terminal hands a lone word to a shell), else
// directly with no terminal; DOS programs start in a DOS emulator (dosbox and its variants) when
// one is installed, else the start fails with kNoDosEmulator. The started program runs in the host
// directory of the current drive's current directory, in its own session, with stdin from
// /dev/null, inheriting the environment. It is detached: the caller never waits for it and no
// zombie is left.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// Status codes of the program start. 191 and 192 are the values the programs test for ("not a
// program that can be started"); the start failures are ours. Lookup failures are those of dos.h
// (kFileNotFound for a name found nowhere, kInvalidDrive for a drive that does not exist).
constexpr int kInvalidExeSignature = 191;   // not a program
constexpr int kExeMarkedInvalid = 192;      // a program that cannot run on this machine
constexpr int kStartFailed = 1100;          // the process could not be created
constexpr int kNoDosEmulator = 1101;        // a DOS program, and no DOS emulator is installed
constexpr int kNoEditor = 1102;             // the desktop text editor was asked for, none found
constexpr int kNoTerminal = 1103;           // a terminal that stays open was asked for, none found

enum class ProgramKind {
    Gui,      // starts directly
    Text,     // starts in a terminal emulator when one is found
    Dos,      // starts in a DOS emulator
    Editor,   // the user's desktop text editor (E.EXE, NOTEPAD.EXE)
};

struct Program {
    std::string host;           // host path of the program file; empty for the editor
    ProgramKind kind = ProgramKind::Text;
};

// How startProgram chooses the way to run a program. A DOS program always starts in the DOS
// emulator, whatever the mode; no other program does (DosEmulator then means ByKind).
enum class StartMode {
    ByKind,        // by the program's kind, as described above
    Direct,        // no terminal, no emulator
    Terminal,      // in a terminal emulator (directly when none is found)
    DosEmulator,   // in a DOS emulator (kNoDosEmulator when none is installed)
};

struct StartOptions {
    std::string title{};                 // window title of a terminal; empty: the terminal's own
    StartMode mode = StartMode::ByKind;
    // A text program's terminal stays open after the program ends, until Enter is pressed, so its
    // output can be read; with no terminal emulator the start fails with kNoTerminal instead of
    // running where nobody sees it.
    bool keepOpen = false;
};

// Finds a program file by the lookup rule above. 0 with its host path; kFileNotFound when it
// exists nowhere; kInvalidDrive when the name's drive does not exist. Called before a start by
// anyone who needs the file itself; the string is the caller's.
int findProgram(std::string_view name, std::string* host);

// A program by its exact name, as this port finds the helpers it runs itself and the programs of
// the desktop's entries: an absolute path as written, a bare name in the absolute directories of
// PATH; "" when there is no such executable file, and for a relative path with a directory part,
// which would depend on where the program runs. The string is the caller's.
std::string findExactProgram(std::string_view name);

// The arguments that open `file` at `line` (from 1; 0: no line) in the editor `program` (a path
// or a name): "+N" before the file for the vi and emacs families and others that take it, "FILE:N"
// for those that take that form, by a table of known editors; the file alone for any other. The
// platform's editors (E.EXE, NOTEPAD.EXE) take "+N". Pure function; the vector is the caller's.
std::vector<std::string> fileAtLine(std::string_view program, const std::string& file, std::uint64_t line);

// PATH without its relative and empty entries (an empty one means "."), joined by ":"; "" when
// none is left. What a child that searches PATH itself (the desktop's launcher) is given, so that
// it finds what findExactProgram finds and never a file in the directory it runs in.
std::string absoluteSearchPath();

// Finds and classifies a program (see Kinds; the editor names when no such file exists). 0 with
// the program; kFileNotFound, kInvalidDrive, kInvalidExeSignature or kExeMarkedInvalid. Reads at
// most the file's headers; never opens anything but a regular file, and never blocks.
int queryProgram(std::string_view name, Program* program);

// Splits an argument text into arguments by the platform's quoting rule: arguments are separated
// by runs of blanks and tabs; a double quote starts or ends a group in which blanks are kept, and
// inside a group two double quotes stand for one; the grouping quotes themselves are dropped (""
// gives an empty argument). The text is split once, here; an argument is never split again. Pure
// function of the text; the vector is the caller's.
std::vector<std::string> splitArguments(std::string_view text);

// The argument as the quoting rule reads it back whole: unchanged when it holds no blank, tab or
// double quote (and is not empty), else in double quotes with each double quote doubled.
std::string quoteArgument(std::string_view argument);

// Starts a program found by queryProgram with the given arguments. Every argument that is a DOS
// path (drive letter, colon, backslash) naming an existing file or directory is handed over as its
// host path; the others unchanged. 0 when the program was started (its process id in *pid when
// pid is not null); kStartFailed, kNoDosEmulator, kNoEditor, or the code of an execution failure
// (kFileNotFound, kAccessDenied, kNoMemory, kInvalidExeSignature) when it could not be.
// Returns as soon as the program runs; never waits for it.
int startProgram(const Program& program, const std::vector<std::string>& args,
                 const StartOptions& options, int* pid);

// queryProgram, splitArguments and startProgram in one: the name's lookup code when it is not a
// program, else the start's code.
int startProgram(std::string_view name, std::string_view argumentText,
                 const StartOptions& options, int* pid);

namespace test {
// Pins the commands that the start uses, so that tests need no display and no installed programs.
// Each is an argument vector that the started program's own vector is appended to (for the
// editor: the arguments only); std::nullopt restores the discovery; an empty vector means "none
// installed".
void setTerminal(std::optional<std::vector<std::string>> command);
void setEditor(std::optional<std::vector<std::string>> command);
void setDosEmulator(std::optional<std::vector<std::string>> command);
// The argument vector of the last successful start, as handed to the new process.
std::vector<std::string> lastStartCommand();
}  // namespace test

}  // namespace dos
