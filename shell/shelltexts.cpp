/*
 * Looks up the window's texts by id and builds the messages that carry a path or a cause. A lookup
 * first checks whether the id belongs to the engine or the result list and asks that module;
 * otherwise it searches the constant tables here. Strings and messages are kept apart, so an id
 * must go to the lookup of its own kind. registerShellTexts joins the same sources into two tables
 * for the window layer, which is why a text given to one route is also found by the other.
 */
#include "shelltexts.h"

#include "enginetexts.h"
#include "resultlisttexts.h"
#include "vdl2dlg.h"

#include "pm.h"
#include "vandrelversion.h"

#include <iterator>
#include <vector>

namespace {

// The order of the entries is free, because find compares ids one by one, but the order of the
// "%s" inside a text is not: storeFaultMessage puts the path into the first and the cause into the
// second, as in IDS_PROFILENOTUSED.
const StringResource kOwnStrings[] = {
    {IDS_WARNING, "Warning"},
    {IDS_MAINTITLE, "Vandrel for OS/2 (beta " VANDREL_VERSION ")"},
    {IDS_CLOSING, "Closing..."},
    {IDS_SEARCHCAPTION, "Search"},
    {IDS_STOPCAPTION, "Stop"},
    {IDS_INDEXING, "Indexing %s: %lu of %lu files"},
    {IDS_INDEXBUILT, "Index of %s built: %lu files, %lu always searched in full."},
    {IDS_INDEXSTOPPED, "Indexing stopped: the old index is kept."},
    {IDS_INDEXNOTREE, "%s: not a directory that can be indexed."},
    {IDS_INDEXNOTWRITTEN, "Index of %s not written: %s."},
    {IDS_PROGRESS, "Found %lu, Searching %s"},
    {IDS_SAVEALLTITLE, "Save all to file"},
    {IDS_SAVESELTITLE, "Save selected to file"},
    {IDS_SWITCHTITLE, "Vandrel"},
    {IDS_INIPATHTEXT, "Enter the full path (including drive) of the directory where the profile "
                      "(INI) file will be kept."},
    {IDS_STOREFAILED, "The settings could not be written to the profile %s: %s It was left as it was."},
    {IDS_PROFILENOTUSED, "The settings in %s are not used: %s"},
    {IDS_NOWORKERS, "The search could not start its threads: the system gives no more threads or address "
                    "space. The program ends."},
    {IDS_HELP,
     "Usage: vdl2 [/S] [/I] [/Dabc] [/E] [/1] [/?] [FILESPEC] [SEARCHTEXT]\n"
     "Opens the full edition of Vandrel, the file find and text search utility.\n"
     "With a SEARCHTEXT the search starts at once, in FILESPEC (a DOS path such as\n"
     "'C:\\home\\me\\src\\*.cpp') or in the filespec stored in the profile.\n"
     "\n"
     "  /S, /S-       search subdirectories, or not\n"
     "  /I, /I-       ignore the case of A-Z, or not\n"
     "  /Dabc         search drives A, B and C in turn\n"
     "  /E, /E-       search each drive from its root, with subdirectories, or not\n"
     "  /1, /1-       stop at the first match in each file, or not\n"
     "  /?            show these switches in the product information box\n"
     "  --help        print this text and exit\n"
     "  --version     print the version and exit\n"
     "\n"
     "\"-\" may stand for \"/\"; of a repeated switch the leftmost decides. C: is the\n"
     "root directory; further drives are mapped in\n"
     "$XDG_CONFIG_HOME/vandrel/drives.ini.\n"
     "Qt's options (-style NAME, -platform NAME, -reverse, ...) go to Qt.\n"
     "vdl2 needs a graphical session; vdlc searches on the console. See vdl2(1)."},
    {IDS_VERSION, "vdl2 (Vandrel) " VANDREL_VERSION},
    {IDS_NODISPLAY, "vdl2: no display (DISPLAY and WAYLAND_DISPLAY are unset); vdlc searches on the console"},
    {IDS_WRITTENTO, "Writing to file %s OK: %lu lines."},
};

const StringResource kOwnMessages[] = {
    {MSG_CLIPFAILED, "Copying data to clipboard failed."},
    {MSG_CANNOTOPEN, "Cannot open output file."},
    {MSG_OVERWRITE, "The file exists. Do you want to overwrite it?"},
    {MSG_OVERWRITELINK, "%s is a link to %s. Do you want to overwrite that file?"},
    {MSG_WRITEERROR, "Error writing file."},
    {MSG_COPYING, "Copying data to clipboard..."},
    {MSG_COPIED, "Copying data to clipboard OK."},
    {MSG_WRITING, "Writing to file..."},
    {MSG_WRITTEN, "Writing to file OK."},
};

// Ids the engine and the result list own; their texts come from those modules.
constexpr unsigned int kEngineStrings[] = {
    IDS_FILESFOUND, IDS_FILESSEARCHED, IDS_MATCHESFOUND, IDS_NOMATCHES,
    IDS_STOREFAULTFIRST + 0, IDS_STOREFAULTFIRST + 1, IDS_STOREFAULTFIRST + 2, IDS_STOREFAULTFIRST + 3,
    IDS_STOREFAULTFIRST + 4, IDS_STOREFAULTFIRST + 5, IDS_STOREFAULTFIRST + 6, IDS_STOREFAULTFIRST + 7,
    IDS_STOREFAULTFIRST + 8};
// An engine message left out of this list would read as "" from shellMessage and be absent from
// the registered table.
constexpr unsigned int kEngineMessages[] = {MSG_OUTOFSPACE, MSG_OUTOFMEMORY, MSG_TEXTTOOLONG, MSG_SPECTOOLONG,
                                             MSG_NODIRECTORY, MSG_STOPPED, MSG_FEWERTHREADS};
constexpr unsigned int kListStrings[] = {IDS_REFILLING, IDS_REFILLFULL};

// A linear search in which the first entry with the id wins; an unknown id gives "", never a null
// pointer, so the result can go straight into a string.
const char* find(const StringResource* table, std::size_t count, unsigned int id)
{
    for (std::size_t i = 0; i < count; ++i)
        if (table[i].id == id)
            return table[i].text;
    return "";
}

}  // namespace

