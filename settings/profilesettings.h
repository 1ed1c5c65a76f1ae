// The private profile of vdl2 (VDL2.INI): every key with its kind, default and width, and when
// the settings are loaded, stored and reset. Keys lie under the application name the caller
// passes ("Vandrel"). Every function runs on the main thread while no request runs.
#pragma once

#include <cstdint>

class SettingsWindow;

// The application name of every key of both profiles.
extern const char* const kAppName;
// Keys of the system profile.
extern const char* const kIniPathKey;          // the full path of the private profile
extern const char* const kWindowPositionKey;   // the main window's saved placement

// The full path of the private profile (a DOS path, at most 255 characters), set once at start-up
// and read by every load and store.
extern char ProfilePath[256];
// SaveSettings as loadSettings read it from the private profile (0 until then): whether storing
// at exit touches the profiles at all. Writing SaveSettings does not change it.
extern std::int32_t SaveSettingsAtStart;
// SaveSettings as the private profile holds it: as loaded, or as last written. A store writes
// SaveSettings when it differs from this, so that turning the switch off, saving, and turning it
// on again reaches the profile (comparing with SaveSettingsAtStart alone would leave the "0").
extern std::int32_t SaveSettingsInProfile;

// Steps 1 and 2 of locating the profile: reads IniPath of `appName` from the system profile into
// ProfilePath. True when it names a file; false when it is absent or empty (the caller then asks
// the user for a directory).
bool readIniPath(const char* appName);

// Called while the main window initialises, before the command line is applied: restores the
// window's placement (window may be null: nothing to restore) and reads every key of the private
// profile at ProfilePath into Settings, each cut to its field; an absent key gives its default,
// and when the profile cannot be opened Settings keeps what it holds. With readOnly a missing
// profile is not created (vdlc). True when a saved window placement was restored; when false, the
// caller centres the window and gives the result list the loaded colours.
bool loadSettings(SettingsWindow* window, const char* appName, bool readOnly = false);

// Writes the settings: nothing at all when `all` is false and SaveSettings equals
// SaveSettingsAtStart; else the window placement, SaveSettings when it differs from
// SaveSettingsInProfile, and with `all` every other key (LastSearch and LastPath taken from the window's
// fields 231 and 232 first, when there is a window; a colour while its set flag is 1, and its key
// removed while it is 0).
// Called by "S~ave Settings" (all true), at exit (all = SaveSettings) and by resetSettings.
// False when the profile could not be written (read-only, unreadable, not a profile): nothing was
// changed in it, and the caller says so once.
bool storeSettings(SettingsWindow* window, const char* appName, bool all);

// "~Default Settings": puts the stored settings back to their defaults (SortOrder, SaveSettings
// and the texts stay; the list's colours go back to the desktop's), unchecks Entire drive and 1st
// occurrence, stores everything, deletes the saved window placement so that the next start
// centres the window, and removes the window's own colours and fonts, the list's among them.
void resetSettings(SettingsWindow* window, const char* appName);
