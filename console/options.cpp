/*
 * Reads vdlc's arguments into VdlcOptions and later lays them over the program's settings.
 * parseOptions comes first and collects; applyOptions then writes to Settings, App and the other
 * globals, and only for what was given, so defaults have to be loaded before it. Options with a
 * vdl2 twin are stored as "/" switches and go through parseCommandLine in the order they were
 * given. Plain arguments gather in texts, and whether the last one is the search text or a
 * filespec depends on -e and -f, a rule filespecs and applyOptions both follow.
 */
#include "options.h"

#include "commandline.h"
#include "consoletexts.h"
#include "dos.h"
#include "pathspec.h"
#include "indexsession.h"
#include "readahead.h"
#include "sharedrecords.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// A vdl2 switch: exactly one, in its "/" form. A "-" begins a GNU-style option instead, so
// "-DNDEBUG" is never a drive list.
bool isSwitch(std::string_view arg)
{
    // The test for an empty argument has to come first, as arg[0] of an empty view is undefined.
    return !arg.empty() && arg[0] == '/' && isExactSwitch(arg);
}

// Ties a long option to what it sets. The lambdas capture nothing, which is what lets them convert
// to a plain function pointer. They run as the arguments are read, so of two opposite flags the
// later one wins.
struct Flag {
    // Without the leading "--", as parseOptions cuts it off before comparing.
    const char* name;
    void (*set)(VdlcOptions&);
};

// Options without a value.
const Flag kFlags[] = {
    {"help", [](VdlcOptions& o) { o.help = true; }},
    {"version", [](VdlcOptions& o) { o.version = true; }},
    {"vimgrep", [](VdlcOptions& o) { o.form = OutputForm::Vimgrep; }},
    {"json", [](VdlcOptions& o) { o.form = OutputForm::Json; }},
    {"files-with-matches", [](VdlcOptions& o) { o.form = OutputForm::FilesWithMatches; }},
    {"count", [](VdlcOptions& o) { o.form = OutputForm::Count; }},
    {"null", [](VdlcOptions& o) { o.null = true; }},
    {"all", [](VdlcOptions& o) { o.all = true; }},
    {"verbose", [](VdlcOptions& o) { o.verbose = true; }},
    {"bell", [](VdlcOptions& o) { o.bell = true; }},
    {"no-profile", [](VdlcOptions& o) { o.noProfile = true; }},
    {"quiet", [](VdlcOptions& o) { o.quiet = true; }},
    {"stats", [](VdlcOptions& o) { o.stats = true; }},
    {"only-matching", [](VdlcOptions& o) { o.onlyMatching = true; }},
    {"read-only", [](VdlcOptions& o) { o.readOnly = true; }},
    {"no-read-only", [](VdlcOptions& o) { o.readOnly = false; }},
    {"hidden", [](VdlcOptions& o) { o.hidden = true; }},
    {"no-hidden", [](VdlcOptions& o) { o.hidden = false; }},
    {"system", [](VdlcOptions& o) { o.system = true; }},
    {"no-system", [](VdlcOptions& o) { o.system = false; }},
    {"directories", [](VdlcOptions& o) { o.directories = true; }},
    {"no-directories", [](VdlcOptions& o) { o.directories = false; }},
    {"normal", [](VdlcOptions& o) { o.normal = true; }},
    {"no-normal", [](VdlcOptions& o) { o.normal = false; }},
    {"one-per-line", [](VdlcOptions& o) { o.onePerLine = true; }},
    {"no-one-per-line", [](VdlcOptions& o) { o.onePerLine = false; }},
    {"path-first", [](VdlcOptions& o) { o.fileFirst = 0; }},
    {"name-first", [](VdlcOptions& o) { o.fileFirst = 1; }},
    {"subdirectories", [](VdlcOptions& o) { o.switches.push_back("/S"); }},
    {"no-subdirectories", [](VdlcOptions& o) { o.switches.push_back("/S-"); }},
    {"ignore-case", [](VdlcOptions& o) { o.switches.push_back("/I"); }},
    {"case-sensitive", [](VdlcOptions& o) { o.switches.push_back("/I-"); }},
    {"entire-drive", [](VdlcOptions& o) { o.switches.push_back("/E"); }},
    {"no-entire-drive", [](VdlcOptions& o) { o.switches.push_back("/E-"); }},
    {"first-only", [](VdlcOptions& o) { o.switches.push_back("/1"); }},
    {"regex", [](VdlcOptions& o) { o.switches.push_back("/R"); }},
    {"fixed-strings", [](VdlcOptions& o) { o.switches.push_back("/R-"); }},
    {"word", [](VdlcOptions& o) { o.switches.push_back("/W"); }},
    {"no-first-only", [](VdlcOptions& o) { o.switches.push_back("/1-"); }},
    {"no-index", [](VdlcOptions& o) { o.noIndex = true; }},
};

