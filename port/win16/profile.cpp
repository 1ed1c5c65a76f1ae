// Stands in for the Windows settings-file functions; relies on POSIX files in port/dos's config directory.
#include "internal.h"

#include "dos.h"
#include "settingsline.h"
#include "store.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace win16 {
namespace {

// Settings files stay small; a larger file is not a settings file and is not read.
constexpr std::size_t kMaxProfileSize = 1 << 20;

std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line(text.substr(start, end - start));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// The lines of a settings file for reading a value; none when it cannot be read. A store replaces
// the file whole, so reading needs no lock (and never waits for one another program keeps).
std::vector<std::string> readLines(const std::string& path)
{
    std::string bytes;
    if (dos::readSettingsFile(path, kMaxProfileSize, &bytes) != 0)
        return {};
    return splitLines(bytes);
}

bool isSection(const std::string& line, std::string* name)
{
    const dos::SettingsLine fields = dos::readSettingsLine(line);
    if (fields.kind != dos::SettingsLine::Section)
        return false;
    *name = fields.name;
    return true;
}

// A line that begins with "[" is never a key, even when it is no section either.
bool isKey(const std::string& line, std::string* key, std::string* value)
{
    const dos::SettingsLine fields = dos::readSettingsLine(line);
    if (fields.kind != dos::SettingsLine::Entry || fields.name.starts_with('['))
        return false;
    *key = fields.name;
    *value = fields.value;
    return true;
}

// The value of a key; false when the section or key is missing.
bool lookUp(const char* section, const char* key, const char* file, std::string* value)
{
    if (!section || !key || !file)
        return false;
    bool inSection = false;
    std::string name, k, v;
    for (const std::string& line : readLines(profilePath(file))) {
        if (isSection(line, &name)) {
            inSection = strcasecmp(name.c_str(), section) == 0;
        } else if (inSection && isKey(line, &k, &v) && strcasecmp(k.c_str(), key) == 0) {
            // A value in double quotes is given without them.
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
                v = v.substr(1, v.size() - 2);
            *value = v;
            return true;
        }
    }
    return false;
}

}  // namespace

std::string profilePath(const char* file)
{
    std::string name = file ? file : "";
    if (name.find('/') != std::string::npos)
        return name;
    if (name.find('\\') != std::string::npos || (name.size() > 1 && name[1] == ':')) {
        std::string host;
        if (dos::hostPath(name, &host) == 0)
            return host;
    }
    return dos::configDirectory() + "/" + name;
}

UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* file)
{
    std::string value;
    if (!lookUp(section, key, file, &value))
        return static_cast<UINT>(defaultValue);
    // The leading decimal digits; none gives 0. A minus sign in front is taken too, so that a
    // 16-bit value written as signed text reads back as the same bits.
    bool negative = !value.empty() && value[0] == '-';
    UINT n = 0;
    for (std::size_t i = negative ? 1 : 0; i < value.size(); ++i) {
        char c = value[i];
        if (c < '0' || c > '9')
            break;
        n = n * 10 + static_cast<UINT>(c - '0');
        if (n > 0xFFFF)
            return 0xFFFF;   // the value was a 16-bit integer; larger ones are clamped
    }
    return negative ? (0x10000 - n) & 0xFFFF : n;
}

int GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                            int size, const char* file)
{
    std::string value;
    if (!lookUp(section, key, file, &value))
        value = defaultValue ? defaultValue : "";
    return copyText(value, buffer, size);
}

namespace {

// Sets, or with value nullptr deletes, one key of a section in the lines of a settings file; a
// key nullptr deletes the section.
void applyKey(std::vector<std::string>& lines, const char* section, const char* key, const char* value)
{
    // Where the section starts and ends (the line after its last key), and where the key is.
    std::ptrdiff_t sectionStart = -1, sectionEnd = -1, keyLine = -1;
    std::string name, k, v;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (isSection(lines[i], &name)) {
            if (sectionStart >= 0 && sectionEnd < 0)
                sectionEnd = static_cast<std::ptrdiff_t>(i);
            if (sectionStart < 0 && strcasecmp(name.c_str(), section) == 0)
                sectionStart = static_cast<std::ptrdiff_t>(i);
        } else if (sectionStart >= 0 && sectionEnd < 0 && key && keyLine < 0 && isKey(lines[i], &k, &v)
                   && strcasecmp(k.c_str(), key) == 0) {
            keyLine = static_cast<std::ptrdiff_t>(i);
        }
    }
    if (sectionStart >= 0 && sectionEnd < 0)
        sectionEnd = static_cast<std::ptrdiff_t>(lines.size());
    if (!key) {
        if (sectionStart >= 0)
            lines.erase(lines.begin() + sectionStart, lines.begin() + sectionEnd);
        return;
    }
    if (!value) {
        if (keyLine >= 0)
            lines.erase(lines.begin() + keyLine);
        return;
    }
    // A line break in a value would start a line of its own; blanks at either end and enclosing
    // quotes would be lost on reading, so such a value is written in quotes.
    std::string text = value;
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    if (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.back() == ' ' || text.back() == '\t'
                          || (text.size() >= 2 && text.front() == '"' && text.back() == '"')))
        text = '"' + text + '"';
    std::string entry = std::string(key) + "=" + text;
    if (keyLine >= 0) {
        lines[static_cast<std::size_t>(keyLine)] = entry;
    } else if (sectionStart >= 0) {
        // After the section's last non-blank line, so a blank separator stays in place.
        std::ptrdiff_t at = sectionEnd;
        while (at - 1 > sectionStart && dos::trimSettingsBlanks(lines[static_cast<std::size_t>(at - 1)]).empty())
            --at;
        lines.insert(lines.begin() + at, entry);
    } else {
        if (!lines.empty() && !dos::trimSettingsBlanks(lines.back()).empty())
            lines.emplace_back();
        lines.push_back("[" + std::string(section) + "]");
        lines.push_back(entry);
    }
}

// Applies the changes to the file in one replacement, under its lock, so that programs storing at
// once keep each other's keys and an end at any moment leaves the old file or the new one, never
// a part of the changes; a file that exists but cannot be read, or is not one of ours, is never
// replaced.
BOOL changeProfile(const char* section, const ProfileKey* keys, std::size_t count, const char* file)
{
    if (!section || !file)
        return FALSE;
    const std::string path = profilePath(file);
    dos::LockedFile store;
    if (store.open(path, kMaxProfileSize, true) != 0)
        return FALSE;
    std::vector<std::string> lines = splitLines(store.bytes());
    for (std::size_t i = 0; i < count; ++i)
        applyKey(lines, section, keys[i].key, keys[i].value);
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return store.replace(text) == 0 ? TRUE : FALSE;
}

}  // namespace

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file)
{
    const ProfileKey change{key, value};
    return changeProfile(section, &change, 1, file);
}

BOOL WritePrivateProfileKeys(const char* section, const std::vector<ProfileKey>& keys, const char* file)
{
    for (const ProfileKey& change : keys)
        if (!change.key)
            return FALSE;
    return changeProfile(section, keys.data(), keys.size(), file);
}

}  // namespace win16
