// The settings notebook of vdl2: a window of its own, titled "Settings", whose three pages edit
// the search options (kinds of entries, date and size criteria), the list options and the user
// settings. Everything here runs on the user-interface thread.
//
// The pages take their values from Settings and App when each is first shown and give them back
// when the notebook closes; only pages that were shown give anything back. When the list options
// changed (or the results are unsorted while a sort key is set), closing sends the main window
// WM_COMMAND 123 (re-sort), which the main window turns into a UM_SORT request with postRequest.
//
// Closing while a request of the request worker runs or winds down does not write the records
// under it: the values are kept back and written, and 123 sent, once the main window reports the
// end of that request with notebookRequestDone.
#pragma once

#include "pmdef.h"

// Commands 321, 322 and 323 of the main window: opens the notebook at page 1, 2 or 3, or brings
// the open notebook forward (restored, shown, activated) and turns it to that page. mainWindow
// receives command 123 from the notebook; the notebook is not owned by it. Returns the notebook's
// frame, 0 when it could not be created (the user has then been shown why). The frame belongs to
// the notebook, which destroys it when the user closes it.
HWND openNotebook(HWND mainWindow, int page);

// The notebook control while a notebook is open, else 0. Its parent is the notebook's frame.
extern HWND NotebookHwnd;

// The end of the program, once the request worker has ended and before the settings are stored:
// closes an open notebook as its Close does and writes at once every value the shown pages give
// back, also values still kept back from an earlier close; the list is not refilled.
void closeNotebook();

// The test whether the request worker is idle (no request runs and none winds down); without it
// the notebook looks at RequestRun.Running alone. The main window gives requestIdle once.
void setNotebookRequestIdle(bool (*requestIdle)());

// Called by the main window after it has handled a reply of the request worker: writes values
// that a close kept back while the request ran, and then asks for the refill if one is due.
void notebookRequestDone();