// Takes plain decimal digits up to and including limit, and leaves *value alone when it refuses.
bool parseNumber(const std::string& text, unsigned long long limit, unsigned long long* value)
{
    // strtoull would skip blanks and accept a sign, turning "-1" into a huge number; asking for a
    // digit first rules that out.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])))
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    // errno catches a number too large for the type, *end a tail as in "12x".
    if (errno != 0 || *end != '\0' || v > limit)
        return false;
    *value = v;
    return true;
}

// Adds up one bit per column: "size,text" gives 1 + 8 = 9. A repeated column changes nothing, and
// an empty list means no columns, like "none".
bool parseColumns(const std::string& text, int* flags)
{
    *flags = 0;
    if (text.empty() || text == "none")
        return true;
    std::size_t at = 0;
    // The <= gives a trailing comma its empty last word, which is then refused. For "size," the
    // second round starts at 5, the length. For "size" the first round leaves at = 5, past the
    // length of 4, and the loop ends.
    while (at <= text.size()) {
        // The last word has no comma after it; min turns npos into the end of the text.
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string_view word = std::string_view(text).substr(at, comma - at);
        if (word == "size")
            *flags |= 1;
        else if (word == "date")
            *flags |= 2;
        else if (word == "attributes" || word == "attr")
            *flags |= 4;
        else if (word == "text")
            *flags |= 8;
        else
            return false;
        at = comma + 1;
    }
    return true;
}

bool parseSortKey(const std::string& text, int* key)
{
    // The position is the value stored as the sort key, so the order of the names is fixed: "path"
    // is 1, "size" is 5.
    const char* const keys[] = {"none", "path", "name", "ext", "date", "size"};
    for (int i = 0; i < 6; ++i)
        if (text == keys[i]) {
            *key = i;
            return true;
        }
    // A second spelling of "ext", hence the same number 3.
    if (text == "extension") {
        *key = 3;
        return true;
    }
    return false;
}

