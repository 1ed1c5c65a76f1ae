#include "commandline.h"

#include "dos.h"
#include "pathspec.h"
#include "sharedrecords.h"

#include <cstring>

namespace {

// The third character of an on/off switch: "-" turns it off, anything else (or none) on.
std::int32_t switchValue(const char* arg)
{
    return arg[2] == '-' ? 0 : 1;
}

}  // namespace

int parseCommandLine(int argc, const char* const* argv)
{
    int met = 0;
    bool searchTextSet = false;
    // Right to left: of repeated switches the leftmost is applied last and decides.
    for (int i = argc - 1; i >= 1; --i) {
        const char* arg = argv[i];
        if (!arg)
            continue;
        if (arg[0] == '/' || arg[0] == '-') {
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
        } else if (length < sizeof Settings.LastPath) {
            std::memcpy(Settings.LastPath, arg, length + 1);
        } else {
            met |= CMD_SPECTOOLONG;
        }
    }
    return met;
}
