// Stands in for the OS/2 profile services (Prf*); relies on POSIX files: one text file per profile.
//
// A profile is a store of values addressed by an application name and a key. On disk it is a
// text file that a user may read and edit:
//
//     ; Vandrel profile
//     [Vandrel]
//     Recurse=1
//     LastSearch=hello world
//     BackgroundColor:hex=FFFFFF00
//
// "[name]" opens the section of an application; "key=text" is a text value; "key:hex=..." is a
// binary value, its bytes in hexadecimal (blanks between them are allowed). In names and texts a
// control byte, a ":", "=" or "]" of a name, and a blank at either end are written as "\xHH"; a
// backslash is written "\\" where it would otherwise begin such an escape, so C:\WORK\*.C stands
// as it is; every other byte stands as it is, so UTF-8 stays readable. Blanks around names and
// values are not part of them; lines beginning with ";" or "#" are comments. A file that is damaged or not a profile is read as far as its lines make sense:
// lines that are not understood are kept as they are when the file is written again, so a write
// never loses what the port could not read. The first of two equal keys is the one in force.
// Files over 1 MiB are not read (PrfOpenProfile fails), so a wrong path never makes the program
// rewrite a large file of someone else's.
//
// Every write replaces the file atomically (a temporary file in the same directory, flushed,
// then renamed over it), so a crash leaves the old profile or the new one, never half of one.
// Profiles are settings files of port/dos's store: a file, or a directory holding it, that
// belongs to another user or may be written by others is not used; a write goes only into a file
// of the program's own (its "[Vandrel]" section or the header line the port writes); a store waits
// a second at most for another program's lock. When a call fails, dos::lastStoreFault() says why.
// The user profile (HINI_USERPROFILE) is the file OS2.INI in the port's system directory
// $XDG_CONFIG_HOME/vandrel/; it exists only from its first write, so reading it creates nothing.
// The functions may be called from any thread.
#pragma once

#include <cstdint>
#include <string>

// A profile handle; 0 is no profile.
using HINI = std::uintptr_t;
// The user-wide system profile, usable without opening.
constexpr HINI HINI_USERPROFILE = ~static_cast<HINI>(0);

namespace os2 {
// See PrfOpenProfile.
HINI openProfile(const char* fileName);
}  // namespace os2

// Opens the profile file fileName (a DOS path; its directories and the file are created when
// missing). Returns the handle, or 0 when the file cannot be opened or created, is not a regular
// file or is too large. Opening a file that is already open gives a handle to the same store.
// The anchor block is accepted for the caller's convenience and not used. The caller closes the
// handle with PrfCloseProfile.
template <typename AnchorBlock>
HINI PrfOpenProfile(AnchorBlock, const char* fileName)
{
    return os2::openProfile(fileName);
}

// Closes a handle from PrfOpenProfile. False for a handle that is not open (and for
// HINI_USERPROFILE, which is never closed).
bool PrfCloseProfile(HINI profile);

// The stored value as a signed decimal integer: blanks, an optional sign and the digits up to the
// first other byte, kept modulo 2^32 (so callers may take the low bits). The default when the key
// is absent or its value holds no digits.
std::int32_t PrfQueryProfileInt(HINI profile, const char* app, const char* key,
                                std::int32_t defaultValue);

// Copies the stored value (or the default, "" for null, when the key is absent) into the buffer,
// cut to size - 1 bytes and ended by a NUL. Returns the bytes copied including the NUL: 1 for an
// empty result, 0 when there is no buffer. A binary value is copied as its bytes.
std::uint32_t PrfQueryProfileString(HINI profile, const char* app, const char* key,
                                    const char* defaultText, char* buffer, std::uint32_t size);

// True with the size of a stored value: a binary value's byte count, a text's length plus its NUL.
// False when the key is absent.
bool PrfQueryProfileSize(HINI profile, const char* app, const char* key, std::uint32_t* size);

// Copies a stored value (a text with its NUL) into the buffer of *size bytes and sets *size to the
// bytes copied. True when the whole value fitted; false when the key is absent (nothing copied)
// or the value is larger than the buffer (its first *size bytes copied).
bool PrfQueryProfileData(HINI profile, const char* app, const char* key, void* buffer,
                         std::uint32_t* size);

// Stores a text value; a null text deletes the key, and a null key with a null text deletes every
// key of the application. True when the profile file has been written.
bool PrfWriteProfileString(HINI profile, const char* app, const char* key, const char* text);

// Stores a binary value of size bytes; null data deletes the key. True when written.
bool PrfWriteProfileData(HINI profile, const char* app, const char* key, const void* data,
                         std::uint32_t size);

namespace os2 {

// Opens an existing profile for reading only, for a program that must not change the user's
// files: 0 when the file does not exist (nothing is created); writes through the handle fail.
HINI openProfileReadOnly(const char* fileName);

// The host path of the user profile file, $XDG_CONFIG_HOME/vandrel/OS2.INI.
std::string userProfilePath();

}  // namespace os2
