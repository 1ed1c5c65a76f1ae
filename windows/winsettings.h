// The persistent settings of vdlw and the settings file that keeps them between runs.
#pragma once

#include <cstdint>
#include <string>

namespace vdlw {

struct WinSettings {
    std::uint16_t ChkCase = 0;      // 1: the text comparison is case-sensitive
    std::uint16_t IncFlags = 0x27;  // DOS attribute mask of the files looked at
    std::uint16_t ChkDirs = 0;      // 1: subdirectories are searched too
    std::string BrowserName = "NOTEPAD.EXE";   // at most 127 bytes each
    std::string LastSearch;
    std::string LastPath;
};

// The program's one instance, from start to exit.
extern WinSettings Settings;

// Called once at start: reads section "Vandrel" of vdlw.ini; a missing file or key gives the
// default.
void loadWinSettings();
// Called when the main window is destroyed: writes ChkDirs, IncFlags, ChkCase, BrowserName,
// LastSearch and LastPath in that order, and stops at the first that fails (the others would fail
// for the same reason). False when the file could not be written; dos::lastStoreFault() says why.
bool saveWinSettings();

// At start, after loadWinSettings: when the settings file may not be used (so the defaults were
// taken), a message box says why. At the end, after a saveWinSettings that failed: a message box
// says why, or while SIGTERM ends the program (nobody could answer the box) standard error does.
void reportUnusableSettings();
void reportFailedStore();

}  // namespace vdlw
