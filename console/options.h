// vdlc's command line: the vdl2 switches as they are, and beside them GNU-style options for
// everything the profile holds, the output forms and the endings. Parsing has no effect of its
// own; applyOptions then puts the result over the loaded profile, as vdl2's command line does.
//
// Rules, read left to right:
// - "--" ends the options: every later argument is a text.
// - "/S" "/S-" "/I" "/I-" "/R" "/R-" "/W" "/W-" "/E" "/E-" "/1" "/1-" "/?", "/X:" followed by a
//   pattern and "/D" followed by letters alone are the vdl2 switches (any case; "/D" alone empties
//   the drive list, as in vdl2). Only their "/" forms count: "-E" or "-DNDEBUG" is no switch. Any
//   other argument beginning with "/" is a host path.
// - "-e TEXT", "-eTEXT", "--text=TEXT" and "--text TEXT" give a search text, and may be repeated
//   (any of the texts matches); "-f FILE" ("--file") gives one text per line of FILE. The texts
//   left are then all filespecs. Otherwise the last text is the search text and every one before
//   it a filespec. The filespecs are searched in turn; "-" is standard input.
// - Any other argument beginning with "-" is a GNU-style option: "--name", "--name=value", or
//   short letters that bundle ("-li", "-c0", "-j4"); an unknown one is an error.
#pragma once

#include "textdecode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class OutputForm { List, Vimgrep, Json, FilesWithMatches, Count };
enum class PathForm { Host, Dos };
enum class Colour { Auto, Always, Never };

struct VdlcOptions {
    std::vector<std::string> switches;   // vdl2 switches, in the order given
    std::vector<std::string> texts;      // arguments that are no option, in order
    std::vector<std::string> given;      // the search texts given with -e or --text, in order
    std::vector<std::string> textFiles;  // files of search texts (-f), one a line

    OutputForm form = OutputForm::List;
    std::optional<PathForm> paths;   // none given: vdl2's Paths choice, else host
    bool null = false;      // -0: NUL after names
    bool all = false;       // no bound on the results
    bool verbose = false;   // name each entry that could not be read
    bool bell = false;
    bool noProfile = false; // --no-profile: vdl2's profile is not read
    bool quiet = false;     // -q: no output, the exit status only
    bool stats = false;     // --stats: the statistics also after the forms for scripts
    bool onlyMatching = false;   // -o: the match alone, not its line
    Colour colour = Colour::Auto;
    long maxCount = 0;      // -m: at most this many matches a file (0: no bound)
    long before = 0, after = 0;   // -B, -A (-C both): lines of context
    bool help = false;
    bool version = false;

    // Over the profile's values; unset: the profile's value stands.
    std::optional<bool> readOnly, hidden, system, directories, normal;   // IncFlags bits
    std::optional<int> listFlags;                                         // --columns
    std::optional<bool> onePerLine;
    std::optional<int> sortOpts, sortOrder, fileFirst;
    // The notebook's criteria (in no profile): packed dates, sizes in bytes.
    std::optional<std::uint16_t> dateAfter, dateBefore;
    std::optional<std::uint32_t> minSize, maxSize;
    std::optional<int> threads;
    std::optional<TextEncoding> encoding;   // --encoding; the exclude patterns are /X: switches
    // An index command (--index-build, --index-update, --index-drop, --index-status) and its
    // tree: vdlc then runs it and searches nothing.
    std::string indexCommand, indexTree;
    std::optional<std::string> indexFile;   // --index-file: the index to use or to make
    bool noIndex = false;
};

// Exit status for a bad command line.
constexpr int kUsageError = 2;

// Parses argv[1..argc-1]. 0, or kUsageError with the one-line message in *error.
int parseOptions(int argc, const char* const* argv, VdlcOptions* options, std::string* error);

// Called after the profile is loaded and DriveList and StartDir are set from the current drive:
// applies the vdl2 switches (parseCommandLine), the texts (a host path filespec becomes its DOS
// path; the first search text is LastSearch, the others MoreTexts) and every override, and sets Sound from --bell alone. Returns parseCommandLine's flags
// (with CMD_TEXT when a text was given), or -1 with a message in *error.
int applyOptions(const VdlcOptions& options, std::string* error);

// The filespecs as given, in order ("-" for standard input); applyOptions applies the first.
std::vector<std::string> filespecs(const VdlcOptions& options);
// Makes `spec` LastPath (a host path becomes its DOS path). 0, or -1 with a message in *error.
int applyFilespec(const std::string& spec, std::string* error);

// The long options, without their "--", for the documentation's checks and the completion.
std::vector<std::string> longOptionNames();

// A date as the options take it, YYYY-MM-DD from 1980-01-01 to 2107-12-31, packed; false for
// anything else.
bool parseDateOption(const std::string& text, std::uint16_t* packed);
// A size in bytes, with an optional K, M or G (binary multiples), at most 4294967295.
bool parseSizeOption(const std::string& text, std::uint32_t* bytes);
