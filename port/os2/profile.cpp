// Stands in for the OS/2 profile services (Prf*); relies on POSIX files, rename and the DOS port.
#include "os2prf.h"

#include "dos.h"
#include "settingsline.h"
#include "store.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kMaxProfileBytes = 1 << 20;

// One line of a profile file. A line is written back as it was read unless it was changed, so
// lines the parser does not understand, and the spelling of those it does, stay as they are.
struct Line {
    enum Kind { Raw, Section, Entry } kind = Raw;
    bool changed = false;   // made or changed here: written from the fields below
    std::string raw;     // the line as read, without its line feed
    std::string app;     // Section and Entry: the application the line belongs to
    std::string key;     // Entry
    std::string value;   // Entry: the text (no NUL) or the bytes
    bool binary = false;
};

// What tells a file's versions apart: a rewrite by rename gives a new inode.
struct FileStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;   // -1: no file
    long mtimeSec = 0, mtimeNsec = 0;
    bool operator==(const FileStamp&) const = default;
};

struct Store {
    std::string host;         // the file, symbolic links resolved where it exists
    std::vector<Line> lines;
    FileStamp stamp;          // of the file the lines were read from or written to
    int users = 0;
};

struct Handle {
    Store* store;
    bool readOnly;
};

struct State {
    std::mutex lock;
    std::map<std::string, std::unique_ptr<Store>> stores;   // by host path
    std::map<HINI, Handle> handles;
    HINI nextHandle = 1;
    // The user profile: loaded on first use, reloaded when the system directory moves (tests).
    std::unique_ptr<Store> user;
};

State& state()
{
    static State s;
    return s;
}

Line parseLine(std::string_view raw, const std::string& app, bool* inSection)
{
    Line line;
    line.raw = std::string(raw);
    const dos::SettingsLine fields = dos::readSettingsLine(raw);
    if (fields.kind == dos::SettingsLine::Section) {
        line.kind = Line::Section;
        line.app = dos::unescapeSettingsText(fields.name);
        *inSection = true;
        return line;
    }
    // Entries belong to a section; "#" starts a comment too.
    if (fields.kind != dos::SettingsLine::Entry || !*inSection || fields.name.starts_with('#'))
        return line;
    std::string_view name = fields.name;
    if (dos::takeBinaryMark(&name)) {
        if (!dos::decodeSettingsHex(fields.value, &line.value))
            return line;
        line.binary = true;
    } else {
        line.value = dos::unescapeSettingsText(fields.value);
    }
    line.kind = Line::Entry;
    line.app = app;
    line.key = dos::unescapeSettingsText(name);
    return line;
}

std::vector<Line> parse(std::string_view bytes)
{
    std::vector<Line> lines;
    std::string app;
    bool inSection = false;
    while (!bytes.empty()) {
        std::size_t end = bytes.find('\n');
        std::string_view raw = bytes.substr(0, end);
        Line line = parseLine(raw, app, &inSection);
        if (line.kind == Line::Section)
            app = line.app;
        lines.push_back(std::move(line));
        if (end == std::string_view::npos)
            break;
        bytes.remove_prefix(end + 1);
    }
    return lines;
}

std::string serialise(const std::vector<Line>& lines)
{
    std::string out;
    for (const Line& line : lines) {
        switch (line.changed ? line.kind : Line::Raw) {
        case Line::Raw:
            out += line.raw;
            break;
        case Line::Section:
            out += "[" + dos::escapeSettingsText(line.app, true) + "]";
            break;
        case Line::Entry:
            out += dos::escapeSettingsText(line.key, true);
            if (line.binary) {
                out += dos::kSettingsBinaryMark;
                out += '=';
                dos::appendSettingsHex(out, line.value);
            } else {
                out += "=" + dos::escapeSettingsText(line.value, false);
            }
            break;
        }
        out += '\n';
    }
    return out;
}

// Reads a profile file. 0 with its bytes, ENOENT when it does not exist, EINVAL when it cannot be
// read as a profile or may not be used (dos::lastStoreFault() says why).
int readFile(const std::string& host, std::string* bytes)
{
    switch (dos::readSettingsFile(host, kMaxProfileBytes, bytes)) {
    case dos::kOk: return 0;
    case dos::kFileNotFound: return ENOENT;
    default: return EINVAL;
    }
}

FileStamp stampOf(const std::string& host)
{
    FileStamp stamp;
    struct stat st;
    if (::stat(host.c_str(), &st) == 0) {
        stamp.dev = st.st_dev;
        stamp.ino = st.st_ino;
        stamp.size = st.st_size;
        stamp.mtimeSec = st.st_mtim.tv_sec;
        stamp.mtimeNsec = st.st_mtim.tv_nsec;
    }
    return stamp;
}

