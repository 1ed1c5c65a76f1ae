// vdlw's settings file: section "Vandrel" of vdlw.ini in the Windows directory.
#include "winsettings.h"

#include "vdlwres.h"
#include "win16.h"

#include <cstring>

namespace vdlw {

using namespace win16;

// Keeps the one Settings object in step with the ini file. Loading fills its fields key by key,
// with a default for a missing key; saving writes them back under the same keys, so both functions
// must agree on names and number format.
WinSettings Settings;

namespace {

// The search text keeps its 127 characters; the viewer and the filespec are as long as a host
// path allows.
std::string readText(const char* key, const char* defaultValue, std::size_t limit)
{
    // One byte more than limit holds the terminating zero: a limit of 127 gives a 128-byte buffer.
    std::string buffer(limit + 1, '\0');
    GetPrivateProfileString(kIniSection, key, defaultValue, buffer.data(), static_cast<int>(buffer.size()), kIniFile);
    // Cuts the zero padding, so that the string's size is the text's length.
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

bool writeNumber(const char* key, int value)
{
    // Room for the longest int, 11 characters with its sign, and the zero.
    char buffer[16];
    wsprintf(buffer, "%d", value);
    return WritePrivateProfileString(kIniSection, key, buffer, kIniFile) != FALSE;
}

}  // namespace

void loadWinSettings()
{
    Settings.ChkDirs = static_cast<std::uint16_t>(GetPrivateProfileInt(kIniSection, "ChkDirs", 0, kIniFile));
    Settings.ChkCase = static_cast<std::uint16_t>(GetPrivateProfileInt(kIniSection, "ChkCase", 0, kIniFile));
    // 39 is 0x27, the attribute bits read-only 1, hidden 2, system 4 and archive 32.
    Settings.IncFlags = static_cast<std::uint16_t>(GetPrivateProfileInt(kIniSection, "IncFlags", 39, kIniFile));
    Settings.BrowserName = readText("BrowserName", "NOTEPAD.EXE", kMaxFilespec);
    Settings.LastSearch = readText("LastSearch", "", 127);
    Settings.LastPath = readText("LastPath", "", kMaxFilespec);
}

bool saveWinSettings()
{
    // The signed cast writes 40000 as -25536; the unsigned cast on loading maps that back to
    // 40000.
    bool ok = writeNumber("ChkDirs", static_cast<std::int16_t>(Settings.ChkDirs));
    // The write stands left of && so that it runs even after an earlier one failed.
    ok = writeNumber("IncFlags", static_cast<std::int16_t>(Settings.IncFlags)) && ok;
    ok = writeNumber("ChkCase", static_cast<std::int16_t>(Settings.ChkCase)) && ok;
    ok = WritePrivateProfileString(kIniSection, "BrowserName", Settings.BrowserName.c_str(), kIniFile) && ok;
    ok = WritePrivateProfileString(kIniSection, "LastSearch", Settings.LastSearch.c_str(), kIniFile) && ok;
    ok = WritePrivateProfileString(kIniSection, "LastPath", Settings.LastPath.c_str(), kIniFile) && ok;
    return ok;
}

}  // namespace vdlw
