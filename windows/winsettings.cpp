// vdlw's settings file: section "Vandrel" of vdlw.ini in the Windows directory.
#include "winsettings.h"

#include "vdlwres.h"
#include "win16.h"

namespace vdlw {

using namespace win16;

WinSettings Settings;

namespace {

std::string readText(const char* key, const char* defaultValue)
{
    char buffer[128];
    GetPrivateProfileString(kIniSection, key, defaultValue, buffer, sizeof buffer, kIniFile);
    return buffer;
}

bool writeNumber(const char* key, int value)
{
    char buffer[16];
    wsprintf(buffer, "%d", value);
    return WritePrivateProfileString(kIniSection, key, buffer, kIniFile) != FALSE;
}

}  // namespace

void loadWinSettings()
{
    Settings.ChkDirs = static_cast<std::uint16_t>(GetPrivateProfileInt(kIniSection, "ChkDirs", 0, kIniFile));
    Settings.ChkCase = static_cast<std::uint16_t>(GetPrivateProfileInt(kIniSection, "ChkCase", 0, kIniFile));
    Settings.IncFlags = static_cast<std::uint16_t>(GetPrivateProfileInt(kIniSection, "IncFlags", 39, kIniFile));
    Settings.BrowserName = readText("BrowserName", "NOTEPAD.EXE");
    Settings.LastSearch = readText("LastSearch", "");
    Settings.LastPath = readText("LastPath", "");
}

bool saveWinSettings()
{
    bool ok = writeNumber("ChkDirs", static_cast<std::int16_t>(Settings.ChkDirs));
    ok = writeNumber("IncFlags", static_cast<std::int16_t>(Settings.IncFlags)) && ok;
    ok = writeNumber("ChkCase", static_cast<std::int16_t>(Settings.ChkCase)) && ok;
    ok = WritePrivateProfileString(kIniSection, "BrowserName", Settings.BrowserName.c_str(), kIniFile) && ok;
    ok = WritePrivateProfileString(kIniSection, "LastSearch", Settings.LastSearch.c_str(), kIniFile) && ok;
    ok = WritePrivateProfileString(kIniSection, "LastPath", Settings.LastPath.c_str(), kIniFile) && ok;
    return ok;
}

}  // namespace vdlw
