// Everything the threads of the program share: the settings record, the process-wide search
// values, AppState, the two RunState records and the message codes.
#pragma once

#include "appstate.h"
#include "messagecodes.h"
#include "runstate.h"
#include "searchsettings.h"

// Puts every shared record back to its state at program start: Settings to its defaults, App and
// both RunStates zero (RequestRun.App and LoaderRun.App pointing at App), DriveList and StartDir
// empty, the three switches off, no last search's end, DateOrder 0 and DateSeparator "/". Called
// by the start-up before the main window opens, and by tests between cases; never while a worker
// runs.
void resetSharedRecords();
