// The process entry of vdl2.
#pragma once

// Registers the program's resources with the window layer (texts, dialogs, menus, keys, icons).
// Called by vdl2Main and by tests before the first window.
void registerResources();

// The start-up and teardown around the main window: national settings, the shared records, the
// profile's place, the main window run modally with the arguments, the ordered end. Returns the
// exit code, 0 in every case.
int vdl2Main(int argc, char** argv);
