// The two worker threads of vdl2 and the request protocol between them and the main window.
#pragma once

#include "pmdef.h"

struct RunState;

// The thread procedure of both workers, given their RunState: idle-time priority moved by
// PriorityDelta, a message queue, the object window (ObjectHwnd), the ready notice to the main
// window, requests until WM_QUIT; then WM_QUIT to the main window, Running cleared, all freed.
void workerThread(void* runState);

// The procedure of the class "ObjectWindow": carries out one request per message on the worker
// and answers UM_REQUESTDONE to the window in the request's mp1.
MRESULT wpObjectWindow(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Starts the request worker (+2) and then the loader worker (-10); the last step of the main
// window's initialisation. False when either could not start (no threads or address space left):
// the program cannot work then, and closing the window needs no answer from that worker.
bool startWorkers();

// Called on the main thread for every request to the request worker; also Stop. While the
// worker's Running is set it clears it and posts nothing. While the reply of an earlier request
// is still awaited it does nothing. Before the worker is ready the code becomes its
// PendingRequest. Otherwise: UM_DISABLEMENUS (not for saving), Running set, the code posted.
void postRequest(HWND hwnd, ULONG code);

// True when no request of the request worker runs or winds down: only then may the main thread
// change what a request reads (LastPath, the store's counters).
bool requestIdle();

// The main window's handling of UM_REQUESTDONE (mp1 the code, mp2 its parameter).
void handleReply(HWND hwnd, ULONG code, MPARAM mp2);

// WM_CLOSE and WM_SAVEAPPLICATION: clears Running of both workers and posts each WM_QUIT once;
// a worker that is not ready yet is told as soon as its ready notice arrives.
void tellWorkersToQuit();

// The end of the program (WM_SAVEAPPLICATION, WM_DESTROY): waits for the request worker's thread
// and then the loader's, answering what they send meanwhile; later calls return at once.
void waitForWorkers();
