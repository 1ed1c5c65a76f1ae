// The main window's layout when the window is sized: the form keeps its place at the top, the
// result list takes the room, the two status fields share the width below it.
#pragma once

#include "pmdef.h"

// Called at the start of the main window's initialisation, while every control still has its
// place from the template: keeps those places and the client size as the window's default.
void recordMainLayout(HWND main);

// WM_SIZE of the main window: places the controls for the client's new size. A client at the
// default size (or smaller) gets the template's places back.
void layoutMainWindow(HWND main);

// WM_QUERYTRACKINFO of the main window: the frame may not become smaller than at the default.
// True when `track` was filled.
bool mainTrackInfo(HWND main, TRACKINFO* track);
