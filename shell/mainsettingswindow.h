// The main window as the profile logic sees it: its placement and the controls that loading,
// storing and resetting the settings touch. Main thread only.
#pragma once

#include "pmdef.h"
#include "settingswindow.h"

class MainSettingsWindow : public SettingsWindow {
public:
    explicit MainSettingsWindow(HWND mainHwnd) : main_(mainHwnd) {}

    bool restoreWindowPos(const char* app, const char* key) override;
    void storeWindowPos(const char* app, const char* key) override;
    std::string queryItemText(int id, std::size_t limit) override;
    void setCheck(int id, bool checked) override;
    void removePresParams() override;

private:
    HWND main_;
};