// An option that takes a value: 0, or kUsageError with the message.
int setValued(VdlcOptions& o, std::string_view name, const std::string& value, const std::string& shown,
              std::string* error)
{
    // Each branch sets ok and stores its value in any case; a refused value is reported at the
    // end. After kUsageError the options may hold a meaningless value and are not to be used.
    bool ok = true;
    unsigned long long n = 0;
    if (name == "text") {
        o.given.push_back(value);
    } else if (name == "file") {
        o.textFiles.push_back(value);
    } else if (name == "paths") {
        ok = value == "host" || value == "dos";
        o.paths = value == "dos" ? PathForm::Dos : PathForm::Host;
    } else if (name == "columns") {
        int flags = 0;
        ok = parseColumns(value, &flags);
        o.listFlags = flags;
    } else if (name == "sort") {
        int key = 0;
        ok = parseSortKey(value, &key);
        o.sortOpts = key;
    } else if (name == "order") {
        ok = value == "ascending" || value == "descending" || value == "asc" || value == "desc";
        // Both descending spellings begin with "d", so the first letter decides. An empty value
        // reads as NUL here, which std::string allows, and ok is already false.
        o.sortOrder = value[0] == 'd' ? 1 : 0;
    } else if (name == "newer" || name == "older") {
        std::uint16_t date = 0;
        ok = parseDateOption(value, &date);
        (name == "newer" ? o.dateAfter : o.dateBefore) = date;
    } else if (name == "larger" || name == "smaller") {
        std::uint32_t size = 0;
        ok = parseSizeOption(value, &size);
        (name == "larger" ? o.minSize : o.maxSize) = size;
        if (!ok) {
            // The criteria hold 32-bit sizes, as the notebook's do: the message names the bound.
            *error = consoleFormat(IDS_BADSIZE, value.c_str(), shown.c_str());
            return kUsageError;
        }
    } else if (name == "threads") {
        ok = parseNumber(value, 1024, &n);
        // The limit of 1024 keeps the cast within an int; a refused number leaves n at 0.
        o.threads = static_cast<int>(n);
    } else if (name == "exclude") {
        ok = !value.empty();
        // Becomes a vdl2 switch, so both spellings of an exclusion take the same way through
        // parseCommandLine.
        o.switches.push_back("/X:" + value);
    } else if (name == "encoding") {
        TextEncoding encoding = TextEncoding::Auto;
        ok = parseTextEncoding(value, &encoding);
        o.encoding = encoding;
    } else if (name == "max-count") {
        // Zero is refused, so the count is at least 1; the upper limit fits even a 32-bit long.
        ok = parseNumber(value, 0x7FFFFFFF, &n) && n > 0;
        o.maxCount = static_cast<long>(n);
    } else if (name == "after-context" || name == "before-context" || name == "context") {
        ok = parseNumber(value, 1000000, &n);
        // "context" passes both tests and sets both sides. A later option overrides: -C 5 -A 2
        // ends with 5 lines before and 2 after, while -A 2 -C 5 ends with 5 and 5.
        if (name != "before-context")
            o.after = static_cast<long>(n);
        if (name != "after-context")
            o.before = static_cast<long>(n);
    } else if (name == "color") {
        ok = value == "auto" || value == "always" || value == "never";
        o.colour = value == "always" ? Colour::Always : value == "never" ? Colour::Never : Colour::Auto;
    } else if (name == "index-build" || name == "index-update" || name == "index-drop" || name == "index-status") {
        // Only one kind of index command fits in a run. Repeating the same one is accepted and the
        // last directory counts; a different one is reported as a bad value.
        ok = !value.empty() && (o.indexCommand.empty() || o.indexCommand == name);
        o.indexCommand = std::string(name);
        o.indexTree = value;
    } else if (name == "index-file") {
        ok = !value.empty();
        o.indexFile = value;
    } else if (name == "drives") {
        const std::string sw = "/D" + value;
        // The list is judged in its switch form, so --drives=abc has to pass the same test as
        // /Dabc.
        ok = isSwitch(sw);
        o.switches.push_back(sw);
    } else {
        *error = consoleFormat(IDS_UNKNOWNOPTION, shown.c_str());
        // Reached by a name that is listed as taking a value but has no branch above.
        return kUsageError;
    }
    if (!ok) {
        *error = consoleFormat(IDS_BADVALUE, value.c_str(), shown.c_str());
        return kUsageError;
    }
    return 0;
}

// The long options for which parseOptions looks for a value. A new one needs an entry here and a
// branch in setValued; with only the branch, its long form is reported as unknown.
const char* const kValued[] = {"text",   "file",    "paths",   "columns", "sort",    "order",  "newer",
                               "older",  "larger",  "smaller", "threads", "drives", "exclude", "encoding",
                               "max-count", "color", "after-context", "before-context", "context",
                               "index-build", "index-update", "index-drop", "index-status", "index-file"};

