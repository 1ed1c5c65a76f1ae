// Test hooks of the PM substitute; relies on the port's own records.
// Tests run under QT_QPA_PLATFORM=offscreen.
#pragma once

#include "pmdef.h"

#include <functional>
#include <string>
#include <vector>

namespace pm::test {

// Message boxes: answers given in advance are used one by one, oldest first, instead of showing
// a box; each box (answered or shown) is recorded.
struct MessageBoxCall {
    std::string text;
    std::string title;
    ULONG style;
};
void answerMessageBox(ULONG mbid);
std::vector<MessageBoxCall> messageBoxes();
void clearMessageBoxes();

// File dialogs: answers given in advance (DID_OK with a DOS path, or DID_CANCEL); each call is
// recorded with its title, proposed name and flags.
struct FileDialogCall {
    std::string title;
    std::string proposed;
    ULONG flags;
};
void answerFileDialog(ULONG result, const std::string& dosPath = {});
std::vector<FileDialogCall> fileDialogs();
void clearFileDialogs();

// Font and colour choosers: answers given in advance ("points.Face", or "" for Cancel; 0xRRGGBB,
// or -1 for Cancel), used one by one instead of showing the dialog.
void answerFontDialog(const std::string& nameSize);
void answerColourDialog(LONG rgb);

// Alarms (WinAlarm kinds) since the last clear; each also appears among os2::test::beeps().
std::vector<ULONG> alarms();
void clearAlarms();

// The exact bytes last put on the clipboard as CF_TEXT (without the NUL), and the text the
// desktop clipboard holds.
std::string clipboardBytes();
std::string desktopClipboardText();

// Handles Qt events and the user-interface queue until condition() holds or timeoutMs passes;
// true when it held.
bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
// Handles events until the window procedure of hwnd (0: any window) has handled msg once more
// (counting from this call, or from watch()); true when it was.
void watch(HWND hwnd, ULONG msg);
bool pumpUntilHandled(HWND hwnd, ULONG msg, int timeoutMs = 5000);
// Handles whatever is pending now.
void pumpEvents();

// The windows below hwnd (and hwnd itself) that fill a background of their own and whose text on
// it has a contrast ratio below `minimum`: "id N: ratio" for each; empty when all read.
std::vector<std::string> poorContrast(HWND hwnd, double minimum);
// Makes the application's palette a dark desktop palette (light text on dark grey), as a dark
// desktop theme does; restoreLightPalette puts the style's own back.
void useDarkPalette();
void restoreLightPalette();

}  // namespace pm::test
