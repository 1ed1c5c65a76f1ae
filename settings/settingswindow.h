// What the profile logic needs from the main window: its placement and the few controls that
// loading, storing and resetting the settings touch. The vdl2 main window implements it; a program
// without a window (vdlc, tests) passes null, and the window steps are then left out.
#pragma once

#include <cstddef>
#include <string>

class SettingsWindow {
public:
    // Controls of the main window that the profile logic reads or sets.
    static constexpr int kTextCombo = 231;
    static constexpr int kFilesCombo = 232;
    static constexpr int kEntireDriveCheck = 235;
    static constexpr int kSubdirsCheck = 236;
    static constexpr int kIgnoreCaseCheck = 237;
    static constexpr int kFirstOnlyCheck = 238;
    static constexpr int kRegexCheck = 247;
    static constexpr int kWholeWordsCheck = 248;

    virtual ~SettingsWindow() = default;

    // WinRestoreWindowPos: restores the window's position, size and the presentation parameters
    // kept with them from (app, key) of the system profile; true when a saved state was applied.
    virtual bool restoreWindowPos(const char* app, const char* key) = 0;
    // WinStoreWindowPos: saves that state as (app, key) in the system profile (HINI_USERPROFILE),
    // where resetSettings deletes it with PrfWriteProfileData.
    virtual void storeWindowPos(const char* app, const char* key) = 0;
    // The text of control `id` (231 or 232), at most `limit` bytes.
    virtual std::string queryItemText(int id, std::size_t limit) = 0;
    // Checks (true) or unchecks check box `id` (235-238, 247, 248).
    virtual void setCheck(int id, bool checked) = 0;
    // The last step of "~Default Settings": removes the background and foreground colours and the
    // font of the window, its title bar and check boxes 237, 236, 235, 238, 247 and 248 (in this order), and
    // the colours of status fields 239 and 241, and the result list's colours and font.
    virtual void removePresParams() = 0;
};