bool isValued(std::string_view name)
{
    // Compares whole names, so a shortened option is not recognised.
    for (const char* v : kValued)
        if (name == v)
            return true;
    return false;
}

// The texts of a file given with -f: one a line, without its line end; empty lines are none.
// False with the message when the file cannot be read or holds no text.
bool readTextFile(const std::string& name, std::vector<std::string>* texts, std::string* error)
{
    // Binary mode hands over the bytes as they are; the line ends are dealt with below.
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) {
        *error = consoleFormat(IDS_CANNOTREADTEXTS, name.c_str(), std::strerror(errno));
        return false;
    }
    std::string all;
    char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        all.append(chunk, got);
    const bool failed = std::ferror(f) != 0;
    // Saved before fclose, which may change errno.
    const int code = errno;
    std::fclose(f);
    if (failed) {
        *error = consoleFormat(IDS_CANNOTREADTEXTS, name.c_str(), std::strerror(code));
        return false;
    }
    // texts may already hold entries from -e or an earlier file, so only growth shows that this
    // file gave any.
    const std::size_t before = texts->size();
    std::size_t at = 0;
    while (at < all.size()) {
        std::size_t end = all.find('\n', at);
        // The last line need not end with a line feed.
        if (end == std::string::npos)
            end = all.size();
        std::string line = all.substr(at, end - at);
        // Removes the CR of a CR LF line end, so "foo\r\n" gives "foo", and a line holding just
        // that CR counts as empty.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            texts->push_back(line);
        at = end + 1;
    }
    if (texts->size() == before) {
        *error = consoleFormat(IDS_NOTEXTSINFILE, name.c_str());
        return false;
    }
    return true;
}

// The short options, GNU style: flags bundle ("-li", "-c0"); a letter that takes a value takes
// the rest of its argument ("-etext", "-j4") or, when nothing is left, the next argument.
struct ShortOption {
    // Letters are compared exactly, so case matters: -F and -f are different options.
    char letter;
    const char* valued;              // the long option it stands for, when it takes a value
    void (*set)(VdlcOptions&);       // else what it sets
};

// In each row one of the two pointers is null. parseShortOptions looks at valued first and calls
// set without a check when valued is null, so a new row has to fill one of them.
const ShortOption kShortOptions[] = {
    {'e', "text", nullptr},
    {'f', "file", nullptr},
    {'j', "threads", nullptr},
    {'l', nullptr, [](VdlcOptions& o) { o.form = OutputForm::FilesWithMatches; }},
    {'c', nullptr, [](VdlcOptions& o) { o.form = OutputForm::Count; }},
    {'0', nullptr, [](VdlcOptions& o) { o.null = true; }},
    {'h', nullptr, [](VdlcOptions& o) { o.help = true; }},
    {'i', nullptr, [](VdlcOptions& o) { o.switches.push_back("/I"); }},
    {'w', nullptr, [](VdlcOptions& o) { o.switches.push_back("/W"); }},
    {'F', nullptr, [](VdlcOptions& o) { o.switches.push_back("/R-"); }},
    {'m', "max-count", nullptr},
    {'A', "after-context", nullptr},
    {'B', "before-context", nullptr},
    {'C', "context", nullptr},
    {'o', nullptr, [](VdlcOptions& o) { o.onlyMatching = true; }},
    {'q', nullptr, [](VdlcOptions& o) { o.quiet = true; }},
};