const char* shellString(unsigned int id)
{
    // The id lists are searched before the own table, so an own entry with the same id would be
    // hidden.
    for (unsigned int e : kEngineStrings)
        if (e == id)
            return engineText(static_cast<int>(id));
    for (unsigned int l : kListStrings)
        if (l == id)
            return resultListText(static_cast<int>(id));
    return find(kOwnStrings, std::size(kOwnStrings), id);
}

const char* shellMessage(unsigned int id)
{
    for (unsigned int e : kEngineMessages)
        if (e == id)
            return engineText(static_cast<int>(id));
    return find(kOwnMessages, std::size(kOwnMessages), id);
}

// `path` must not be null, since fillIn takes it as a string_view.
std::string storeFaultMessage(unsigned int formatId, const char* path, dos::StoreFault fault)
{
    // A failure that left no cause of its own (a handle the port refused) reads as a write error.
    if (fault == dos::StoreFault::None)
        fault = dos::StoreFault::WriteError;
    // Causes count from 1 and their texts from IDS_STOREFAULTFIRST, so a fault of value 3 reads
    // text IDS_STOREFAULTFIRST + 2. The engine list covers offsets 0 to 8, that is faults 1 to 9;
    // a new fault needs its id there too, or its cause comes out empty.
    const unsigned int cause = IDS_STOREFAULTFIRST + static_cast<unsigned int>(fault) - 1;
    return fillIn(shellString(formatId), {path, shellString(cause)});
}

std::string fillIn(std::string_view format, std::initializer_list<std::string_view> texts)
{
    // The texts may hold "%" themselves, so no printf-style formatting sees them.
    std::string out;
    auto next = texts.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        // At the last character compare sees one character and cannot match. Once the texts are
        // used up, a further "%s" is copied as it stands, and so is "%lu" at any time.
        if (format.compare(i, 2, "%s") == 0 && next != texts.end()) {
            out += *next++;
            // Skips the "s"; the loop's own step has already been counted for the "%".
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

void registerShellTexts()
{
    // The registry keeps pointers to the tables, so the combined ones live as long as the program.
    static std::vector<StringResource> strings, messages;
    // A repeated call registers the same tables again without adding entries twice, which could
    // also move the storage the registry points to.
    if (strings.empty()) {
        for (unsigned int id : kEngineStrings)
            strings.push_back({id, engineText(static_cast<int>(id))});
        for (unsigned int id : kListStrings)
            strings.push_back({id, resultListText(static_cast<int>(id))});
        strings.insert(strings.end(), std::begin(kOwnStrings), std::end(kOwnStrings));
        for (unsigned int id : kEngineMessages)
            messages.push_back({id, engineText(static_cast<int>(id))});
        messages.insert(messages.end(), std::begin(kOwnMessages), std::end(kOwnMessages));
    }
    WinRegisterStringTable(strings.data(), strings.size());
    WinRegisterMessageTable(messages.data(), messages.size());
}
