// Stands in for PM's windows, message queues and procedures; relies on Qt Widgets and own queues.
//
// A window belongs to the thread that created it. The user-interface thread is the thread of the
// Qt application; its message queue is Qt's event loop. A worker thread's queue is the port's own
// and is read with WinGetMsg. Visible windows can only be created on the user-interface thread;
// any thread may create object windows (parent HWND_OBJECT), which only receive messages.
//
// WinSendMsg on the window's own thread calls the window procedure directly. Across threads it
// queues a "sent" record behind what was posted before, so what one thread posts and sends to a
// window is handled in the order given, and waits for the answer; while it waits it still handles
// what other threads send to its own windows, so two threads sending to each other never
// deadlock. A destroyed window drops what is queued for it, and a send to it answers 0 at once.
#pragma once

#include "pmdef.h"

// ---- anchor blocks and queues ---------------------------------------------------------------------

// Called once by each thread that uses windows, before anything else. The first call on the
// thread that runs the Qt application starts the port's application object (creating the
// QApplication when the program has not) and installs the desktop's beep for DosBeep. Returns
// the thread's anchor block (never 0).
HAB WinInitialize(ULONG options);
// Ends the thread's use of the window system. Always TRUE.
BOOL WinTerminate(HAB hab);
// Creates the calling thread's message queue (cmsg: 0 for the default size, which is unbounded).
// Returns the queue, or 0 when the thread already has one.
HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);
// Destroys the thread's queue: sends still waiting in it answer 0, later posts to its windows fail.
BOOL WinDestroyMsgQueue(HMQ hmq);
// When the desktop session ends (SIGTERM, a logout), every queue is posted WM_QUIT (on the
// user-interface thread it ends every dialog loop, innermost first, each dialog then getting
// WM_SAVEAPPLICATION, and a loop started before the queue is destroyed ends at once); with TRUE
// this queue never is.
BOOL WinCancelShutdown(HMQ hmq, BOOL cancelAlways);
// Ours: whether the desktop session is ending (the session manager, or SIGTERM). The program
// then ends without asking anything: a message box would keep it from ending.
BOOL WinQuerySessionEnding();

// Fetches the next message of the calling thread's queue, handling sent messages meanwhile.
// FALSE when the message is WM_QUIT. On the user-interface thread it runs Qt's event loop,
// which dispatches every message itself, and returns (FALSE) only when WM_QUIT arrives. The
// filter arguments are accepted and not used.
BOOL WinGetMsg(HAB hab, QMSG* qmsg, HWND hwndFilter, ULONG first, ULONG last);
// Calls the window procedure of qmsg->hwnd; 0 when the window is gone.
MRESULT WinDispatchMsg(HAB hab, const QMSG* qmsg);

// Queues a message for the window's thread and returns at once. FALSE when the window is gone
// or its thread has no queue. WM_QUIT posted to a window ends its thread's loop (WinGetMsg, or
// on the user-interface thread the innermost dialog loop).
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Hands the message to the window procedure and returns its answer, waiting across threads as
// the header describes. 0 when the window is gone.
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// ---- classes and windows --------------------------------------------------------------------------

// Registers a window class of the calling program: its procedure and the bytes of window words
// (each 4 bytes give one word; a word holds a pointer as well, see WinSetWindowPtr). TRUE.
BOOL WinRegisterClass(HAB hab, PCSZ className, PFNWP proc, ULONG style, ULONG cbWindowData);

// Creates a window of a registered class or of one of the port's control kinds (WC_*).
// parent: HWND_DESKTOP for a top-level window, HWND_OBJECT for an object window, else a window.
// Position and size are in the parent's coordinates (origin bottom left). ctlData is the class's
// creation data (BTNCDATA for icon buttons; for classes of the program it reaches WM_CREATE as
// mp1). presParams is unused (0). The window procedure gets WM_CREATE before this returns.
// Returns the window, or 0 (unknown class, a visible window on a worker thread, bad parent).
HWND WinCreateWindow(HWND parent, PCSZ className, PCSZ text, ULONG style, LONG x, LONG y, LONG cx,
                     LONG cy, HWND owner, HWND insertBehind, ULONG id, void* ctlData,
                     void* presParams);

// Creates a frame window with the parts *flCreate names (FCF_*), and a client window of
// clientClass (registered by the program) when it is not null; the client is returned through
// *client and has the id FID_CLIENT. FCF_MENU, FCF_ACCELTABLE and FCF_ICON load the menu,
// accelerator table and icon of resource id. Returns the frame, or 0.
HWND WinCreateStdWindow(HWND parent, ULONG frameStyle, ULONG* flCreate, PCSZ clientClass,
                        PCSZ title, ULONG clientStyle, HMODULE module, ULONG id, HWND* client);

