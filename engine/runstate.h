// The record of one worker thread. Running is the one value two threads write: the main window
// sets it when it posts a request and clears it to stop the work; the engine polls it. The worker
// publishes its object window in ObjectHwnd, which the main window may read before the worker's
// ready notice has reached it (at the end of a session).
#pragma once

#include <atomic>
#include <cstdint>

struct AppState;

struct RunState {
    std::atomic<void*> ObjectHwnd{nullptr};   // the worker's object window (opaque to the engine)
    std::uint32_t ThreadId = 0;
    std::int32_t PriorityDelta = 0;    // +2 request worker, -10 loader worker
    std::uint32_t PendingRequest = 0;  // request to post once the worker is ready; 0 = none
    std::atomic<bool> Running{false};
    AppState* App = nullptr;
};

// The request worker's record (searches, sorts, export) and the loader worker's (browsers).
// Every engine routine reads RequestRun.Running as "the running flag".
extern RunState RequestRun;
extern RunState LoaderRun;
