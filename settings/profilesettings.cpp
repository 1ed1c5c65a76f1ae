#include "profilesettings.h"

#include "exclude.h"
#include "os2prf.h"
#include "pathspec.h"
#include "settingswindow.h"
#include "sharedrecords.h"
#include "textdecode.h"

#include <cstring>
#include <string>
#include <vector>

const char* const kAppName = "Vandrel";
const char* const kIniPathKey = "IniPath";
const char* const kWindowPositionKey = "WindowPosition";

char ProfilePath[256] = "";
std::int32_t SaveSettingsAtStart = 0;
std::int32_t SaveSettingsInProfile = 0;

namespace {

// The integer keys of the private profile, in the order they are read. A 16-bit field takes the
// low 16 bits of what is stored, and is written sign-extended.
struct IntegerKey {
    const char* key;
    std::int32_t defaultValue;
    std::int32_t SearchSettings::*wide;
    std::int16_t SearchSettings::*narrow;
    bool storedWithAll;   // SaveSettings is written on its own rule
};

constexpr IntegerKey kIntegerKeys[] = {
    {"Recurse", 1, &SearchSettings::Recurse, nullptr, true},
    {"IgnoreCase", 1, &SearchSettings::IgnoreCase, nullptr, true},
    {"Sound", 1, &SearchSettings::Sound, nullptr, true},
    {"SaveSettings", 1, &SearchSettings::SaveSettings, nullptr, false},
    {"OnePerLine", 0, &SearchSettings::OnePerLine, nullptr, true},
    {"IncFlags", 55, nullptr, &SearchSettings::IncFlags, true},
    {"ListFlags", 11, nullptr, &SearchSettings::ListFlags, true},
    {"SortOpts", 0, nullptr, &SearchSettings::SortOpts, true},
    {"SortOrder", 0, nullptr, &SearchSettings::SortOrder, true},
    {"FileFirst", 0, nullptr, &SearchSettings::FileFirst, true},
    // Ours: absent in the profiles of earlier versions, which then load with these defaults.
    {"RegularExpression", 0, &SearchSettings::RegularExpression, nullptr, true},
    {"WholeWords", 0, &SearchSettings::WholeWords, nullptr, true},
    {"UseIndexes", 1, &SearchSettings::UseIndexes, nullptr, true},
    {"PathStyle", -1, &SearchSettings::PathStyle, nullptr, true},
};

struct TextKey {
    const char* key;
    const char* defaultText;
    char* (*field)(SearchSettings&);
    std::size_t size;   // of the field, with its NUL
};

const TextKey kTextKeys[] = {
    {"LastSearch", "", [](SearchSettings& s) { return s.LastSearch; }, sizeof(SearchSettings::LastSearch)},
    {"LastPath", "", [](SearchSettings& s) { return s.LastPath; }, sizeof(SearchSettings::LastPath)},
    {"Editor", "E.EXE", [](SearchSettings& s) { return s.Editor; }, sizeof(SearchSettings::Editor)},
};

// The engine's settings that are no fields of SearchSettings, stored as texts of any length.
struct EngineKey {
    const char* key;
    const char* defaultText;
    std::string (*get)();
    void (*set)(std::string_view text);
};

const EngineKey kEngineKeys[] = {
    {"Exclude", "", [] { return joinExcludes(ExcludePatterns); }, [](std::string_view t) { setExcludes(t); }},
    // An encoding this program does not know is read as the default.
    {"Encoding", "auto", [] { return std::string(textEncodingName(FileEncoding)); },
     [](std::string_view t) {
         TextEncoding e = TextEncoding::Auto;
         FileEncoding = parseTextEncoding(t, &e) ? e : TextEncoding::Auto;
     }},
};

struct ColourKey {
    const char* key;
    std::uint32_t defaultValue;
    std::uint32_t SearchSettings::*colour;
    std::int32_t SearchSettings::*set;
};

constexpr ColourKey kColourKeys[] = {
    {"BackgroundColor", 0xFFFFFF, &SearchSettings::BackgroundColor, &SearchSettings::BackgroundColorSet},
    {"ForegroundColor", 0, &SearchSettings::ForegroundColor, &SearchSettings::ForegroundColorSet},
};

// Every write rewrites the profile file and waits for the disk (twice): a store writes only the
// keys whose stored values differ, so that ending the program does not wait for a dozen
// rewrites of what is there already. True when the profile holds the text afterwards.
bool writeText(HINI ini, const char* app, const char* key, const char* text)
{
    char stored[512];
    const char absent[] = "\x01";   // no stored text begins with this
    PrfQueryProfileString(ini, app, key, absent, stored, sizeof stored);
    if (std::strlen(text) < sizeof stored - 1 && std::strcmp(stored, text) == 0)
        return true;
    return PrfWriteProfileString(ini, app, key, text);
}

bool writeInteger(HINI ini, const char* app, const char* key, std::int32_t value)
{
    return writeText(ini, app, key, std::to_string(value).c_str());
}

// The colour is stored as its four bytes, least significant first, whatever the host's order.
bool writeColour(HINI ini, const char* app, const ColourKey& c)
{
    const std::uint32_t v = Settings.*c.colour;
    const unsigned char bytes[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                    static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    unsigned char stored[4];
    std::uint32_t size = 0;
    if (PrfQueryProfileSize(ini, app, c.key, &size) && size == 4 &&
        PrfQueryProfileData(ini, app, c.key, stored, &size) && size == 4 &&
        std::memcmp(stored, bytes, 4) == 0)
        return true;
    return PrfWriteProfileData(ini, app, c.key, bytes, 4);
}

void readColour(HINI ini, const char* app, const ColourKey& c)
{
    Settings.*c.colour = c.defaultValue;
    Settings.*c.set = 0;
    std::uint32_t size = 0;
    unsigned char bytes[4];
    if (!PrfQueryProfileSize(ini, app, c.key, &size) || size != 4)
        return;
    if (!PrfQueryProfileData(ini, app, c.key, bytes, &size) || size != 4)
        return;
    Settings.*c.colour = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8
        | static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    Settings.*c.set = 1;
}

}  // namespace

bool readIniPath(const char* appName)
{
    PrfQueryProfileString(HINI_USERPROFILE, appName, kIniPathKey, "", ProfilePath, sizeof ProfilePath);
    return ProfilePath[0] != '\0';
}

bool loadSettings(SettingsWindow* window, const char* appName, bool readOnly)
{
    const bool restored = window && window->restoreWindowPos(appName, kWindowPositionKey);
    HINI ini = readOnly ? os2::openProfileReadOnly(ProfilePath) : PrfOpenProfile(0, ProfilePath);
    if (!ini)
        return restored;
    for (const IntegerKey& k : kIntegerKeys) {
        const std::int32_t v = PrfQueryProfileInt(ini, appName, k.key, k.defaultValue);
        if (k.wide)
            Settings.*k.wide = v;
        else
            Settings.*k.narrow = static_cast<std::int16_t>(v);
    }
    SaveSettingsAtStart = Settings.SaveSettings;
    SaveSettingsInProfile = Settings.SaveSettings;
    for (const TextKey& k : kTextKeys) {
        // A stored text too long for its field is not taken: cut, a filespec could name a parent
        // directory and a search text find what was not asked for.
        std::uint32_t size = 0;
        if (PrfQueryProfileSize(ini, appName, k.key, &size) && size > k.size)
            std::strcpy(k.field(Settings), k.defaultText);
        else
            PrfQueryProfileString(ini, appName, k.key, k.defaultText, k.field(Settings), static_cast<std::uint32_t>(k.size));
    }
    for (const EngineKey& k : kEngineKeys) {
        std::uint32_t size = 0;
        std::vector<char> text(1, '\0');
        if (PrfQueryProfileSize(ini, appName, k.key, &size))
            text.resize(size + 1, '\0');
        PrfQueryProfileString(ini, appName, k.key, k.defaultText, text.data(), static_cast<std::uint32_t>(text.size()));
        k.set(text.size() > 1 ? std::string_view(text.data()) : std::string_view(k.defaultText));
    }
    for (const ColourKey& c : kColourKeys)
        readColour(ini, appName, c);
    PrfCloseProfile(ini);
    return restored;
}

bool storeSettings(SettingsWindow* window, const char* appName, bool all)
{
    if (!all && Settings.SaveSettings == SaveSettingsAtStart)
        return true;
    if (window)
        window->storeWindowPos(appName, kWindowPositionKey);
    HINI ini = PrfOpenProfile(0, ProfilePath);
    if (!ini)
        return false;
    // The first write that fails ends the store: the next would fail for the same reason.
    bool ok = true;
    if (Settings.SaveSettings != SaveSettingsInProfile) {
        ok = writeInteger(ini, appName, "SaveSettings", Settings.SaveSettings);
        if (ok)
            SaveSettingsInProfile = Settings.SaveSettings;
    }
    if (all && ok) {
        for (const IntegerKey& k : kIntegerKeys)
            if (ok && k.storedWithAll)
                ok = writeInteger(ini, appName, k.key, k.wide ? Settings.*k.wide : Settings.*k.narrow);
        if (window) {
            // The fields' texts when they fit; a longer one (which no search took) leaves the
            // setting as it is rather than store it cut.
            const std::string search = window->queryItemText(SettingsWindow::kTextCombo, sizeof Settings.LastSearch);
            const std::string path = window->queryItemText(SettingsWindow::kFilesCombo, sizeof Settings.LastPath);
            if (search.size() < sizeof Settings.LastSearch)
                std::memcpy(Settings.LastSearch, search.c_str(), search.size() + 1);
            if (path.size() < sizeof Settings.LastPath)
                std::memcpy(Settings.LastPath, path.c_str(), path.size() + 1);
        }
        for (const TextKey& k : kTextKeys)
            ok = ok && writeText(ini, appName, k.key, k.field(Settings));
        for (const EngineKey& k : kEngineKeys)
            ok = ok && writeText(ini, appName, k.key, k.get().c_str());
        for (const ColourKey& c : kColourKeys) {
            std::uint32_t size = 0;
            if (ok && Settings.*c.set == 1)
                ok = writeColour(ini, appName, c);
            else if (ok && PrfQueryProfileSize(ini, appName, c.key, &size) && size > 0)
                ok = PrfWriteProfileData(ini, appName, c.key, nullptr, 0);   // back to the desktop's
        }
    }
    PrfCloseProfile(ini);
    return ok;
}

void resetSettings(SettingsWindow* window, const char* appName)
{
    const SearchSettings defaults;
    std::strcpy(Settings.Editor, defaults.Editor);
    Settings.Sound = defaults.Sound;
    Settings.OnePerLine = defaults.OnePerLine;
    Settings.IncFlags = defaults.IncFlags;
    Settings.ListFlags = defaults.ListFlags;
    Settings.SortOpts = defaults.SortOpts;
    Settings.FileFirst = defaults.FileFirst;
    Settings.PathStyle = defaults.PathStyle;
    Settings.IgnoreCase = 1;
    Settings.Recurse = 1;
    Settings.RegularExpression = 0;
    Settings.WholeWords = 0;
    // The list's own colours and font go too: the window's are removed below.
    Settings.BackgroundColorSet = 0;
    Settings.ForegroundColorSet = 0;
    EntireDrive = 0;
    FirstOnly = 0;
    if (window) {
        window->setCheck(SettingsWindow::kIgnoreCaseCheck, true);
        window->setCheck(SettingsWindow::kSubdirsCheck, true);
        window->setCheck(SettingsWindow::kEntireDriveCheck, false);
        window->setCheck(SettingsWindow::kFirstOnlyCheck, false);
        window->setCheck(SettingsWindow::kRegexCheck, false);
        window->setCheck(SettingsWindow::kWholeWordsCheck, false);
    }
    storeSettings(window, appName, true);
    PrfWriteProfileData(HINI_USERPROFILE, appName, kWindowPositionKey, nullptr, 0);
    if (window)
        window->removePresParams();
}