// The bundle argv[*i] (a "-" and at least one letter); *i moves past a value taken from the next
// argument. 0, or kUsageError with the message.
int parseShortOptions(VdlcOptions& o, int argc, const char* const* argv, int* i, std::string* error)
{
    // A copy of the argument, so the walk through its letters does not depend on *i, which may
    // move on below.
    const std::string arg = argv[*i];
    for (std::size_t at = 1; at < arg.size(); ++at) {
        const ShortOption* option = nullptr;
        for (const ShortOption& s : kShortOptions)
            if (s.letter == arg[at])
                option = &s;
        const std::string shown = {'-', arg[at]};
        if (!option) {
            *error = consoleFormat(IDS_UNKNOWNOPTION, shown.c_str());
            return kUsageError;
        }
        if (!option->valued) {
            // Letters before a faulty one have taken effect by the time the error is found.
            option->set(o);
            continue;
        }
        std::string value;
        if (at + 1 < arg.size()) {
            // Everything after the letter is the value, even what looks like more letters: "-lj4"
            // sets the form and then threads to 4. An equals sign belongs to the value too, so
            // "-j=4" is refused as the number "=4".
            value = arg.substr(at + 1);
        } else if (*i + 1 < argc && argv[*i + 1]) {
            // Moves the index of parseOptions' loop as well, so the value is not read again as an
            // argument. It is taken even when it begins with "-".
            value = argv[++*i];
        } else {
            *error = consoleFormat(IDS_NEEDSVALUE, shown.c_str());
            return kUsageError;
        }
        // The value used up the rest of the bundle, so the walk ends here.
        return setValued(o, option->valued, value, shown, error);
    }
    return 0;
}

}  // namespace

// Built from the two tables the parser itself uses, so the list cannot differ from what is
// accepted. The names come without "--", flags first.
std::vector<std::string> longOptionNames()
{
    std::vector<std::string> names;
    for (const Flag& f : kFlags)
        names.emplace_back(f.name);
    for (const char* v : kValued)
        names.emplace_back(v);
    return names;
}

bool parseDateOption(const std::string& text, std::uint16_t* packed)
{
    int y = 0, m = 0, d = 0;
    char tail = 0;
    // The fourth conversion must find nothing, so a result of 3 means the text ends with the day.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
        std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3)
        return false;
    // sscanf accepts blanks and signs in a number, so "2024-+1-01" passes the test above; each
    // place has to be a digit as well.
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    // February has 29 here; the leap year is tested separately below.
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A DOS date counts years from 1980 in seven bits, which ends at 1980 + 127 = 2107. The month
    // is checked before it is used as an index.
    if (y < 1980 || y > 2107 || m < 1 || m > 12 || d < 1 || d > days[m - 1])
        return false;
    // The century rule matters inside this range: 2000 has a 29 February, 2100 has none.
    if (m == 2 && d == 29 && !(y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)))
        return false;
    *packed = dos::packDate(y, m, d);
    return true;
}

// Reads a number with an optional K, M or G in either case: "10k" gives 10 * 1024 = 10240. A
// suffix alone leaves no digits and is refused.
bool parseSizeOption(const std::string& text, std::uint32_t* bytes)
{
    std::string digits = text;
    unsigned long long unit = 1;
    if (!digits.empty()) {
        switch (std::toupper(static_cast<unsigned char>(digits.back()))) {
        case 'K': unit = 1ull << 10; break;
        case 'M': unit = 1ull << 20; break;
        case 'G': unit = 1ull << 30; break;
        default: break;
        }
        if (unit > 1)
            digits.pop_back();
    }
    unsigned long long n = 0;
    // n is limited to 32 bits before multiplying, so the product stays below 2^62 and cannot
    // overflow. "3G" gives 3221225472 and fits; "4G" gives 4294967296, one more than the bound.
    if (!parseNumber(digits, 0xFFFFFFFFull, &n) || n * unit > 0xFFFFFFFFull)
        return false;
    *bytes = static_cast<std::uint32_t>(n * unit);
    return true;
}

