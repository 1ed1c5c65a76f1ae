// vdlw's settings file: section "Vandrel" of vdlw.ini in the Windows directory.
#include "winsettings.h"

#include "vdlw.h"
#include "vdlwres.h"
#include "win16.h"

#include "dos.h"
#include "store.h"

#include <cstdio>
#include <cstring>
#include <string_view>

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

std::string numberText(std::uint16_t value)
{
    char buffer[16];
    wsprintf(buffer, "%d", static_cast<int>(static_cast<std::int16_t>(value)));
    return buffer;
}

// A message naming the settings file and the cause of its failure; a failure without a cause of
// its own reads as a write error.
std::string faultMessage(int formatId, dos::StoreFault fault)
{
    if (fault == dos::StoreFault::None)
        fault = dos::StoreFault::WriteError;
    char format[128], cause[128];
    LoadString(Instance, formatId, format, sizeof format);
    LoadString(Instance, IDS_STOREFAULTFIRST + static_cast<int>(fault) - 1, cause, sizeof cause);
    std::string name;
    if (dos::dosPathFromHost(profilePath(kIniFile), &name) != dos::kOk)
        name = profilePath(kIniFile);
    std::string text;
    const std::string_view f = format;
    for (std::size_t i = 0, n = 0; i < f.size(); ++i) {
        if (f.compare(i, 2, "%s") == 0 && n < 2) {
            text += n++ == 0 ? name : std::string(cause);
            ++i;
        } else {
            text += f[i];
        }
    }
    return text;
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
    // Every key in one replacement of the file: a program ended while it stores leaves the old
    // settings or the new ones, never some of each.
    const std::string dirs = numberText(Settings.ChkDirs), flags = numberText(Settings.IncFlags),
                      chkCase = numberText(Settings.ChkCase);
    return WritePrivateProfileKeys(kIniSection,
                                   {{"ChkDirs", dirs.c_str()},
                                    {"IncFlags", flags.c_str()},
                                    {"ChkCase", chkCase.c_str()},
                                    {"BrowserName", Settings.BrowserName.c_str()},
                                    {"LastSearch", Settings.LastSearch.c_str()},
                                    {"LastPath", Settings.LastPath.c_str()}},
                                   kIniFile)
           != FALSE;
}

void reportUnusableSettings()
{
    const dos::StoreFault fault = dos::settingsFileFault(profilePath(kIniFile));
    if (fault == dos::StoreFault::None)
        return;
    const std::string text = faultMessage(IDS_SETTINGSNOTUSED, fault);
    MessageBox(nullptr, text.c_str(), kTitle, MB_OK | MB_ICONHAND);
}

void reportFailedStore()
{
    const std::string text = faultMessage(IDS_SETTINGSNOTSTORED, dos::lastStoreFault());
    if (terminationRequested()) {
        std::fprintf(stderr, "vdlw: %s\n", text.c_str());
        return;
    }
    MessageBox(nullptr, text.c_str(), kTitle, MB_OK | MB_ICONHAND);
}

}  // namespace vdlw
