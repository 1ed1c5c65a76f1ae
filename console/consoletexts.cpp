/*
 * Keeps the words vdlc prints in one constant table and turns an id, with arguments where the text
 * takes them, into a finished string. consoleText finds the row and returns the stored text;
 * consoleFormat gets its format through consoleText, measures the result, then writes it into a
 * string of that length. Texts with conversions are a contract with the callers: the number, order
 * and types of the arguments have to change on both sides at once. Nothing here prints or adds a
 * final line feed, so the caller picks the stream and ends the line.
 */
#include "consoletexts.h"

#include "vandrelversion.h"

#include <cstdarg>
#include <cstdio>

namespace {

// One row of the table, a plain aggregate of two constant members. That lets the whole table be
// constexpr, so it is ready before any code runs and needs no set-up or clean-up.
struct Text {
    // The key consoleText compares with. Keep it unique: the lookup stops at the first row that
    // fits, so a second row with the same id would never be found.
    int id;
    // Points at a string literal, which lives as long as the program; nobody frees it. Adjacent
    // literals in a row are joined into one, as in the help text and the version row, so
    // VANDREL_VERSION has to be a string literal itself.
    const char* text;
};

// The order of the rows carries no meaning, since the lookup compares ids and does not index. The
// rows with bare numbers, 640 to 647, are the eight usage lines counted from IDS_USAGE; adding or
// dropping one also means changing kUsageLines. Widths matter in the conversions: %llu takes an
// unsigned long long, %ld a long and %d an int, so a count of another type is cast at the call. A
// literal percent sign in a text meant for consoleFormat has to be doubled.
constexpr Text kTexts[] = {
    {IDS_PROGRESS, "Found %lu, Searching %s"},
    {640, "USAGE: VDLC [/S] [/I] [/R] [/W] [/Dabc] [/E] [/1] [/?] filespec searchstr"},
    {641, "/S = Subdirectories"},
    {642, "/I = Ignore case"},
    {643, "/D = Drives a,b,c etc."},
    {644, "/E = Entire drive"},
    {645, "/1 = 1st only"},
    {646, "/R = Regular expression"},
    {647, "/W = Whole words"},
    {IDS_NOSEARCH, "No search: give a search text, or a filespec and an empty search text (\"\")."},
    {IDS_UNKNOWNOPTION, "unknown option '%s'"},
    {IDS_NEEDSVALUE, "option '%s' needs a value"},
    {IDS_TAKESNOVALUE, "option '%s' takes no value"},
    {IDS_BADVALUE, "bad value '%s' for option '%s'"},
    {IDS_OPTIONHINT, "Try 'vdlc --help' for the options; '--' ends them, so a text may begin with '-'."},
    {IDS_TEXTTOOLONG, "the search text is longer than %d characters"},
    {IDS_SPECTOOLONG, "the filespec is longer than %d characters"},
    {IDS_NOTDOSPATH, "'%s' cannot be written as a DOS path"},
    {IDS_WRITEERROR, "write error: %s"},
    {IDS_NOSUCHDRIVE, "%c: no such drive (drives are mapped in %s)"},
    {IDS_UNREADABLE1, "1 entry could not be read"},
    {IDS_UNREADABLEN, "%ld entries could not be read"},
    {IDS_CANNOTOPEN, "%s: cannot be opened: %s"},
    {IDS_CANNOTREAD, "%s: read error: %s"},
    {IDS_CANNOTLIST, "%s: directory cannot be listed: %s"},
    {IDS_CANNOTNAME, "%s: name cannot be written as a DOS path"},
    {IDS_BOUNDREACHED, "the list holds at most 32,767 results; --all prints every one"},
    {IDS_NEEDSTEXT, "%s needs a search text"},
    {IDS_BADSIZE, "bad value '%s' for option '%s': sizes go up to 4294967295 bytes (4G - 1); K, M and G are "
                  "binary multiples"},
    {IDS_INDEXNOTREE, "%s: not a directory that can be indexed"},
    {IDS_INDEXFAILED, "index %s: %s"},
    {IDS_INDEXNONE, "%s has no index (--index-build makes one)"},
    {IDS_INDEXDROPPED, "Index of %s dropped."},
    {IDS_INDEXBUILT, "Index of %s built: %llu files, %llu read, %llu always searched in full. In %s."},
    {IDS_INDEXUPDATED, "Index of %s updated: %llu files, %llu read again, %llu always searched in full. In %s."},
    {IDS_INDEXSTATUS, "Index %s of %s: %llu bytes, %llu files (%llu always searched in full), made %s ago."},
    {IDS_INDEXSTALE, "A search now searches %llu of the tree's %llu files in full."},
    {IDS_HELP,
     "Usage: vdlc [OPTION]... [/S] [/I] [/R] [/W] [/Dabc] [/E] [/1] [FILESPEC]... TEXT\n"
     "       vdlc [OPTION]... -e TEXT [-e TEXT]... [FILESPEC]...\n"
     "Searches the files each FILESPEC names for TEXT, as vdl2 does, one FILESPEC\n"
     "after the other, and prints the results. A FILESPEC is a DOS path (C:\\src\\*.c,\n"
     "quoted), a host path (/usr/include/*.h), a relative path (src/*.c) or \"-\",\n"
     "standard input. Without one: standard input when it is a pipe or a file, else\n"
     "the current directory. An empty TEXT (\"\") lists the files.\n"
     "\n"
     "Defaults from vdl2's profile (vdlc never writes one): case, subdirectories,\n"
     "regular expressions and whole words, the kinds of entries, the columns, one\n"
     "line per line, the sort. Each option below overrides them; --no-profile\n"
     "ignores the profile altogether.\n"
     "\n"
     "vdl2 switches, in their \"/\" forms only (any case; \"/S-\" and so on turn one off;\n"
     "every \"-x\" is a GNU-style option, and short options bundle: -li, -c0):\n"
     "  /S, --subdirectories     search subdirectories (--no-subdirectories: not)\n"
     "  /I, -i, --ignore-case    ignore the case of A-Z, of every letter in a pattern\n"
     "                           (/I-, --case-sensitive: not)\n"
     "  /R, --regex              the texts are regular expressions (RE2's syntax)\n"
     "  /R-, -F, --fixed-strings the texts are literals, whatever the profile says\n"
     "  /W, -w, --word           whole words only: no letter, digit, \"_\" or byte from\n"
     "                           0x80 up right before or after a match (/W-: not)\n"
     "  /Dabc, --drives=abc      search drives A, B and C in turn\n"
     "  /E, --entire-drive       search each drive from its root, with subdirectories\n"
     "                           (--no-entire-drive: not)\n"
     "  /1, --first-only         stop at the first match in each file\n"
     "                           (--no-first-only: not)\n"
     "  /X:PATTERN               leave out the entries PATTERN matches (repeated; \";\"\n"
     "  --exclude=PATTERN        separates patterns too): a pattern without \"\\\" or\n"
     "                           \"/\" is matched against every name at any depth\n"
     "                           (.git, *.o), one with them against the path from the\n"
     "                           start directory (build/out); a directory left out\n"
     "                           is never read\n"
     "  /?                       the usage lines of vdl2\n"
     "\n"
     "Texts:\n"
     "  -e, --text=TEXT          a search text (it may begin with \"-\"); repeated, any\n"
     "                           of the texts matches; every other text is then a\n"
     "                           filespec\n"
     "  -f, --file=FILE          the search texts of FILE, one a line (empty lines are\n"
     "                           none)\n"
     "  --encoding=NAME          how files are read: auto (UTF-16 by its byte-order\n"
     "                           mark; the default), none (raw bytes), or each byte\n"
     "                           through cp437, cp850, cp1252 or latin1\n"
     "  --                       ends the options: every later argument is a text\n"
     "\n"
     "Entries (the profile's \"Include\" kinds):\n"
     "  --hidden, --system, --read-only, --directories, --normal    include them\n"
     "  --no-hidden, --no-system, --no-read-only, --no-directories, --no-normal\n"
     "                           leave them out\n"
     "Criteria (bounds included, as in vdl2's settings notebook):\n"
     "  --newer=YYYY-MM-DD       files dated that day or later\n"
     "  --older=YYYY-MM-DD       files dated that day or earlier\n"
     "  --larger=SIZE            files of at least SIZE bytes (K, M, G: binary\n"
     "                           multiples)\n"
     "  --smaller=SIZE           files of at most SIZE bytes\n"
     "\n"
     "List lines (the default output, as vdl2 lists them):\n"
     "  --columns=LIST           columns: size,date,attributes,text, or none\n"
     "  --one-per-line           one line per line of a file with matches\n"
     "                           (--no-one-per-line)\n"
     "  --sort=KEY               files-only results by none, path, name, ext, date or\n"
     "                           size\n"
     "  --order=ascending|descending\n"
     "                           the sort order (ascending: A to Z, newest, largest\n"
     "                           first)\n"
     "  --path-first, --name-first\n"
     "                           the layout of files-only lines\n"
     "\n"
     "Other output:\n"
     "  --vimgrep                path:line:column:text for each match (column in bytes\n"
     "                           from 1)\n"
     "  --json                   one JSON object per line: begin, match (with its\n"
     "                           offset and length), end, summary\n"
     "  -l, --files-with-matches the path of each file with matches (files-only: each\n"
     "                           entry)\n"
     "  -c, --count              path:count of matching lines for each file with\n"
     "                           matches\n"
     "  -0, --null               a NUL after each path instead of \":\" or a line feed\n"
     "  --paths=host|dos         paths of --vimgrep, -l and -c (default: vdl2's\n"
     "                           Paths choice, or host)\n"
     "  -o, --only-matching      --vimgrep: the match alone in place of its line\n"
     "  -A, --after-context=N    --vimgrep, --json: N lines after each match\n"
     "  -B, --before-context=N   --vimgrep, --json: N lines before each match\n"
     "  -C, --context=N          both (path-line-text, \"--\" between groups)\n"
     "  -m, --max-count=N        at most N matches of each file are printed\n"
     "  -q, --quiet              print nothing; the exit status says whether anything\n"
     "                           was found (0 then, even after an error)\n"
     "  --stats                  the statistics on stderr after --vimgrep, --json, -l\n"
     "                           and -c too (the list always has them)\n"
     "  --color=auto|always|never\n"
     "                           matches highlighted and directory lines red (auto: on\n"
     "                           a terminal, unless NO_COLOR is set and not empty or\n"
     "                           TERM is dumb)\n"
     "  --all                    every list line: no 32,767-result bound (the other\n"
     "                           forms have none)\n"
     "\n"
     "Running:\n"
     "  -j, --threads=N          threads that read ahead (0: a core each;\n"
     "                           1: none)\n"
     "  --bell                   ring the bell when the search ends\n"
     "  --no-index               read every file, though the tree has an index\n"
     "  --index-file=FILE        the index to use or make (one beside a shared tree)\n"
     "  --verbose                name each entry that could not be read, and why\n"
     "  --no-profile             ignore vdl2's profile: its defaults are not used\n"
     "  -h, --help               this text\n"
     "  --version                the version\n"
     "\n"
     "Indexes (answers stay those of a full search; only changed files are read):\n"
     "  --index-build=DIR        index the tree DIR (in $XDG_CACHE_HOME/vandrel)\n"
     "  --index-update=DIR       read again only what changed since\n"
     "  --index-drop=DIR         remove the tree's index\n"
     "  --index-status=DIR       its size, files and age, and what a search reads now\n"
     "\n"
     "Results go to stdout, the statistics to stderr. Exit status: 0 something was\n"
     "found, 1 nothing was, 2 an error or a search that ended early (the list's\n"
     "32,767-result bound, a drive not ready, a FILESPEC that does not exist or is\n"
     "no file or directory, an entry that could not be read, a write error, a\n"
     "pattern RE2 refuses). Ctrl+C stops the search, prints what was found and ends\n"
     "vdlc by the signal."},
    {IDS_VERSION, "vdlc (Vandrel) " VANDREL_VERSION},
    {IDS_CANNOTREADTEXTS, "cannot read the texts of %s: %s"},
    {IDS_NOTEXTSINFILE, "%s holds no search text"},
    {IDS_PATHERROR, "%s: %s"},
    {IDS_SKIPPED, "%s: skipped: not a regular file or directory"},
    {IDS_STDINNAME, "<stdin>"},
    {IDS_VIMGREPONLY, "%s works with --vimgrep only"},
    {IDS_CONTEXTFORMS, "%s work with --vimgrep and --json only"},
    {IDS_PROFILENOTUSED, "the settings in %s are not used: %s"},
};

}  // namespace

