/*
 * Takes paths apart and prepares the filespec of a search. splitPath works on its arguments alone,
 * scanning from the right end of the text. normaliseSpec rewrites Settings.LastPath in place and
 * sets DriveList when the path names a drive. prepareSpec tries to enter the spec as a directory,
 * which changes the current directory, and leaves the search path in its result and the directory
 * part in CurDirText.
 */
#include "pathspec.h"

#include "dos.h"
#include "sharedrecords.h"

#include <cstring>

std::string CurDirText;

// `destination` needs room for n + 1 characters: a source of n or more is cut to n and a NUL
// added. With n = 3, "abcd" becomes "abc".
void copyBounded(char* destination, const char* source, std::size_t n)
{
    if (!destination)
        return;
    const std::size_t length = std::strlen(source);
    if (length >= n) {
        std::memcpy(destination, source, n);
        destination[n] = '\0';
    } else {
        std::memcpy(destination, source, length + 1);
    }
}

namespace {

// Copies work[from, to) into an output of `limit` characters (null outputs are skipped).
void takePart(char* out, const char* work, std::size_t from, std::size_t to, std::size_t limit)
{
    if (!out)
        return;
    char part[kSplitInputMax + 1];
    // An empty or reversed range gives an empty string. The part fits because splitPath cuts its
    // text to kSplitInputMax.
    const std::size_t n = to > from ? to - from : 0;
    std::memcpy(part, work + from, n);
    part[n] = '\0';
    copyBounded(out, part, limit);
}

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

}  // namespace

// "C:\src\a.tar.gz" gives ".gz" at the last dot, "a.tar" at the last separator, then "\src\" and
// "C:". Each part found moves `cut` left, so the next one ends where it began. Parts not found
// stay empty.
int splitPath(const char* path, char* drive, char* dir, char* name, char* ext)
{
    for (char* out : {drive, dir, name, ext})
        if (out)
            *out = '\0';
    while (*path == ' ')
        ++path;

    // work[0] is a NUL in front of the text, which runs from work[1] to work[len].
    char work[kSplitInputMax + 2] = {};
    std::size_t len = std::strlen(path);
    if (len > kSplitInputMax)
        len = kSplitInputMax;
    std::memcpy(work + 1, path, len);
    work[len + 1] = '\0';

    int flags = 0;
    bool inDirectory = false;
    bool extensionTaken = false;
    std::size_t cut = len + 1;   // end of the work text still to be split
    // A position right after which a directory reference "." or ".." would stand.
    auto opensComponent = [&](std::size_t i) {
        // True at the start of the text, after a separator and after a drive's colon. So "C:.."
        // ends in a directory reference, while "a.." does not.
        return i == 0 || isSeparator(work[i]) || (i == 2 && work[2] == ':');
    };

    std::size_t i = len;
    for (; i > 0; --i) {
        const char c = work[i];
        if (i == 2 && c == ':')
            break;
        if (c == '*' || c == '?') {
            // Wildcards count only in the name or extension; once the scan has entered the
            // directory part they set no flag.
            if (!inDirectory)
                flags |= SPLIT_WILDCARDS;
        } else if (c == '.') {
            if (inDirectory)
                continue;
            const bool last = i == len;
            if (last && (opensComponent(i - 1) || (work[i - 1] == '.' && i >= 2 && opensComponent(i - 2)))) {
                // `cut` stays at the end, so the dots go to the directory: "src\.." is all
                // directory, with no name.
                inDirectory = true;   // "." or "..": the whole text is a directory
            } else if (!extensionTaken) {
                extensionTaken = true;
                flags |= SPLIT_EXTENSION;
                takePart(ext, work, i, cut, kSplitPartMax);
                // Dots further left now belong to the name. A leading dot counts too: ".profile"
                // is all extension here, unlike in splitEntryName.
                cut = i;
            }
        } else if (isSeparator(c)) {
            if (!inDirectory) {
                takePart(name, work, i + 1, cut, kSplitPartMax);
                if (cut > i + 1)
                    flags |= SPLIT_FILENAME;
                // The cut falls after the separator, so the directory keeps its final one.
                cut = i + 1;
                inDirectory = true;
            }
        }
    }

    // i is the ":" of a drive or the NUL in front of the text.
    if (!inDirectory) {
        takePart(name, work, i + 1, cut, kSplitPartMax);
        if (cut > i + 1)
            flags |= SPLIT_FILENAME;
        cut = i + 1;
    }
    takePart(dir, work, i + 1, cut, kSplitPartMax);
    if (cut > i + 1)
        flags |= SPLIT_DIRECTORY;
    if (i == 2 && work[1] != '\0') {
        flags |= SPLIT_DRIVE;
        takePart(drive, work, 1, 3, kSplitDriveMax);
    }
    return flags;
}

bool normaliseSpec()
{
    for (char* p = Settings.LastPath; *p; ++p)
        if (*p == '/')
            *p = '\\';
    std::string spec = Settings.LastPath;
    if (dos::expandHome(spec)) {
        // A home path that expands beyond kMaxFilespec is refused before the copy, leaving the
        // unexpanded text in LastPath.
        if (spec.size() > kMaxFilespec)
            return false;
        std::memcpy(Settings.LastPath, spec.c_str(), spec.size() + 1);
    }
    // Tested after the expansion, so a drive that came from it counts. Only DriveList gets the
    // capital letter: "c:\src" stays as typed and DriveList becomes "C".
    if (Settings.LastPath[0] != '\0' && Settings.LastPath[1] == ':') {
        char letter = Settings.LastPath[0];
        if (letter >= 'a' && letter <= 'z')
            letter = static_cast<char>(letter - 'a' + 'A');
        DriveList[0] = letter;
        DriveList[1] = '\0';
    }
    return true;
}

void prepareSpec(std::string_view spec, PreparedSpec* out)
{
    std::string& path = out->searchPath;
    bool entered = false;
    if (dos::resolveAndEnter(spec, &path, &entered) != 0) {
        // If resolving fails, the spec is used as written, and whether it can be entered decides
        // if it is a directory.
        path.assign(spec);
        entered = dos::setCurrentDir(path) == 0;
    }
    out->wasDirectory = entered;
    if (out->wasDirectory) {
        // A root already ends in a separator, so none is doubled. "C:\src" becomes "C:\src\*.*",
        // with namePos 7.
        if (path.empty() || path.back() != '\\')
            path += '\\';
        path += "*.*";
    }
    std::size_t pos = path.rfind('\\');
    // A drive without a separator, as in "C:*.c", puts the name right after the colon, at position
    // 2.
    if (pos == std::string::npos)
        pos = path.rfind(':');
    out->namePos = pos == std::string::npos ? 0 : pos + 1;
    if (out->wasDirectory)
        out->savedPattern.clear();
    else
        out->savedPattern.assign(path, out->namePos);
    CurDirText.assign(path, 0, out->namePos);
}
