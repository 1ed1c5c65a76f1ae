#include "commandline.h"

#include "dos.h"
#include "exclude.h"
#include "pathspec.h"
#include "sharedrecords.h"

#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// The third character of an on/off switch: "-" turns it off, anything else (or none) on.
std::int32_t switchValue(const char* arg)
{
    return arg[2] == '-' ? 0 : 1;
}

}  // namespace

bool isExactSwitch(std::string_view arg)
{
    if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-'))
        return false;
    const char key = static_cast<char>(std::toupper(static_cast<unsigned char>(arg[1])));
    if (key == 'D') {
        // Any drive list, even an empty one; letters alone keep it from a host path ("/data").
        for (char c : arg.substr(2))
            if (!std::isalpha(static_cast<unsigned char>(c)))
                return false;
        return true;
    }
    if (key == '?')
        return arg.size() == 2;
    if (key == 'X')
        return arg.size() >= 3 && arg[2] == ':';   // "/X:PATTERN" ("/X:" adds none)
    if (key != 'S' && key != 'I' && key != 'R' && key != 'W' && key != 'E' && key != '1')
        return false;
    return arg.size() == 2 || (arg.size() == 3 && arg[2] == '-');
}

bool filespecFromHost(std::string& spec)
{
    if (spec.empty() || spec[0] != '/')
        return true;
    std::string dosSpec;
    if (dos::dosPathFromHost(spec, &dosSpec) != 0)
        return false;
    // A final "/" says the path is a directory: without it a missing one ("/nonexistent/")
    // would be searched for as a name from its parent down.
    if (spec.size() > 1 && spec.back() == '/' && dosSpec.back() != '\\')
        dosSpec += '\\';
    spec = dosSpec;
    return true;
}

int parseCommandLine(int argc, const char* const* argv)
{
    int met = 0;
    bool searchTextSet = false;
    std::vector<std::string_view> excludes;
    // Right to left: of repeated switches the leftmost is applied last and decides.
    for (int i = argc - 1; i >= 1; --i) {
        const char* arg = argv[i];
        if (!arg)
            continue;
        if (arg[0] == '-' && arg[1] == '\0')
            continue;   // a dash alone names nothing
        if (arg[0] == '-' && !isExactSwitch(arg)) {
            met |= CMD_USAGE | CMD_BADSWITCH;
            continue;
        }
        if (isExactSwitch(arg)) {
            char key = arg[1];
            if (key >= 'a' && key <= 'z')
                key = static_cast<char>(key - 'a' + 'A');
            switch (key) {
            case 'S':
                Settings.Recurse = switchValue(arg);
                met |= CMD_SUBDIRS;
                break;
            case 'I':
                Settings.IgnoreCase = switchValue(arg);
                met |= CMD_IGNORECASE;
                break;
            case 'R':
                Settings.RegularExpression = switchValue(arg);
                met |= CMD_REGEX;
                break;
            case 'W':
                Settings.WholeWords = switchValue(arg);
                met |= CMD_WORDS;
                break;
            case 'E':
                EntireDrive = switchValue(arg);
                met |= CMD_ENTIREDRIVE;
                break;
            case '1':
                FirstOnly = switchValue(arg);
                met |= CMD_FIRSTONLY;
                break;
            case 'D': {
                copyBounded(DriveList, arg + 2, sizeof DriveList - 1);
                dos::upperAscii(DriveList);
                met |= CMD_DRIVES;
                const char letter = DriveList[0];
                if (letter >= 'A' && letter <= 'Z')
                    dos::setDefaultDisk(letter - 'A' + 1);   // an unknown drive changes nothing
                const std::string start = dos::currentDirText(0);
                copyBounded(StartDir, start.c_str(), sizeof StartDir - 1);
                break;
            }
            case 'X':
                // Read right to left, kept to be added in the order typed.
                if (arg[2] == ':') {
                    excludes.push_back(arg + 3);
                    met |= CMD_EXCLUDE;
                }
                break;
            case '?':
                met |= CMD_USAGE;
                break;
            default:
                break;   // unknown or missing: ignored without a message
            }
            continue;
        }
        met |= CMD_TEXT;
        // A text that does not fit its field is refused whole: a cut search text finds what was
        // not asked for, a cut filespec can name a parent directory.
        const std::size_t length = std::strlen(arg);
        if (!searchTextSet) {
            if (length < sizeof Settings.LastSearch)
                std::memcpy(Settings.LastSearch, arg, length + 1);
            else
                met |= CMD_TEXTTOOLONG;
            searchTextSet = true;
        } else {
            std::string spec = arg;
            filespecFromHost(spec);   // one no DOS path can write stays as typed, and is not found
            if (spec.size() < sizeof Settings.LastPath)
                std::memcpy(Settings.LastPath, spec.c_str(), spec.size() + 1);
            else
                met |= CMD_SPECTOOLONG;
        }
    }
    for (auto e = excludes.rbegin(); e != excludes.rend(); ++e)
        addExcludes(*e);
    return met;
}
