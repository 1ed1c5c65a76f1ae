// The program's error box.
#pragma once

// Formats text with its values (printf style, cut at 1023 characters), sounds the warning alarm and
// shows the text in a moveable message box owned by the desktop with an OK button, no icon and the
// title "Vandrel for OS/2 (beta <version>)"; returns when the box is closed. Without memory for the
// text it only beeps (1000 Hz, 1 s). Main thread.
void reportError(const char* format, ...) __attribute__((format(printf, 1, 2)));
