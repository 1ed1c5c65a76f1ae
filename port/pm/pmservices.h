// Stands in for PM's system services (boxes, file dialog, clipboard...); relies on Qt and port/dos.
// Paths go through port/dos, saved placements into port/os2's system profile. Every call may be made from any thread: what shows a window runs on the user-interface thread
// while the caller waits (and keeps answering messages sent to its own windows).
#pragma once

#include "pmdef.h"

// Shows a message box (style: MB_* buttons | icon | default button) with text and title (null:
// the program's name) owned by owner, and returns the button pressed (MBID_*). Answers given in
// advance through pm::test::answerMessageBox are used instead of showing a box.
ULONG WinMessageBox(HWND parent, HWND owner, PCSZ text, PCSZ title, ULONG id, ULONG style);
// Sounds the alarm of a kind (WA_WARNING, WA_NOTE, WA_ERROR) through DosBeep, so it is recorded
// with the beeps. TRUE.
BOOL WinAlarm(HWND desktop, ULONG kind);

// The file dialog record. On entry szFullFile holds the proposed name (a DOS path, may be
// empty); on return the chosen file as a full DOS path, and lReturn is DID_OK or DID_CANCEL.
struct FILEDLG {
    ULONG cbSize = sizeof(FILEDLG);
    ULONG fl = 0;          // FDS_SAVEAS_DIALOG or FDS_OPEN_DIALOG, FDS_CENTER
    ULONG lReturn = 0;
    LONG lSRC = 0;
    PCSZ pszTitle = nullptr;
    PCSZ pszOKButton = nullptr;
    char szFullFile[CCHMAXPATH] = {};
};
// Runs the dialog owned by owner. Returns a non-zero handle when it ran (0 for a bad record).
// A chosen file whose DOS path does not fit szFullFile is answered DID_CANCEL, never cut.
HWND WinFileDlg(HWND desktop, HWND owner, FILEDLG* fd);

// Ours: the desktop's font and colour choosers, for what the platform left to its palette
// programs. WinChooseFont starts from the font named in nameSize ("points.Face", may be empty)
// and writes the chosen one there in that form; WinChooseColour starts from *rgb (0xRRGGBB) and
// writes the chosen colour there. Each runs modally, owned by owner; FALSE when cancelled (or the
// name does not fit cb), the value then unchanged.
BOOL WinChooseFont(HWND owner, PCSZ title, char* nameSize, ULONG cb);
BOOL WinChooseColour(HWND owner, PCSZ title, LONG* rgb);

// The clipboard. WinOpenClipbrd waits while another thread has it open. WinSetClipbrdData with
// CF_TEXT and CFI_POINTER takes a NUL-terminated text allocated with malloc (as DosAllocSharedMem
// gives it) and, on success, owns it: the caller must not touch or free it again. The text lands
// on the desktop's clipboard (UTF-8 as shown on screen); its exact bytes stay readable through
// WinQueryClipbrdData until the clipboard changes.
BOOL WinOpenClipbrd(HAB hab);
BOOL WinEmptyClipbrd(HAB hab);
BOOL WinSetClipbrdData(HAB hab, std::uintptr_t data, ULONG format, ULONG flags);
std::uintptr_t WinQueryClipbrdData(HAB hab, ULONG format);
BOOL WinCloseClipbrd(HAB hab);

// SV_CXSCREEN, SV_CYSCREEN (the primary screen), SV_CXICON, SV_CYICON, ...; 0 for others.
LONG WinQuerySysValue(HWND desktop, LONG id);

// The window list (the desktop's task bar shows the window with the entry's title and icon).
constexpr ULONG SWL_VISIBLE = 4;
constexpr ULONG SWL_JUMPABLE = 2;
constexpr ULONG PROG_PM = 3;
struct SWCNTRL {
    HWND hwnd = 0;
    HPOINTER hwndIcon = 0;
    ULONG hprog = 0;
    PID idProcess = 0;
    ULONG idSession = 0;
    ULONG uchVisibility = SWL_VISIBLE;
    ULONG fbJump = SWL_JUMPABLE;
    char szSwtitle[64] = {};
    ULONG bProgType = PROG_PM;
};
HSWITCH WinAddSwitchEntry(const SWCNTRL* entry);
HSWITCH WinQuerySwitchHandle(HWND hwnd, PID pid);
ULONG WinChangeSwitchEntry(HSWITCH sw, const SWCNTRL* entry);
// 0 when removed.
ULONG WinRemoveSwitchEntry(HSWITCH sw);

// Stores the frame's position, size, state and the presentation parameters of it and of its
// direct children under app/key in the system profile (HINI_USERPROFILE). TRUE when written.
BOOL WinStoreWindowPos(PCSZ app, PCSZ key, HWND frame);
// Restores what WinStoreWindowPos stored; FALSE (nothing changed) when there is nothing valid.
BOOL WinRestoreWindowPos(PCSZ app, PCSZ key, HWND frame);
