// Filespecs: the path splitter, the bounded copy it uses, the normalisation of LastPath
// at the start of a search, and the preparation of one level of the directory walk.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// splitPath result flags.
constexpr int SPLIT_WILDCARDS = 0x01;   // name or extension holds "*" or "?"
constexpr int SPLIT_EXTENSION = 0x02;   // the last component has a "."
constexpr int SPLIT_FILENAME = 0x04;    // the file name is not empty
constexpr int SPLIT_DIRECTORY = 0x08;   // the directory is not empty
constexpr int SPLIT_DRIVE = 0x10;       // the path begins with a character and ":"

// Output limits of splitPath (each buffer holds its limit plus a NUL) and its input limit.
constexpr std::size_t kSplitDriveMax = 2;
constexpr std::size_t kSplitPartMax = 255;
constexpr std::size_t kSplitInputMax = 260;

// Copies `source` into `destination`: at most n characters, always NUL-terminated when cut (the
// byte behind the n characters is set to NUL), else the whole text with its NUL. A null
// destination copies nothing. The destination holds at least n + 1 bytes.
void copyBounded(char* destination, const char* source, std::size_t n);

// Cuts a path (leading blanks skipped, at most 260 characters looked at) into drive (2 chars),
// directory, name and extension (255 chars each); returns the SPLIT_* flags of what it found.
// Every output may be null and is then neither written nor cleared; each other output is cleared
// first. Never fails.
int splitPath(const char* path, char* drive, char* dir, char* name, char* ext);

// Called by the search run before anything else: turns every "/" of Settings.LastPath into "\",
// puts the home directory in place of a "~" that begins it (dos::expandHome), and when LastPath
// names a drive makes that drive (upper-cased) the whole DriveList. False, with the "~" left in
// LastPath, when the filespec with the home directory in it would be longer than kMaxFilespec.
bool normaliseSpec();

// One level of the walk, made from a filespec.
struct PreparedSpec {
    std::string searchPath;    // full path with the pattern ("C:\WORK\*.C", "C:\WORK\*.*")
    std::size_t namePos = 0;   // where names go in searchPath (behind the last "\" or ":")
    std::string savedPattern;  // the pattern to carry into subdirectories; empty for a directory
    bool wasDirectory = false; // the filespec named an existing directory
};

// Directory text of the level being walked, with its final "\" (or ":" for a bare drive): the text
// of directory records and of files-only progress notices. Used on the request worker only.
extern std::string CurDirText;

// Prepares a walk level: resolves `spec` against the current drive and directories (used as given
// when it cannot be resolved); when it names an existing directory, makes it the current directory
// of its drive (the search run restores StartDir) and searches it with "*.*". Writes CurDirText.
// Does not change the case of `spec`: each directory of it is the one of that exact name when
// there is one, and names found on disk keep their case. Never fails.
void prepareSpec(std::string_view spec, PreparedSpec* out);