// Compares the id with one row after another from the top, so the cost grows with the table. The
// returned pointer refers to constant storage and may be kept, but not written through or freed.
const char* consoleText(int id)
{
    // Taken by reference, so no row is copied; the pointer that goes back is the one stored in the
    // table.
    for (const Text& t : kTexts)
        if (t.id == id)
            return t.text;
    // A valid pointer and not null, so consoleFormat can pass the result to vsnprintf as a format
    // without a check of its own.
    return "";
}

// Formats in two passes over the same arguments: the first only counts, the second writes. So no
// fixed buffer limits a message, however long the path in it is. The compiler cannot check the
// arguments against a format chosen at run time; a std::string has to be passed as its c_str(),
// and the integer types must match the row.
std::string consoleFormat(int id, ...)
{
    // An id without a row ends here as a text without conversions, and the arguments that came
    // with it are then ignored.
    const char* format = consoleText(id);
    std::va_list args;
    // va_start has to name the last parameter before the dots. That parameter must keep a type
    // that default promotion leaves alone, as int is; with a short or a reference the behaviour
    // would be undefined.
    va_start(args, id);
    std::va_list again;
    // The first vsnprintf uses up args, whose value is indeterminate afterwards. The second pass
    // therefore needs its own copy, and it has to be taken before the first pass runs.
    va_copy(again, args);
    // With a null buffer of size 0 vsnprintf writes nothing and returns the length the full text
    // would have, without the terminating NUL. For IDS_NEEDSVALUE with "-e" the text is "option
    // '-e' needs a value" and n is 25.
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out;
    // A negative n reports a formatting error and 0 an empty text; in both cases out stays empty
    // and there is nothing to write.
    if (n > 0) {
        // One byte more than the text, since vsnprintf always ends what it writes with a NUL
        // inside the given size. With n = 25 the string is 26 long; with 25 the last letter would
        // be cut off.
        out.resize(static_cast<std::size_t>(n) + 1);
        // Reads the untouched copy of the arguments, with the same format, so this pass yields the
        // length that was measured.
        std::vsnprintf(out.data(), out.size(), format, again);
        // Drops that NUL, which would otherwise count as a character of the string: 26 goes back
        // to 25.
        out.pop_back();
    }
    // Each va_copy needs its own va_end, also when the second pass was skipped, so this stands
    // outside the branch.
    va_end(again);
    return out;
}
