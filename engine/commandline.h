// The vdl2 command line: "[/S] [/I] [/R] [/W] [/Dabc] [/E] [/1] [/?] filespec searchstr".
#pragma once

#include <string>
#include <string_view>

// Flags of what parseCommandLine met.
constexpr int CMD_SUBDIRS = 0x01;      // /S
constexpr int CMD_IGNORECASE = 0x02;   // /I
constexpr int CMD_DRIVES = 0x04;       // /D
constexpr int CMD_ENTIREDRIVE = 0x08;  // /E
constexpr int CMD_FIRSTONLY = 0x10;    // /1
constexpr int CMD_REGEX = 0x200;       // /R
constexpr int CMD_WORDS = 0x400;       // /W
constexpr int CMD_EXCLUDE = 0x800;     // /X:pattern
constexpr int CMD_TEXT = 0x20;         // an argument that is not a switch: a search starts by itself
constexpr int CMD_USAGE = 0x40;        // /?: the caller shows the usage dialog
// A text too long for its field, left out rather than cut: the caller shows the message (707 or
// 716 of the engine's texts) and starts no search.
constexpr int CMD_TEXTTOOLONG = 0x80;  // the search text has more than 79 characters
constexpr int CMD_SPECTOOLONG = 0x100; // the filespec has more than kMaxFilespec characters
// A "-" and a letter that is no switch: the caller shows the usage (CMD_USAGE is set with it) and
// starts no search, as the command line was mistyped.
constexpr int CMD_BADSWITCH = 0x800;

// Called once by the main window's initialisation (vdl2) or by vdlc, after the profile is loaded
// and DriveList and StartDir are set from the current drive. Only an argument that is exactly a
// switch is one ("/S", "/S-", "/Dabc", "/?", or the same with "-"); any other beginning with "/"
// is a text, a host path (given as the filespec, it becomes its DOS path: filespecFromHost), and
// any other "-x" is flagged CMD_BADSWITCH. Reads argv[1..argc-1] right to left,
// so the leftmost of repeated switches decides; the rightmost text becomes Settings.LastSearch,
// each further text replaces Settings.LastPath; a text too long for its field sets nothing and is
// flagged (CMD_TEXTTOOLONG, CMD_SPECTOOLONG). Switches set Recurse,
// IgnoreCase, RegularExpression, WholeWords, EntireDrive and FirstOnly ("-" as third character: off); /Dabc sets DriveList,
// makes its first drive current and sets StartDir; each /X:pattern adds its patterns (";"-separated)
// to the exclude list, in the order typed. Shows nothing; returns the CMD_* flags met.
int parseCommandLine(int argc, const char* const* argv);

// Whether `arg` is exactly a switch: "/" or "-", then S, I, R, W, E or 1 alone or with "-", D
// and letters only, "X:" and a pattern, or "?" alone (any case).
bool isExactSwitch(std::string_view arg);

// A filespec as typed: a host path (beginning with "/") becomes the DOS path it stands for, a
// final "/" kept as "\" so that it still names a directory; anything else is left as it is.
// False, with `spec` unchanged, for a host path no DOS path can write (it holds a "\").
bool filespecFromHost(std::string& spec);
