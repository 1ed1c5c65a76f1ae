// Where the private profile lies: the steps of locating it that need no window. The profile
// directory dialog (dialog 110) shows suggestedProfileDirectory() and hands what the user typed to
// takeProfileDirectory() when OK is pressed.
#pragma once

#include <string>

// The private profile's file name inside the chosen directory.
extern const char* const kProfileFileName;   // "VDL2.INI"

// The directory the dialog suggests on a first run: the port's system directory
// ($XDG_CONFIG_HOME/vandrel, which stands for the boot drive's \OS2) as a DOS path, so that a
// user who accepts it keeps the settings beside OS2.INI.
std::string suggestedProfileDirectory();

// OK in the profile directory dialog: false for an empty text (the dialog then ends as Cancel).
// Otherwise the text is taken as a directory whatever it names: "\" is appended unless it ends
// with "\" or "/", and ProfilePath becomes its drive and directory followed by VDL2.INI (D:\TOOLS
// gives D:\TOOLS\VDL2.INI, D: gives D:\VDL2.INI, TOOLS gives TOOLS\VDL2.INI), cut to 255
// characters; it is written to the system profile as IniPath of `appName`. Nothing checks that
// the directory exists: opening the profile creates it.
bool takeProfileDirectory(const char* appName, const char* typed);
