// What the main window keeps for the whole run besides the shared records: its icons, the list's
// old window procedure, and what it knows of the request worker on the user-interface thread.
#pragma once

#include "pmdef.h"

#include <cstdint>

struct RunState;

struct ShellState {
    HPOINTER programIcon = 0;   // icon 1
    HPOINTER searchIcon = 0;    // icon 1002
    HPOINTER stopIcon = 0;      // icon 1006
    HSWITCH switchEntry = 0;
    PFNWP listProc = nullptr;   // the result list's procedure before wpResultList
    // Set by a worker's ready notice; requests given before it wait in PendingRequest.
    bool requestReady = false;
    bool loaderReady = false;
    // A request has been posted and its reply has not arrived yet (also after Stop, while the
    // work winds down): a new request then waits for the reply, so it neither touches settings
    // the worker still reads nor has its running flag cleared by the old reply.
    bool requestOutstanding = false;
    // The window is closing: workers that report ready from now on are told to quit at once.
    bool closing = false;
    bool requestQuitSent = false;
    bool loaderQuitSent = false;
    // RecordCount as it stood at the last reply: read by the menus while no request runs.
    int recordsAtReply = 0;
    // NameWidth when the result list was last redrawn for it.
    std::int32_t drawnNameWidth = 0;
    // SizeWidth when the result list was last redrawn for it.
    std::int32_t drawnSizeWidth = 0;
};

// The one ShellState; user-interface thread only.
extern ShellState Shell;

// AppState and RunState keep window handles as opaque pointers.
inline HWND hwndOf(void* handle)
{
    return static_cast<HWND>(reinterpret_cast<std::uintptr_t>(handle));
}
inline void* handleOf(HWND hwnd)
{
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(hwnd));
}

// Stands in for the shared records' "created at start-up": puts Shell back to its start state.
void resetShellState();