// Sends WM_DESTROY to the window and then to its children, drops what is queued for them, and
// frees them. Their handles are never valid again. TRUE, FALSE for a window that is gone.
BOOL WinDestroyWindow(HWND hwnd);
BOOL WinIsWindow(HAB hab, HWND hwnd);

// Replaces the window's procedure and returns the previous one, which the new one calls for
// everything it does not handle (for a control, the previous one carries its behaviour).
// 0 when the window is gone.
PFNWP WinSubclassWindow(HWND hwnd, PFNWP proc);
// The default behaviour of windows of the program's classes: WM_CLOSE posts WM_QUIT; everything
// else answers 0. (Frames and controls have their own defaults, which WinSubclassWindow returns:
// a frame's turns WM_SYSCOMMAND SC_CLOSE into a posted WM_CLOSE, lays out its menu on
// WM_UPDATEFRAME and takes its icon from WM_SETICON.)
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Window words. index is a byte offset (a multiple of 4; QWL_USER is 0), or QWS_ID / QWL_STYLE.
// A word holds a pointer-sized value: WinSetWindowPtr stores a pointer there, WinSetWindowULong
// a 32-bit value. FALSE / 0 for a window that is gone or an index beyond its words.
ULONG WinQueryWindowULong(HWND hwnd, LONG index);
BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG value);
USHORT WinQueryWindowUShort(HWND hwnd, LONG index);
BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT value);
void* WinQueryWindowPtr(HWND hwnd, LONG index);
BOOL WinSetWindowPtr(HWND hwnd, LONG index, void* value);

// The child of parent with the id, 0 when there is none (the first one created wins).
HWND WinWindowFromID(HWND parent, ULONG id);
// A related window (QW_PARENT, QW_OWNER, QW_NEXT, QW_PREV, QW_TOP, QW_BOTTOM), or 0.
HWND WinQueryWindow(HWND hwnd, LONG relation);
// The anchor block of the thread that owns the window; 0 when it is gone.
HAB WinQueryAnchorBlock(HWND hwnd);
// The process id and the thread of the window. FALSE when the window is gone.
BOOL WinQueryWindowProcess(HWND hwnd, PID* pid, TID* tid);

// ---- what windows show ---------------------------------------------------------------------------

// Texts are bytes; on screen they are UTF-8, a byte that is not valid UTF-8 showing as its
// Latin-1 character. "~" before a letter marks a control's mnemonic. These calls may be made
// from any thread: across threads they are carried out on the window's thread.
BOOL WinSetWindowText(HWND hwnd, PCSZ text);
// Copies at most size - 1 bytes of the text and a NUL; returns the bytes copied.
LONG WinQueryWindowText(HWND hwnd, LONG size, PSZ buffer);
LONG WinQueryWindowTextLength(HWND hwnd);
BOOL WinSetDlgItemText(HWND dlg, ULONG id, PCSZ text);
ULONG WinQueryDlgItemText(HWND dlg, ULONG id, LONG size, PSZ buffer);
MRESULT WinSendDlgItemMsg(HWND dlg, ULONG id, ULONG msg, MPARAM mp1, MPARAM mp2);

BOOL WinEnableWindow(HWND hwnd, BOOL enable);
BOOL WinIsWindowEnabled(HWND hwnd);
BOOL WinShowWindow(HWND hwnd, BOOL show);
BOOL WinIsWindowVisible(HWND hwnd);
// hwndDesktop is HWND_DESKTOP. Gives the window the input focus (a frame: activates it).
BOOL WinSetFocus(HWND hwndDesktop, HWND hwnd);
HWND WinQueryFocus(HWND hwndDesktop);
BOOL WinSetActiveWindow(HWND hwndDesktop, HWND hwnd);

// Moves, sizes, shows, hides, minimises, restores and orders a window as fl says (SWP_*).
// Coordinates in pixels in the parent's coordinates, origin bottom left (the screen for
// top-level windows; for a frame they give the outer frame without the desktop's decorations).
BOOL WinSetWindowPos(HWND hwnd, HWND insertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
// The window's position and size, with SWP_MINIMIZE / SWP_MAXIMIZE in fl when it is so.
BOOL WinQueryWindowPos(HWND hwnd, SWP* swp);
// The window's own rectangle: 0, 0 to its width and height.
BOOL WinQueryWindowRect(HWND hwnd, RECTL* rect);
// Maps points from the coordinates of one window to another's (HWND_DESKTOP: the screen).
BOOL WinMapWindowPoints(HWND from, HWND to, POINTL* points, LONG count);
// Asks the window to be repainted.
BOOL WinInvalidateRect(HWND hwnd, const RECTL* rect, BOOL children);
