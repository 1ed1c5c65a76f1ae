/*
 * Turns a typed directory into the full path of the private profile, keeps it in ProfilePath and
 * records it in the system profile, from which readIniPath can fetch it again.
 */
#include "profilelocation.h"

#include "dos.h"
#include "os2prf.h"
#include "pathspec.h"
#include "profilesettings.h"

#include <cstring>

const char* const kProfileFileName = "VDL2.INI";

std::string suggestedProfileDirectory()
{
    std::string dir;
    if (dos::dosPathFromHost(dos::configDirectory(), &dir) != dos::kOk)
        return "C:\\OS2";
    return dir;
}

bool takeProfileDirectory(const char* appName, const char* typed)
{
    if (!typed || !*typed)
        return false;
    char text[256];
    copyBounded(text, typed, 255);
    std::string work = text;
    // Without a closing separator splitPath would take the last component for a file name, and
    // D:\TOOLS would give D:\VDL2.INI.
    if (work.back() != '\\' && work.back() != '/')
        work += '\\';
    char drive[kSplitDriveMax + 1];
    char dir[kSplitPartMax + 1];
    splitPath(work.c_str(), drive, dir, nullptr, nullptr);
    const std::string path = std::string(drive) + dir + kProfileFileName;
    copyBounded(ProfilePath, path.c_str(), sizeof ProfilePath - 1);
    PrfWriteProfileString(HINI_USERPROFILE, appName, kIniPathKey, ProfilePath);
    return true;
}
