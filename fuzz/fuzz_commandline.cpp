// parseCommandLine on any argument vector (the input's NUL-separated parts): every field it
// fills stays NUL-terminated within its size, and the flags name only what exists.
#include "commandline.h"
#include "fuzzsupport.h"
#include "sharedrecords.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    fuzzsupport::treeRoot();
    std::vector<std::string> args{"vdl2"};
    std::string part;
    // The name is already in args, so at most 199 parts are split off here; the push after the
    // loop can make 201 arguments.
    for (std::size_t i = 0; i < size && args.size() < 200; ++i) {
        if (data[i] == 0) {
            args.push_back(part);
            part.clear();
        } else {
            part += static_cast<char>(data[i]);
        }
    }
    // The last part has no NUL to end it: "a" gives one argument, "a", and empty input gives one
    // empty argument.
    args.push_back(part);
    // Pointers are taken only once args is complete, as growing it could move the strings and
    // leave them dangling.
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());

    resetSharedRecords();
    dos::setDefaultDisk(4);
    std::strcpy(DriveList, "D");
    std::strcpy(StartDir, "D:\\");
    const int flags = parseCommandLine(static_cast<int>(argv.size()), argv.data());
    constexpr int known = CMD_SUBDIRS | CMD_IGNORECASE | CMD_DRIVES | CMD_ENTIREDRIVE | CMD_FIRSTONLY | CMD_TEXT
                          | CMD_USAGE | CMD_TEXTTOOLONG | CMD_SPECTOOLONG;
    if (flags & ~known)
        std::abort();
    // strnlen returns the full size when a field holds no NUL, without reading past it.
    if (strnlen(Settings.LastSearch, sizeof Settings.LastSearch) >= sizeof Settings.LastSearch
        || strnlen(Settings.LastPath, sizeof Settings.LastPath) >= sizeof Settings.LastPath
        || strnlen(DriveList, sizeof DriveList) >= sizeof DriveList
        || strnlen(StartDir, sizeof StartDir) >= sizeof StartDir)
        std::abort();
    // One test covers all four: a 2 among them leaves bit 1 set after the mask.
    if ((Settings.Recurse | Settings.IgnoreCase | EntireDrive | FirstOnly) & ~1)
        std::abort();
    if (StartDir[1] != ':' || StartDir[2] != '\\')
        std::abort();
    return 0;
}
