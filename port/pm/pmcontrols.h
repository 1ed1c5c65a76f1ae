// Stands in for PM's control creation data and notifications; relies on nothing.
//
// The control kinds (WC_STATIC, WC_BUTTON, WC_ENTRYFIELD, WC_COMBOBOX, WC_LISTBOX) and their
// messages are in pmdef.h. What they send their owner:
// - push buttons post WM_COMMAND (id, CMDSRC_PUSHBUTTON); check boxes and radio buttons send
//   WM_CONTROL (id, BN_CLICKED) after changing their state;
// - entry fields send WM_CONTROL (id, EN_CHANGE) whenever their text changes, also when the
//   program sets it; their text limit is 32 characters until EM_SETTEXTLIMIT;
// - combo boxes send WM_CONTROL (id, CBN_EFCHANGE) when the entry field's text changes and
//   (id, CBN_LBSELECT) when a line of the list is chosen; they take the list messages LM_* and
//   EM_SETTEXTLIMIT (the same default limit); a drop-down combo box's rectangle is that of the
//   field and its opened list, the field sitting at its top;
// - list boxes send WM_CONTROL (id, LN_SELECT) when the selection changes and (id, LN_ENTER) on
//   Enter and on a double click; they hold at most 32,767 items and answer LIT_MEMERROR beyond;
//   owner-drawn ones ask their owner WM_MEASUREITEM (mp1 id, mp2 item index; answer: height in
//   the low 16 bits, width in the high 16 bits) and WM_DRAWITEM (mp2 an OWNERITEM, see pmgpi.h)
//   for the visible lines only.
// Keys a control does not use go on to its owner as WM_CHAR, so a dialog sees Enter and Esc.
#pragma once

#include "pmdef.h"

// Creation data of a button (WinCreateWindow's ctlData): an icon button shows hImage.
struct BTNCDATA {
    USHORT cb = sizeof(BTNCDATA);
    USHORT fsCheckState = 0;
    USHORT fsHiliteState = 0;
    HPOINTER hImage = 0;
};

// ---- multi-line editor ------------------------------------------------------------------------
// Record of MLM_SEARCH: the text to find (cchFind 0: up to its NUL), searched from iptStart up to
// iptStop (-1: the end of the text); cchFound receives the length found. Case-blind unless
// MLFSEARCH_CASESENSITIVE; MLFSEARCH_SELECTMATCH selects what is found (anchor at its start,
// cursor after it). Replacing is not offered.
struct MLE_SEARCHDATA {
    USHORT cb = sizeof(MLE_SEARCHDATA);
    PCSZ pchFind = nullptr;
    PCSZ pchReplace = nullptr;
    SHORT cchFind = 0;
    SHORT cchReplace = 0;
    IPT iptStart = 0;
    IPT iptStop = -1;
    USHORT cchFound = 0;
};
// Multi-line editors (WC_MLE) send their owner WM_CONTROL (id, MLN_OVERFLOW) when an import meets
// the text limit (the default limit is kMleDefaultTextLimit bytes; the rest is left out), and
// (id, MLN_CHANGE) when the user changes the text. MLM_IMPORT reads the transfer buffer of
// MLM_SETIMPORTEXPORT as bytes: a CR LF pair (also split between two imports) is one line break,
// UTF-8 is decoded (a sequence split between two imports is shown whole), any other byte shows as
// its Latin-1 character; control bytes other than TAB, and the bidirectional controls, show as
// visible symbols.
constexpr ULONG kMleDefaultTextLimit = 8u * 1024u * 1024u;
// ---- end of multi-line editor ----

// ==== notebook and spin button =====================================================================
// Notebooks (WC_NOTEBOOK, BKM_* in pmdef.h) show one page at a time with a tab per page and the
// page's status line under it; with BKS_MAJORTABRIGHT the tabs stand at the right, each showing
// its text across. Inserting pages sends nothing; BKM_TURNTOPAGE and a click on a tab send the
// owner WM_CONTROL (id, BKN_PAGESELECTED) with a PAGESELECTNOTIFY (BKM_TURNTOPAGE also when the
// page is on top already, so the owner can load it), and then send the page window, if it has one,
// WM_SETFOCUS (mp1 its handle, mp2 TRUE). A page window (BKM_SETPAGEWINDOWHWND, usually a dialog)
// is moved into the page and keeps the size of its template at the page's top left. The frame
// that holds a notebook gets WM_TRANSLATEACCEL for the keys of its windows (pmdef.h).
// Spin buttons (WC_SPINBUTTON, SPBM_*) hold a number within their limits (0 to 100 until
// SPBM_SETLIMITS); whenever the number changes, also when the program sets it or a new limit
// moves it, they send their owner WM_CONTROL (id, SPBN_CHANGE).
struct PAGESELECTNOTIFY {
    HWND hwndBook = 0;
    ULONG ulPageIdCur = 0;   // the page on top before, 0 when none
    ULONG ulPageIdNew = 0;
};
struct BOOKTEXT {
    PSZ pString = nullptr;   // receives at most textLen - 1 bytes and a NUL
    ULONG textLen = 0;
};
// ==== end of notebook and spin button =============================================================
