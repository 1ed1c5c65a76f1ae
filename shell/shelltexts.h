// The texts of vdl2's windows: the string and message tables by id. The engine's and the result
// list's texts are part of the same tables (registered with the window layer together).
#pragma once

#include "store.h"

#include <initializer_list>
#include <string>
#include <string_view>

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
constexpr unsigned int IDS_NOWORKERS = 920;       // the worker threads could not be started
constexpr unsigned int IDS_PROFILENOTUSED = 921;  // the system profile's directory may not be used
// Messages of our own, after the design's message table.
constexpr unsigned int MSG_OVERWRITELINK = 733;   // the overwrite question for a name that is a link
// What the program answers on the command line before it opens a window.
constexpr unsigned int IDS_HELP = 950;            // --help: the usage
constexpr unsigned int IDS_VERSION = 951;         // --version: "vdl2 (Vandrel) <version>"
constexpr unsigned int IDS_NODISPLAY = 952;       // no desktop session to open a window in
constexpr unsigned int IDS_WRITTENTO = 953;       // "Writing to file %s OK: %lu lines."
// List > Index this tree, in the status line.
constexpr unsigned int IDS_INDEXING = 991;        // "Indexing %s: %lu of %lu files"
constexpr unsigned int IDS_INDEXBUILT = 992;      // "Index of %s built: %lu files, %lu always searched in full."
constexpr unsigned int IDS_INDEXSTOPPED = 993;    // "Indexing stopped: the old index is kept."
constexpr unsigned int IDS_INDEXNOTREE = 994;     // "%s: not a directory that can be indexed."
constexpr unsigned int IDS_INDEXNOTWRITTEN = 995; // "Index of %s not written: %s."

// The text of a string-table id (those above, 604-652 as far as they exist), or "" when unknown.
// Safe on any thread: the tables are constant.
const char* shellString(unsigned int id);
// The text of a message-table id (704-718 and 730-732 as far as they exist), or "".
const char* shellMessage(unsigned int id);

// The format with each "%s" replaced by the next of the texts, in order.
std::string fillIn(std::string_view format, std::initializer_list<std::string_view> texts);

// A message about the settings file or directory `path` (a DOS path) from the format of string
// `formatId`, whose two "%s" are the path and the text of the cause.
std::string storeFaultMessage(unsigned int formatId, const char* path,
                              dos::StoreFault fault = dos::lastStoreFault());

// Registers both tables with the window layer, so WinLoadString / WinLoadMessage find them.
// Called once by the start-up (and by tests) before the first window is created.
void registerShellTexts();
