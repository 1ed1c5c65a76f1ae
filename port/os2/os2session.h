// Stands in for the OS/2 session services (DosQueryAppType, DosStartSession) and the run-time
// library's search along PATH; relies on the shared program start of port/dos (program.h).
//
// A program name with a directory part is looked up case-blind as written, a bare name along PATH
// only. ELF programs and executable "#!" scripts answer 0 with the window-compatible text type, or
// the windowed-program type when they use a GUI toolkit; "MZ" files answer the DOS type; anything
// else answers ERROR_INVALID_EXE_SIGNATURE (191), a program for another machine
// ERROR_EXE_MARKED_INVALID (192), a name found nowhere dos::kFileNotFound (2). The names E.EXE and
// NOTEPAD.EXE, when no such file exists, are the user's desktop text editor (see program.h for how
// it is found) and answer the windowed-program type.
//
// A session is a detached process: DosStartSession returns once the program runs and never waits
// for it. The argument text (PgmInputs) is split by the quoting rule of program.h, never by a
// shell (PgmArgs, when given, is taken as it is); arguments that are DOS paths of existing files
// reach the program as host paths. Text programs open in a terminal emulator, whose title is
// PgmTitle; DOS programs need a DOS emulator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Application type bits answered by DosQueryAppType; callers keep only these.
constexpr std::uint32_t APPTYPE_NOTWINDOWCOMPAT = 0x01;   // text program that needs a full screen
constexpr std::uint32_t APPTYPE_WINDOWCOMPAT = 0x02;      // text program that can run in a window
constexpr std::uint32_t APPTYPE_WINDOWAPI = 0x03;         // windowed (GUI) program
constexpr std::uint32_t APPTYPE_DOS = 0x20;               // DOS program

constexpr std::uint32_t ERROR_INVALID_EXE_SIGNATURE = 191;
constexpr std::uint32_t ERROR_EXE_MARKED_INVALID = 192;

// Start record values.
constexpr std::uint16_t SSF_RELATED_INDEPENDENT = 0;
constexpr std::uint16_t SSF_FGBG_FORE = 0;
constexpr std::uint16_t SSF_TRACEOPT_NONE = 0;
constexpr std::uint16_t SSF_INHERTOPT_PARENT = 1;
constexpr std::uint16_t SSF_TYPE_DEFAULT = 0;
constexpr std::uint16_t SSF_TYPE_WINDOWABLEVIO = 2;
constexpr std::uint16_t SSF_TYPE_PM = 3;
constexpr std::uint16_t SSF_TYPE_WINDOWEDVDM = 7;
constexpr std::uint16_t SSF_CONTROL_VISIBLE = 0;
// Ours: a text session's window stays open when its program ends, until Enter; with no terminal
// emulator the start fails (dos::kNoTerminal) rather than run unseen.
constexpr std::uint16_t SSF_CONTROL_KEEPOPEN = 0x0100;

// The start record. Length is 60, the size the record has on the original platform; the caller
// zeroes the record and fills what it needs. Every pointer is the caller's and is only read
// during the call. Related, FgBg, TraceOpt, TermQ, Environment, InheritOpt, IconFile, PgmHandle,
// PgmControl (but for SSF_CONTROL_KEEPOPEN), the initial position and size and the object buffer are accepted and have no effect
// here: every session is independent, in the foreground, visible, and inherits this program's
// environment.
struct STARTDATA {
    std::uint16_t Length;
    std::uint16_t Related;
    std::uint16_t FgBg;
    std::uint16_t TraceOpt;
    const char* PgmTitle;       // terminal window title; null: the terminal shows its own
    const char* PgmName;        // program name or path (DOS or host), looked up as DosQueryAppType
    const char* PgmInputs;      // argument text; null: no arguments
    const char* TermQ;
    const char* Environment;
    std::uint16_t InheritOpt;
    std::uint16_t SessionType;  // SSF_TYPE_*: 0 chooses by the program's type
    const char* IconFile;
    std::uint32_t PgmHandle;
    std::uint16_t PgmControl;
    std::uint16_t InitXPos;
    std::uint16_t InitYPos;
    std::uint16_t InitXSize;
    std::uint16_t InitYSize;
    char* ObjectBuffer;
    std::uint32_t ObjectBuffLen;
    // Ours: the arguments one by one, null-terminated. When set it replaces PgmInputs and no
    // argument is split again, so a file name reaches the program whole whatever it holds.
    const char* const* PgmArgs;
};

// Asks for the application type of a program before it is started. 0 with the type bits in
// *flags; else ERROR_INVALID_EXE_SIGNATURE or ERROR_EXE_MARKED_INVALID (not a program that can be
// started) or a lookup code (dos::kFileNotFound, dos::kInvalidDrive); *flags is then 0. Reads only
// the file's headers; never opens anything but a regular file.
std::uint32_t DosQueryAppType(const char* name, std::uint32_t* flags);

// Starts a program as an independent session in the foreground. SessionType SSF_TYPE_PM starts it
// directly, SSF_TYPE_WINDOWABLEVIO in a terminal emulator, SSF_TYPE_WINDOWEDVDM in a DOS emulator;
// any other value by the program's own type. 0 with a session id and the process id (either
// pointer may be null) when the program runs; else the lookup code, 191/192, or a start failure
// of program.h (dos::kStartFailed, dos::kNoDosEmulator, dos::kNoEditor, or the code of a failed
// execution). The program is detached: the caller neither waits for it nor has to reap it.
std::uint32_t DosStartSession(const STARTDATA* start, std::uint32_t* sessionId,
                              std::uint32_t* processId);

namespace os2 {

// The run-time library's program search, as the editor start needs it: a file of that name as
// written (relative to the current drive's current directory), else, for a name without a
// directory part, in each directory of PATH (case-blind, in order). 0 with the full, normalised
// DOS path of what was found (never cut; the caller applies its own limit); dos::kFileNotFound
// when it is nowhere, *fullPath then empty.
int searchPath(std::string_view name, std::string* fullPath);

}  // namespace os2
