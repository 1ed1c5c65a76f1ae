// Stands in for the run-time threads, DosWaitThread and DosSetPriority; relies on pthreads and nice.
//
// They live with the window layer because waiting for a thread must keep the waiting thread's
// windows answering messages sent to them: otherwise a worker that sends to the user-interface
// thread while it waits would deadlock at shutdown.
#pragma once

#include "pmdef.h"

// Starts a thread running fn(arg). The stack is at least stackSize bytes, and never smaller than
// what the C library and Qt need (the small stacks of the old platform would overflow here);
// stack must be null. Returns the thread id, or -1 when no thread could be started.
int _beginthread(void (*fn)(void*), void* stack, unsigned stackSize, void* arg);
// Ends the calling thread (started by _beginthread) at once.
[[noreturn]] void _endthread();

constexpr ULONG DCWW_WAIT = 0;
constexpr ULONG DCWW_NOWAIT = 1;
constexpr ULONG ERROR_INVALID_THREADID = 309;
constexpr ULONG ERROR_THREAD_NOT_TERMINATED = 294;
constexpr ULONG ERROR_INVALID_PCLASS = 335;

// Waits until the thread *tid (started by _beginthread) has ended; meanwhile the caller's
// windows keep handling messages sent to them. 0 when it has ended, ERROR_THREAD_NOT_TERMINATED
// with DCWW_NOWAIT while it runs, ERROR_INVALID_THREADID for an id that is not known (or that has
// been waited for already).
ULONG DosWaitThread(TID* tid, ULONG option);

constexpr ULONG PRTYS_PROCESS = 0;
constexpr ULONG PRTYS_PROCESSTREE = 1;
constexpr ULONG PRTYS_THREAD = 2;
constexpr ULONG PRTYC_NOCHANGE = 0;
constexpr ULONG PRTYC_IDLETIME = 1;
constexpr ULONG PRTYC_REGULAR = 2;

// Sets the calling thread's priority (scope PRTYS_THREAD, id 0 or the caller's id): the class,
// then the level within it moved by delta and kept within 0..31. On Linux the idle-time class is
// nice 19 at level 0 up to nice 11 at level 31 (one step per four levels), below every thread of the regular class (nice 0),
// so with +2 and -10 a search runs above a file load and both below the user interface. Returns
// 0, or ERROR_INVALID_PCLASS.
ULONG DosSetPriority(ULONG scope, ULONG priorityClass, LONG delta, ULONG id);

// The calling thread's id (1 for the thread that started the program).
TID currentThreadId();
