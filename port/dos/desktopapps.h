// Stands in for the desktop's application registry (which program opens text files, which
// programs are windowed); relies on GIO, the library the desktop itself uses for it. No Qt.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dos::desktop {

// What the installed applications that start the program `host` say of it by their Terminal key:
// true when they run it in a terminal, false when without one (a windowed program, also one that
// reaches its toolkit only through an interpreter or a wrapper); nothing when no entry starts it or
// its entries disagree. Entries that run another program through a launcher (a shell, env, an
// interpreter) say nothing of the launcher itself.
std::optional<bool> startsInTerminal(const std::string& host);

// An installed application for text files, by its desktop entry: the command that opens files,
// cut at the place of the files (the entry's first file field code, else its end).
struct TextEditor {
    std::string program;               // absolute host path, found by the port's rule
    std::vector<std::string> before;   // arguments before the files
    std::vector<std::string> after;    // arguments after them
    bool terminal = false;             // Terminal=true: a console program, for a terminal emulator
};

// The desktop's applications for text/plain: the default first, then the others registered for
// it, each once and only when its program is installed (program.h: findExactProgram). Field codes
// other than the files' are dropped and "%%" is "%"; files go in as host paths, which the
// desktop's rules allow for every file code. Reads the registry under XDG_DATA_HOME and
// XDG_DATA_DIRS; starts nothing.
std::vector<TextEditor> textEditors();

// Opens the host path `file` with the desktop's default application for its content type, started
// as the desktop starts it, in a session of its own, never waited for. 0; kNoEditor (program.h)
// when the desktop has no application for it; kStartFailed when it could not be started.
int openWithDefaultApplication(const std::string& file);

}  // namespace dos::desktop
