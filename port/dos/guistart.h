// Stands in for the desktop session's start as the shell sees it: what a windowed program answers
// on the command line before it opens its first window; relies on the environment and stdio. No Qt.
#pragma once

// The program's own texts, each printed as it is (followed by a newline).
struct GuiStartTexts {
    const char* program;     // the name that begins an error line
    const char* help;        // for --help, on stdout
    const char* version;     // for --version, on stdout
    const char* noDisplay;   // on stderr when no desktop session can be reached
};

// Called by main before the toolkit is started, with the process's arguments. --help and
// --version anywhere on the command line are answered on stdout (a program's switches begin with
// "/" or "-" and are never texts, so neither can be a search text). Without DISPLAY or
// WAYLAND_DISPLAY the toolkit could only abort, unless a platform that needs no session is named
// (-platform offscreen, QT_QPA_PLATFORM=vnc, ...): the program says so instead. Returns the exit code when the program ends
// here (0 after an answer, 2 without a display or when stdout cannot be written), -1 when it
// goes on to open its windows.
int answerBeforeSession(int argc, const char* const* argv, const GuiStartTexts& texts);