// Rereads the file when another program (or another instance) has changed it since, so that a
// write changes the file as it now is and a query sees its current values.
void refresh(Store& store)
{
    const FileStamp now = stampOf(store.host);
    if (now == store.stamp)
        return;
    std::string bytes;
    if (now.size < 0)
        store.lines.clear();
    else if (readFile(store.host, &bytes) == 0)
        store.lines = parse(bytes);
    store.stamp = now;
}

bool makeParents(const std::string& host)
{
    for (std::size_t pos = host.find('/', 1); pos != std::string::npos; pos = host.find('/', pos + 1)) {
        std::string part = host.substr(0, pos);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

Store* userStore(State& s)
{
    std::string host = os2::userProfilePath();
    if (!s.user || s.user->host != host) {
        s.user = std::make_unique<Store>();
        s.user->host = host;
    }
    refresh(*s.user);
    return s.user.get();
}

// The store behind a handle, or null; *writable tells whether writes are allowed.
Store* storeOf(State& s, HINI profile, bool* writable = nullptr)
{
    if (writable)
        *writable = true;
    if (profile == HINI_USERPROFILE)
        return userStore(s);
    auto it = s.handles.find(profile);
    if (it == s.handles.end())
        return nullptr;
    if (writable)
        *writable = !it->second.readOnly;
    refresh(*it->second.store);
    return it->second.store;
}

const Line* findEntry(const Store& store, std::string_view app, std::string_view key)
{
    for (const Line& line : store.lines)
        if (line.kind == Line::Entry && line.app == app && line.key == key)
            return &line;
    return nullptr;
}

// Removes the application's sections that no longer hold a line of their own.
void dropEmptySections(std::vector<Line>& lines, std::string_view app)
{
    for (std::size_t i = lines.size(); i-- > 0;) {
        if (lines[i].kind != Line::Section || lines[i].app != app)
            continue;
        bool empty = i + 1 == lines.size() || lines[i + 1].kind == Line::Section;
        if (empty)
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Sets (value non-null) or deletes a key, or deletes an application (key null), and writes the
// file. The store changes only when the file was written.
bool update(HINI profile, const char* app, const char* key, const std::string* value, bool binary)
{
    if (!app)
        return false;
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    bool writable = false;
    Store* store = storeOf(s, profile, &writable);
    if (!store || !writable || (!key && value))
        return false;
    if (profile == HINI_USERPROFILE)
        (void)dos::configDirectory();   // the system directory, made by the port
    // The change is made to the file as it is under the lock, so that programs storing into the
    // same profile at once keep each other's keys. A file that cannot be read, or is not one of
    // ours, is never replaced.
    dos::LockedFile file;
    if (file.open(store->host, kMaxProfileBytes, true) != 0)
        return false;
    std::vector<Line> lines = parse(file.bytes());
    bool set = false;
    for (std::size_t i = 0; i < lines.size();) {
        Line& line = lines[i];
        if (line.kind == Line::Entry && line.app == app && (!key || line.key == key)) {
            if (value && !set) {
                line.value = *value;
                line.binary = binary;
                line.changed = true;
                set = true;
            } else {
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
        }
        ++i;
    }
    if (value && !set) {
        Line entry;
        entry.kind = Line::Entry;
        entry.app = app;
        entry.key = key;
        entry.value = *value;
        entry.binary = binary;
        entry.changed = true;
        // Behind the application's last entry (or its section line), before the comments and
        // blank lines that may follow it.
        std::size_t last = lines.size();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].kind != Line::Raw && lines[i].app == app)
                last = i;
        if (last == lines.size()) {
            if (lines.empty())
                lines.push_back(parse(dos::kProfileHeader).front());
            Line section;
            section.kind = Line::Section;
            section.app = app;
            section.changed = true;
            lines.push_back(section);
            lines.push_back(entry);
        } else {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last + 1), entry);
        }
    }
    if (!value)
        dropEmptySections(lines, app);
    if (file.replace(serialise(lines)) != 0)
        return false;
    store->lines = std::move(lines);
    store->stamp = stampOf(store->host);
    return true;
}

// Copies a stored value, or returns false when the key is absent.
bool lookup(HINI profile, const char* app, const char* key, std::string* value, bool* binary)
{
    if (!app || !key)
        return false;
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    Store* store = storeOf(s, profile);
    if (!store)
        return false;
    const Line* line = findEntry(*store, app, key);
    if (!line)
        return false;
    *value = line->value;
    if (binary)
        *binary = line->binary;
    return true;
}

HINI openStore(const char* fileName, bool readOnly)
{
    if (!fileName || !*fileName)
        return 0;
    std::string host;
    if (dos::hostPath(fileName, &host) != dos::kOk || host.empty() || host.back() == '/')
        return 0;
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    std::string bytes;
    int rc = readFile(host, &bytes);
    if (rc == ENOENT) {
        if (readOnly || !makeParents(host))
            return 0;
        // A new profile starts with its header; one another program made meanwhile is kept.
        dos::LockedFile made;
        if (made.open(host, kMaxProfileBytes, true) != 0 || (made.bytes().empty() && made.replace(std::string(dos::kProfileHeader) + "\n") != 0))
            return 0;
        rc = readFile(host, &bytes);
    }
    if (rc != 0)
        return 0;
    // Known by the file a link names, so that a profile and a link to it are one store.
    std::string key = dos::writeTarget(host);
    auto& slot = s.stores[key];
    if (!slot) {
        slot = std::make_unique<Store>();
        slot->host = key;
        slot->lines = parse(bytes);   // the stamp stays unknown: the first use reads it again
    }
    ++slot->users;
    HINI handle = s.nextHandle++;
    s.handles[handle] = Handle{slot.get(), readOnly};
    return handle;
}

}  // namespace