// Walks the arguments once and sorts them into options, switches and texts. It returns at the
// first error, with the message in *error and the options half filled.
int parseOptions(int argc, const char* const* argv, VdlcOptions* options, std::string* error)
{
    VdlcOptions& o = *options;
    bool ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i] ? argv[i] : "";
        // After "--" everything is a text, also another "--" or something that looks like a
        // switch.
        if (ended) {
            o.texts.push_back(arg);
            continue;
        }
        if (arg == "--") {
            ended = true;
            continue;
        }
        if (arg.rfind("--", 0) == 0) {
            // Splits at the first "=", so the value may hold more of them: "--text=a=b" gives the
            // name "text" and the value "a=b".
            const std::size_t eq = arg.find('=');
            const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            const std::string shown = "--" + name;
            if (isValued(name)) {
                std::string value;
                if (eq != std::string::npos) {
                    // "--columns=" passes an empty value on, which differs from giving none: only
                    // without "=" is the next argument taken.
                    value = arg.substr(eq + 1);
                } else if (i + 1 < argc && argv[i + 1]) {
                    value = argv[++i];
                } else {
                    *error = consoleFormat(IDS_NEEDSVALUE, shown.c_str());
                    return kUsageError;
                }
                if (const int rc = setValued(o, name, value, shown, error); rc != 0)
                    return rc;
                continue;
            }
            bool known = false;
            for (const Flag& f : kFlags)
                if (name == f.name) {
                    known = true;
                    if (eq != std::string::npos) {
                        *error = consoleFormat(IDS_TAKESNOVALUE, shown.c_str());
                        return kUsageError;
                    }
                    f.set(o);
                }
            if (!known) {
                *error = consoleFormat(IDS_UNKNOWNOPTION, shown.c_str());
                return kUsageError;
            }
            continue;
        }
        // A lone "-" is too short for this and falls through to the texts, where it can serve as a
        // filespec.
        if (arg.size() >= 2 && arg[0] == '-') {
            if (const int rc = parseShortOptions(o, argc, argv, &i, error); rc != 0)
                return rc;
            continue;
        }
        // An argument that begins with "/" but is no exact switch, such as a host path, also ends
        // up among the texts.
        if (arg[0] == '/' && isSwitch(arg)) {
            o.switches.push_back(arg);
            continue;
        }
        o.texts.push_back(arg);
    }
    return 0;
}

// With "*.c" and "foo" the result is "*.c", since "foo" is the search text. Once -e or -f has
// given one, both are filespecs.
std::vector<std::string> filespecs(const VdlcOptions& o)
{
    // The test for no texts also protects the end() - 1 below.
    if (!o.given.empty() || !o.textFiles.empty() || o.texts.empty())
        return o.texts;
    return {o.texts.begin(), o.texts.end() - 1};
}

int applyFilespec(const std::string& spec, std::string* error)
{
    std::string dosSpec = spec;
    // Rewrites dosSpec in place; spec keeps the user's spelling for the message.
    if (!filespecFromHost(dosSpec)) {
        *error = consoleFormat(IDS_NOTDOSPATH, spec.c_str());
        return -1;
    }
    // Measured after the conversion, as the DOS form is what gets stored, with one byte kept for
    // the NUL. A longer one is refused, not cut, since a cut path would name something else.
    if (dosSpec.size() > sizeof Settings.LastPath - 1) {
        *error = consoleFormat(IDS_SPECTOOLONG, static_cast<int>(sizeof Settings.LastPath - 1));
        return -1;
    }
    copyBounded(Settings.LastPath, dosSpec.c_str(), sizeof Settings.LastPath - 1);
    return 0;
}

