#include "shelltexts.h"

#include "enginetexts.h"
#include "resultlisttexts.h"
#include "vdl2dlg.h"

#include "pm.h"
#include "vandrelversion.h"

#include <iterator>
#include <vector>

namespace {

const StringResource kOwnStrings[] = {
    {IDS_WARNING, "Warning"},
    {IDS_MAINTITLE, "Vandrel for OS/2 (beta " VANDREL_VERSION ")"},
    {IDS_CLOSING, "Closing..."},
    {IDS_SEARCHCAPTION, "Search"},
    {IDS_STOPCAPTION, "Stop"},
    {IDS_PROGRESS, "Found %lu, Searching %s"},
    {IDS_SAVEALLTITLE, "Save all to file"},
    {IDS_SAVESELTITLE, "Save selected to file"},
    {IDS_SWITCHTITLE, "Vandrel"},
    {IDS_INIPATHTEXT, "Enter the full path (including drive) of the directory where the profile "
                      "(INI) file will be kept."},
    {IDS_STOREFAILED, "The settings could not be written to the profile %s: it is read-only, cannot be read, "
                      "or is not a profile. It was left as it was."},
};

const StringResource kOwnMessages[] = {
    {MSG_CLIPFAILED, "Copying data to clipboard failed."},
    {MSG_CANNOTOPEN, "Cannot open output file."},
    {MSG_OVERWRITE, "The file exists. Do you want to overwrite it?"},
    {MSG_WRITEERROR, "Error writing file."},
    {MSG_COPYING, "Copying data to clipboard..."},
    {MSG_COPIED, "Copying data to clipboard OK."},
    {MSG_WRITING, "Writing to file..."},
    {MSG_WRITTEN, "Writing to file OK."},
};

// Ids the engine and the result list own; their texts come from those modules.
constexpr unsigned int kEngineStrings[] = {IDS_FILESFOUND, IDS_FILESSEARCHED, IDS_MATCHESFOUND,
                                            IDS_NOMATCHES};
constexpr unsigned int kEngineMessages[] = {MSG_OUTOFSPACE, MSG_OUTOFMEMORY, MSG_TEXTTOOLONG, MSG_SPECTOOLONG};
constexpr unsigned int kListStrings[] = {IDS_REFILLING, IDS_REFILLFULL};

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

void registerShellTexts()
{
    // The registry keeps pointers to the tables, so the combined ones live as long as the program.
    static std::vector<StringResource> strings, messages;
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
