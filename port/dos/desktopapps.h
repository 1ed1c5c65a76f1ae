// Stands in for the desktop's application registry (which program opens text files, which
// programs are windowed); relies on GIO, the library the desktop itself uses for it. No Qt.
#pragma once

#include <string>
#include <vector>

namespace dos::desktop {

// Whether an installed application starts the program `host` without a terminal: the mark of a
// windowed program that reaches its toolkit only through an interpreter or other libraries.
// Entries that run another program through a launcher (a shell, env, an interpreter) say nothing
// of the launcher itself.
bool startsWindowed(const std::string& host);

// Opens `files` (host paths) in the desktop's text editor: the default application for
// text/plain, else the first installed application for it. The desktop's rules apply (field
// codes, Terminal=true, desktop-specific defaults); each file is one argument, never text that is
// split again. The editor runs in `directory` ("" : where this process runs), in a session of
// its own with stdin from /dev/null, and is never waited for. Its program is found by the port's
// rule (program.h: findExactProgram), and the launcher and the editor get PATH with its absolute
// directories only, so nothing in `directory` ever runs in its place. 0 (its process id in *pid, when
// pid is not null and known); kNoEditor (dos.h's program codes) when the desktop has none;
// kStartFailed when it could not be started.
int openInTextEditor(const std::vector<std::string>& files, const std::string& directory, int* pid);

}  // namespace dos::desktop
