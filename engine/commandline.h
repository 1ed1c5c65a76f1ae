// The vdl2 command line: "[/S] [/I] [/Dabc] [/E] [/1] [/?] filespec searchstr".
#pragma once

// Flags of what parseCommandLine met.
constexpr int CMD_SUBDIRS = 0x01;      // /S
constexpr int CMD_IGNORECASE = 0x02;   // /I
constexpr int CMD_DRIVES = 0x04;       // /D
constexpr int CMD_ENTIREDRIVE = 0x08;  // /E
constexpr int CMD_FIRSTONLY = 0x10;    // /1
constexpr int CMD_TEXT = 0x20;         // an argument that is not a switch: a search starts by itself
constexpr int CMD_USAGE = 0x40;        // /?: the caller shows the usage dialog

// Called once by the main window's initialisation (vdl2) or by vdlc, after the profile is loaded
// and DriveList and StartDir are set from the current drive. Reads argv[1..argc-1] right to left,
// so the leftmost of repeated switches decides; the rightmost text becomes Settings.LastSearch,
// each further text replaces Settings.LastPath (cut to the fields' sizes). Switches set Recurse,
// IgnoreCase, EntireDrive and FirstOnly ("-" as third character: off); /Dabc sets DriveList,
// makes its first drive current and sets StartDir. Shows nothing; returns the CMD_* flags met.
int parseCommandLine(int argc, const char* const* argv);