// Returns the CMD_ bits met, or -1 with the message. On -1 some globals may already have changed,
// so the search should not go on with them.
int applyOptions(const VdlcOptions& o, std::string* error)
{
    // parseCommandLine gets the shape of a main argument list, so the first entry is the program's
    // name. The pointers lead into o.switches, which must stay unchanged during the call.
    std::vector<const char*> args{"vdlc"};
    for (const std::string& s : o.switches)
        args.push_back(s.c_str());
    int met = parseCommandLine(static_cast<int>(args.size()), args.data());

    // The -e texts come first and those of the files after them, whatever the order on the command
    // line.
    std::vector<std::string> searchTexts = o.given;
    for (const std::string& name : o.textFiles)
        if (!readTextFile(name, &searchTexts, error))
            return -1;
    if (!o.texts.empty() && o.given.empty() && o.textFiles.empty())
        searchTexts.push_back(o.texts.back());
    // All lengths are checked before any text is stored, so a text too long leaves the old search
    // text in place.
    for (const std::string& text : searchTexts)
        if (text.size() > sizeof Settings.LastSearch - 1) {
            *error = consoleFormat(IDS_TEXTTOOLONG, static_cast<int>(sizeof Settings.LastSearch - 1));
            return -1;
        }
    if (!searchTexts.empty()) {
        // The first text goes to the fixed buffer of the settings, the others to MoreTexts, which
        // is replaced and so becomes empty when there is just one.
        copyBounded(Settings.LastSearch, searchTexts.front().c_str(), sizeof Settings.LastSearch - 1);
        MoreTexts.assign(searchTexts.begin() + 1, searchTexts.end());
        met |= CMD_TEXT;
    }
    // Only the first filespec is set here; each further one needs its own applyFilespec call.
    // Without one, LastPath stays as it was.
    if (const std::vector<std::string> specs = filespecs(o); !specs.empty())
        if (applyFilespec(specs.front(), error) != 0)
            return -1;

    // An option has three states: not given leaves the bit as the settings have it, true sets it,
    // false clears it. Other bits of IncFlags are kept.
    auto bit = [](const std::optional<bool>& on, std::uint16_t mask) {
        if (on)
            Settings.IncFlags = static_cast<std::int16_t>(*on ? (Settings.IncFlags | mask) : (Settings.IncFlags & ~mask));
    };
    bit(o.readOnly, dos::kAttrReadOnly);
    bit(o.hidden, dos::kAttrHidden);
    bit(o.system, dos::kAttrSystem);
    bit(o.directories, dos::kAttrDirectory);
    bit(o.normal, dos::kAttrArchived);
    // Tests whether the option was given, not its value, so "--columns=none" does store a 0.
    if (o.listFlags)
        Settings.ListFlags = static_cast<std::int16_t>(*o.listFlags);
    if (o.onePerLine)
        Settings.OnePerLine = *o.onePerLine ? 1 : 0;
    if (o.sortOpts)
        Settings.SortOpts = static_cast<std::int16_t>(*o.sortOpts);
    if (o.sortOrder)
        Settings.SortOrder = static_cast<std::int16_t>(*o.sortOrder);
    if (o.fileFirst)
        Settings.FileFirst = static_cast<std::int16_t>(*o.fileFirst);
    // A bound consists of its value and its bit in CriteriaFlags, so both are written. Bits of
    // bounds not given are left alone.
    if (o.dateAfter) {
        App.DateAfter = *o.dateAfter;
        App.CriteriaFlags |= CRIT_DATEAFTER;
    }
    if (o.dateBefore) {
        App.DateBefore = *o.dateBefore;
        App.CriteriaFlags |= CRIT_DATEBEFORE;
    }
    if (o.minSize) {
        App.MinSize = *o.minSize;
        App.CriteriaFlags |= CRIT_MINSIZE;
    }
    if (o.maxSize) {
        App.MaxSize = *o.maxSize;
        App.CriteriaFlags |= CRIT_MAXSIZE;
    }
    if (o.threads)
        SearchThreads = *o.threads;
    // The option can only turn the use of indexes off; without it the setting decides.
    if (o.noIndex)
        Settings.UseIndexes = 0;
    if (o.indexFile)
        vindex::IndexFileOverride = *o.indexFile;
    // On a console the bell is noise: it rings when asked for, whatever the profile says.
    if (o.encoding)
        FileEncoding = *o.encoding;
    // Written in either case, unlike the settings above, which change only when their option was
    // given.
    Settings.Sound = o.bell ? 1 : 0;
    return met;
}