namespace os2 {

HINI openProfile(const char* fileName)
{
    return openStore(fileName, false);
}

HINI openProfileReadOnly(const char* fileName)
{
    return openStore(fileName, true);
}

std::string userProfilePath()
{
    return dos::configDirectory() + "/OS2.INI";
}

}  // namespace os2

bool PrfCloseProfile(HINI profile)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.handles.find(profile);
    if (it == s.handles.end())
        return false;
    Store* store = it->second.store;
    s.handles.erase(it);
    if (--store->users == 0)
        s.stores.erase(store->host);
    return true;
}

std::int32_t PrfQueryProfileInt(HINI profile, const char* app, const char* key, std::int32_t defaultValue)
{
    std::string value;
    if (!lookup(profile, app, key, &value, nullptr))
        return defaultValue;
    std::string_view text = dos::trimSettingsBlanks(value);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::uint32_t number = 0;
    std::size_t digits = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        number = number * 10 + static_cast<std::uint32_t>(c - '0');
        ++digits;
    }
    if (digits == 0)
        return defaultValue;
    if (negative)
        number = 0u - number;
    return static_cast<std::int32_t>(number);
}

std::uint32_t PrfQueryProfileString(HINI profile, const char* app, const char* key, const char* defaultText,
                                    char* buffer, std::uint32_t size)
{
    if (!buffer || size == 0)
        return 0;
    std::string value;
    if (!lookup(profile, app, key, &value, nullptr))
        value = defaultText ? defaultText : "";
    std::size_t n = std::min<std::size_t>(value.size(), size - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return static_cast<std::uint32_t>(n + 1);
}

bool PrfQueryProfileSize(HINI profile, const char* app, const char* key, std::uint32_t* size)
{
    std::string value;
    bool binary = false;
    if (!size || !lookup(profile, app, key, &value, &binary))
        return false;
    *size = static_cast<std::uint32_t>(value.size() + (binary ? 0 : 1));
    return true;
}

bool PrfQueryProfileData(HINI profile, const char* app, const char* key, void* buffer, std::uint32_t* size)
{
    std::string value;
    bool binary = false;
    if (!size || !lookup(profile, app, key, &value, &binary)) {
        if (size)
            *size = 0;
        return false;
    }
    if (!binary)
        value += '\0';
    std::size_t n = buffer ? std::min<std::size_t>(value.size(), *size) : 0;
    if (n)
        std::memcpy(buffer, value.data(), n);
    *size = static_cast<std::uint32_t>(n);
    return n == value.size();
}

bool PrfWriteProfileString(HINI profile, const char* app, const char* key, const char* text)
{
    if (!text)
        return update(profile, app, key, nullptr, false);
    std::string value = text;
    return update(profile, app, key, &value, false);
}

bool PrfWriteProfileData(HINI profile, const char* app, const char* key, const void* data, std::uint32_t size)
{
    if (!key)
        return false;
    if (!data)
        return update(profile, app, key, nullptr, false);
    std::string value(static_cast<const char*>(data), size);
    return update(profile, app, key, &value, true);
}
