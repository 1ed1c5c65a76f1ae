// The texts of vdl2's windows: the string and message tables by id. The engine's and the result
// list's texts are part of the same tables (registered with the window layer together).
#pragma once

// Texts of the window that have no number of their own in the old tables; ours, above 900.
constexpr unsigned int IDS_MAINTITLE = 901;       // "Vandrel for OS/2 (beta <version>)"
constexpr unsigned int IDS_CLOSING = 902;         // "Closing..."
constexpr unsigned int IDS_SEARCHCAPTION = 903;   // "Search"
constexpr unsigned int IDS_STOPCAPTION = 904;     // "Stop"
constexpr unsigned int IDS_PROGRESS = 905;        // "Found %lu, Searching %s"
constexpr unsigned int IDS_SAVEALLTITLE = 906;    // "Save all to file"
constexpr unsigned int IDS_SAVESELTITLE = 907;    // "Save selected to file"
constexpr unsigned int IDS_SWITCHTITLE = 908;     // "Vandrel"
constexpr unsigned int IDS_INIPATHTEXT = 909;     // the profile directory dialog's question
constexpr unsigned int IDS_STOREFAILED = 910;     // the settings could not be written to the profile
// What the program answers on the command line before it opens a window.
constexpr unsigned int IDS_HELP = 920;            // --help: the usage
constexpr unsigned int IDS_VERSION = 921;         // --version: "vdl2 (Vandrel) <version>"
constexpr unsigned int IDS_NODISPLAY = 922;       // no desktop session to open a window in

// The text of a string-table id (those above, 604-652 as far as they exist), or "" when unknown.
// Safe on any thread: the tables are constant.
const char* shellString(unsigned int id);
// The text of a message-table id (704-718 as far as they exist), or "".
const char* shellMessage(unsigned int id);

// Registers both tables with the window layer, so WinLoadString / WinLoadMessage find them.
// Called once by the start-up (and by tests) before the first window is created.
void registerShellTexts();
