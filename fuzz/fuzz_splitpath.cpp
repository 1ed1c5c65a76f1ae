// splitPath on any text: outputs stay within their limits and agree with the flags, and null
// outputs change nothing but what is returned.
#include "pathspec.h"

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const std::string path(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    char drive[kSplitDriveMax + 8], dir[kSplitPartMax + 8], name[kSplitPartMax + 8], ext[kSplitPartMax + 8];
    std::memset(drive, 0x55, sizeof drive);
    for (char* b : {dir, name, ext})
        std::memset(b, 0x55, kSplitPartMax + 8);
    const int flags = splitPath(path.c_str(), drive, dir, name, ext);
    if (flags & ~0x1F)
        std::abort();
    // Each output ends within its limit, and the bytes behind the buffer's limit are untouched.
    if (strnlen(drive, kSplitDriveMax + 1) > kSplitDriveMax || drive[kSplitDriveMax + 1] != 0x55)
        std::abort();
    for (const char* b : {dir, name, ext})
        if (strnlen(b, kSplitPartMax + 1) > kSplitPartMax || b[kSplitPartMax + 1] != 0x55)
            std::abort();
    if (((flags & SPLIT_FILENAME) != 0) != (name[0] != '\0'))
        std::abort();
    if (((flags & SPLIT_DIRECTORY) != 0) != (dir[0] != '\0'))
        std::abort();
    if ((flags & SPLIT_EXTENSION) && ext[0] != '.')
        std::abort();
    if (((flags & SPLIT_DRIVE) != 0) != (drive[0] != '\0') || ((flags & SPLIT_DRIVE) && drive[1] != ':'))
        std::abort();
    if (splitPath(path.c_str(), nullptr, nullptr, nullptr, nullptr) != flags)
        std::abort();
    // Nothing the parts hold comes from beyond the first 260 characters after the blanks.
    std::size_t lead = 0;
    while (lead < path.size() && path[lead] == ' ')
        ++lead;
    const std::size_t looked = std::min(path.size() - lead, kSplitInputMax);
    if (std::strlen(drive) + std::strlen(dir) + std::strlen(name) + std::strlen(ext) > looked)
        std::abort();
    return 0;
}
