// Stands in for PM's basic types, message numbers and flags; relies on nothing.
// The values are this port's own except those the programs depend on by number.
//
// Message parameters and results are pointer-sized integers, so a message can carry a pointer
// (creation data, a record, a text) as well as two 16-bit halves. Window, queue and other handles
// are 32-bit numbers that the port never reuses while a program runs, so a handle of a window that
// is gone is recognised as such.
#pragma once

#include <cstdint>

using BOOL = std::int32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using UCHAR = std::uint8_t;
using CHAR = char;
using PSZ = char*;
using PCSZ = const char*;

using HWND = ULONG;
using HAB = ULONG;
using HMQ = ULONG;
using HPS = ULONG;
using HPOINTER = ULONG;
using HACCEL = ULONG;
using HSWITCH = ULONG;
using HMODULE = ULONG;
using PID = ULONG;
using TID = ULONG;

using MPARAM = std::intptr_t;
using MRESULT = std::intptr_t;

using PFNWP = MRESULT (*)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
constexpr HWND NULLHANDLE = 0;

// ---- building and taking apart message parameters ---------------------------------------------

constexpr MPARAM MPVOID = 0;
constexpr MPARAM MPFROMLONG(std::int64_t l) { return static_cast<MPARAM>(static_cast<LONG>(l)); }
constexpr MPARAM MPFROMSHORT(std::int32_t s) { return static_cast<MPARAM>(static_cast<USHORT>(s)); }
constexpr MPARAM MPFROMHWND(HWND h) { return static_cast<MPARAM>(h); }
constexpr MPARAM MPFROM2SHORT(std::int32_t lo, std::int32_t hi)
{
    return static_cast<MPARAM>(static_cast<ULONG>(static_cast<USHORT>(lo)) |
                               (static_cast<ULONG>(static_cast<USHORT>(hi)) << 16));
}
// Flags (low 16 bits), repeat count and scan code, as WM_CHAR's first parameter carries them.
constexpr MPARAM MPFROMSH2CH(std::int32_t s, std::int32_t c1, std::int32_t c2)
{
    return static_cast<MPARAM>(static_cast<ULONG>(static_cast<USHORT>(s)) |
                               (static_cast<ULONG>(static_cast<UCHAR>(c1)) << 16) |
                               (static_cast<ULONG>(static_cast<UCHAR>(c2)) << 24));
}
inline MPARAM MPFROMP(const void* p) { return reinterpret_cast<MPARAM>(p); }

constexpr LONG LONGFROMMP(MPARAM mp) { return static_cast<LONG>(mp); }
constexpr ULONG ULONGFROMMP(MPARAM mp) { return static_cast<ULONG>(mp); }
constexpr SHORT SHORT1FROMMP(MPARAM mp) { return static_cast<SHORT>(mp & 0xFFFF); }
constexpr SHORT SHORT2FROMMP(MPARAM mp) { return static_cast<SHORT>((mp >> 16) & 0xFFFF); }
constexpr USHORT USHORT1FROMMP(MPARAM mp) { return static_cast<USHORT>(mp & 0xFFFF); }
constexpr USHORT USHORT2FROMMP(MPARAM mp) { return static_cast<USHORT>((mp >> 16) & 0xFFFF); }
constexpr UCHAR CHAR3FROMMP(MPARAM mp) { return static_cast<UCHAR>((mp >> 16) & 0xFF); }
constexpr UCHAR CHAR4FROMMP(MPARAM mp) { return static_cast<UCHAR>((mp >> 24) & 0xFF); }
constexpr HWND HWNDFROMMP(MPARAM mp) { return static_cast<HWND>(mp); }
inline void* PVOIDFROMMP(MPARAM mp) { return reinterpret_cast<void*>(mp); }

constexpr MRESULT MRFROMLONG(std::int64_t l) { return MPFROMLONG(l); }
constexpr MRESULT MRFROMSHORT(std::int32_t s) { return MPFROMSHORT(s); }
constexpr MRESULT MRFROM2SHORT(std::int32_t lo, std::int32_t hi) { return MPFROM2SHORT(lo, hi); }
inline MRESULT MRFROMP(const void* p) { return MPFROMP(p); }
constexpr LONG LONGFROMMR(MRESULT mr) { return static_cast<LONG>(mr); }
constexpr SHORT SHORT1FROMMR(MRESULT mr) { return SHORT1FROMMP(mr); }
constexpr SHORT SHORT2FROMMR(MRESULT mr) { return SHORT2FROMMP(mr); }
inline void* PVOIDFROMMR(MRESULT mr) { return PVOIDFROMMP(mr); }

// ---- geometry -------------------------------------------------------------------------------------

// Coordinates have their origin at the bottom left of the parent (the screen for top-level
// windows); y grows upwards. A rectangle includes xLeft/yBottom and excludes xRight/yTop.
struct POINTL {
    LONG x = 0;
    LONG y = 0;
};
struct RECTL {
    LONG xLeft = 0;
    LONG yBottom = 0;
    LONG xRight = 0;
    LONG yTop = 0;
};
struct SWP {
    ULONG fl = 0;   // SWP_* flags
    LONG cy = 0;
    LONG cx = 0;
    LONG y = 0;
    LONG x = 0;
    HWND hwndInsertBehind = 0;
    HWND hwnd = 0;
};
// What a frame with a sizing border may be sized to (WM_QUERYTRACKINFO), frame sizes in pixels.
struct TRACKINFO {
    POINTL ptlMinTrackSize{0, 0};
    POINTL ptlMaxTrackSize{32767, 32767};
};
struct QMSG {
    HWND hwnd = 0;
    ULONG msg = 0;
    MPARAM mp1 = 0;
    MPARAM mp2 = 0;
    ULONG time = 0;
    POINTL ptl;
};

// ---- pseudo windows ---------------------------------------------------------------------------------

constexpr HWND HWND_DESKTOP = 1;
constexpr HWND HWND_OBJECT = 2;
constexpr HWND HWND_TOP = 3;      // z-order: above the siblings
constexpr HWND HWND_BOTTOM = 4;   // z-order: below the siblings

// ---- window messages -------------------------------------------------------------------------------

constexpr ULONG WM_NULL = 0x0000;
constexpr ULONG WM_CREATE = 0x0001;        // mp1: creation data, mp2: 0
constexpr ULONG WM_DESTROY = 0x0002;
constexpr ULONG WM_ENABLE = 0x0004;        // mp1: TRUE when enabled
constexpr ULONG WM_SHOW = 0x0005;          // mp1: TRUE when shown
constexpr ULONG WM_MOVE = 0x0006;
constexpr ULONG WM_SIZE = 0x0007;          // mp2: new cx, cy
constexpr ULONG WM_ACTIVATE = 0x000D;
constexpr ULONG WM_SETFOCUS = 0x000F;
constexpr ULONG WM_COMMAND = 0x0020;       // mp1: command id (low 16), mp2: CMDSRC_*, pointer flag
constexpr ULONG WM_SYSCOMMAND = 0x0021;    // mp1: SC_*
constexpr ULONG WM_CONTROL = 0x0030;       // mp1: id, notification code; mp2: the control
constexpr ULONG WM_PAINT = 0x0023;
constexpr ULONG WM_CLOSE = 0x0029;
constexpr ULONG WM_QUIT = 0x002A;
constexpr ULONG WM_INITDLG = 0x003B;       // mp1: the focus window, mp2: creation data
constexpr ULONG WM_SAVEAPPLICATION = 0x003E;
constexpr ULONG WM_INITMENU = 0x0040;      // mp1: the menu's id, mp2: the menu window
constexpr ULONG WM_MENUEND = 0x0041;
constexpr ULONG WM_MINMAXFRAME = 0x0046;   // mp1: the SWP with SWP_MINIMIZE or SWP_RESTORE
constexpr ULONG WM_SETICON = 0x0047;       // mp1: HPOINTER
constexpr ULONG WM_UPDATEFRAME = 0x0042;
constexpr ULONG WM_QUERYTRACKINFO = 0x004F;   // mp2: TRACKINFO* to fill; answer TRUE when filled
constexpr ULONG WM_MEASUREITEM = 0x0068;   // mp1: control id, mp2: item index; answer cy, cx
constexpr ULONG WM_DRAWITEM = 0x0069;      // mp1: control id, mp2: OWNERITEM*; answer TRUE
constexpr ULONG WM_BUTTON1DOWN = 0x0071;   // mp1: x, y in window coordinates
constexpr ULONG WM_BUTTON1UP = 0x0072;
constexpr ULONG WM_BUTTON1DBLCLK = 0x0073;
constexpr ULONG WM_BUTTON2DOWN = 0x0074;
constexpr ULONG WM_BUTTON2UP = 0x0075;
constexpr ULONG WM_CHAR = 0x007A;          // mp1: KC_* flags, repeat, scan; mp2: char, VK_*
constexpr ULONG WM_PRESPARAMCHANGED = 0x00F6;   // mp1: the PP_* id
constexpr ULONG WM_USER = 4096;

// WM_COMMAND sources (low 16 bits of mp2).
constexpr USHORT CMDSRC_PUSHBUTTON = 1;
constexpr USHORT CMDSRC_MENU = 2;
constexpr USHORT CMDSRC_ACCELERATOR = 3;
constexpr USHORT CMDSRC_OTHER = 0;

// System commands.
constexpr USHORT SC_SIZE = 0x8000;
constexpr USHORT SC_MOVE = 0x8001;
constexpr USHORT SC_MINIMIZE = 0x8002;
constexpr USHORT SC_MAXIMIZE = 0x8003;
constexpr USHORT SC_CLOSE = 0x8004;
constexpr USHORT SC_RESTORE = 0x8008;

// ---- keys (WM_CHAR) ------------------------------------------------------------------------------

constexpr USHORT KC_CHAR = 0x0001;
constexpr USHORT KC_VIRTUALKEY = 0x0002;
constexpr USHORT KC_SCANCODE = 0x0004;
constexpr USHORT KC_SHIFT = 0x0008;
constexpr USHORT KC_CTRL = 0x0010;
constexpr USHORT KC_ALT = 0x0020;
constexpr USHORT KC_KEYUP = 0x0040;
constexpr USHORT KC_PREVDOWN = 0x0080;

constexpr USHORT VK_BACKSPACE = 0x05;
constexpr USHORT VK_TAB = 0x06;
constexpr USHORT VK_BACKTAB = 0x07;
constexpr USHORT VK_NEWLINE = 0x08;   // the main Enter key
constexpr USHORT VK_SHIFT = 0x09;
constexpr USHORT VK_CTRL = 0x0A;
constexpr USHORT VK_ALT = 0x0B;
constexpr USHORT VK_ESC = 0x0F;
constexpr USHORT VK_SPACE = 0x10;
constexpr USHORT VK_PAGEUP = 0x11;
constexpr USHORT VK_PAGEDOWN = 0x12;
constexpr USHORT VK_END = 0x13;
constexpr USHORT VK_HOME = 0x14;
constexpr USHORT VK_LEFT = 0x15;
constexpr USHORT VK_UP = 0x16;
constexpr USHORT VK_RIGHT = 0x17;
constexpr USHORT VK_DOWN = 0x18;
constexpr USHORT VK_INSERT = 0x1A;
constexpr USHORT VK_DELETE = 0x1B;
constexpr USHORT VK_ENTER = 0x1E;     // Enter on the numeric keypad
constexpr USHORT VK_F1 = 0x20;        // VK_F1 + n - 1 for F1 .. F12
constexpr USHORT VK_F2 = 0x21;
constexpr USHORT VK_F3 = 0x22;
constexpr USHORT VK_F4 = 0x23;
constexpr USHORT VK_F5 = 0x24;
constexpr USHORT VK_F6 = 0x25;
constexpr USHORT VK_F7 = 0x26;
constexpr USHORT VK_F8 = 0x27;
constexpr USHORT VK_F9 = 0x28;
constexpr USHORT VK_F10 = 0x29;
constexpr USHORT VK_F11 = 0x2A;
constexpr USHORT VK_F12 = 0x2B;
constexpr USHORT VK_MENU = 0x30;      // ours: the keyboard's context-menu key

// ---- window styles ---------------------------------------------------------------------------------

constexpr ULONG WS_VISIBLE = 0x80000000;
constexpr ULONG WS_DISABLED = 0x40000000;
constexpr ULONG WS_GROUP = 0x00010000;
constexpr ULONG WS_TABSTOP = 0x00020000;
constexpr ULONG WS_MINIMIZED = 0x01000000;

// Frame creation flags (the frame's parts), for frames and dialog templates.
constexpr ULONG FCF_TITLEBAR = 0x00000001;
constexpr ULONG FCF_SYSMENU = 0x00000002;
constexpr ULONG FCF_MENU = 0x00000004;
constexpr ULONG FCF_SIZEBORDER = 0x00000008;
constexpr ULONG FCF_MINBUTTON = 0x00000010;
constexpr ULONG FCF_MAXBUTTON = 0x00000020;
constexpr ULONG FCF_MINMAX = FCF_MINBUTTON | FCF_MAXBUTTON;
constexpr ULONG FCF_DLGBORDER = 0x00000200;
constexpr ULONG FCF_ICON = 0x00004000;
constexpr ULONG FCF_ACCELTABLE = 0x00008000;
constexpr ULONG FCF_TASKLIST = 0x00000800;
constexpr ULONG FCF_NOBYTEALIGN = 0x00001000;
constexpr ULONG FCF_STANDARD = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER |
                               FCF_MINMAX | FCF_ICON | FCF_ACCELTABLE | FCF_TASKLIST;

// Frame control ids.
constexpr USHORT FID_SYSMENU = 0x8002;
constexpr USHORT FID_TITLEBAR = 0x8003;
constexpr USHORT FID_MINMAX = 0x8004;
constexpr USHORT FID_MENU = 0x8005;
constexpr USHORT FID_CLIENT = 0x8008;

// Static styles.
constexpr ULONG SS_TEXT = 0x0001;
constexpr ULONG SS_GROUPBOX = 0x0002;
constexpr ULONG SS_ICON = 0x0003;
constexpr ULONG SS_FGNDRECT = 0x0005;   // a rectangle filled with the foreground colour
constexpr ULONG SS_HALFTONERECT = 0x0006;
constexpr ULONG SS_BKGNDRECT = 0x0008;
constexpr ULONG SS_FGNDFRAME = 0x000A;
constexpr ULONG SS_AUTOSIZE = 0x0040;

// Text alignment (statics and WinDrawText).
constexpr ULONG DT_LEFT = 0x0000;
constexpr ULONG DT_QUERYEXTENT = 0x0002;
constexpr ULONG DT_UNDERSCORE = 0x0010;
constexpr ULONG DT_STRIKEOUT = 0x0020;
constexpr ULONG DT_TEXTATTRS = 0x0040;   // draw in the presentation space's colours
constexpr ULONG DT_EXTERNALLEADING = 0x0080;
constexpr ULONG DT_CENTER = 0x0100;
constexpr ULONG DT_RIGHT = 0x0200;
constexpr ULONG DT_TOP = 0x0000;
constexpr ULONG DT_VCENTER = 0x0400;
constexpr ULONG DT_BOTTOM = 0x0800;
constexpr ULONG DT_HALFTONE = 0x1000;
constexpr ULONG DT_MNEMONIC = 0x2000;
constexpr ULONG DT_WORDBREAK = 0x4000;
constexpr ULONG DT_ERASERECT = 0x8000;   // fill the rectangle with the background colour first

// Button styles.
constexpr ULONG BS_PUSHBUTTON = 0;
constexpr ULONG BS_CHECKBOX = 1;
constexpr ULONG BS_AUTOCHECKBOX = 2;
constexpr ULONG BS_RADIOBUTTON = 3;
constexpr ULONG BS_AUTORADIOBUTTON = 4;
constexpr ULONG BS_PRIMARYSTYLES = 0x000F;
constexpr ULONG BS_ICON = 0x0100;       // the image comes from BTNCDATA, or the text "#id"
constexpr ULONG BS_HELP = 0x0200;
constexpr ULONG BS_DEFAULT = 0x0400;
constexpr ULONG BS_NOPOINTERFOCUS = 0x0800;
constexpr ULONG BS_AUTOSIZE = 0x2000;   // an icon button sizes itself to its icon

// Entry field styles.
constexpr ULONG ES_LEFT = 0x0000;
constexpr ULONG ES_CENTER = 0x0001;
constexpr ULONG ES_RIGHT = 0x0002;
constexpr ULONG ES_AUTOSCROLL = 0x0004;
constexpr ULONG ES_MARGIN = 0x0008;
constexpr ULONG ES_READONLY = 0x0040;
constexpr ULONG ES_UNREADABLE = 0x0080;

// Combo box styles.
constexpr ULONG CBS_SIMPLE = 0x0001;
constexpr ULONG CBS_DROPDOWN = 0x0002;
constexpr ULONG CBS_DROPDOWNLIST = 0x0004;

// List box styles.
constexpr ULONG LS_MULTIPLESEL = 0x0001;   // each click toggles a line
constexpr ULONG LS_OWNERDRAW = 0x0002;     // the owner draws the lines (WM_DRAWITEM)
constexpr ULONG LS_NOADJUSTPOS = 0x0004;
constexpr ULONG LS_HORZSCROLL = 0x0008;
constexpr ULONG LS_EXTENDEDSEL = 0x0010;   // Shift and Ctrl extend the selection

// ---- controls' messages and notifications --------------------------------------------------------

constexpr ULONG BM_CLICK = 0x0120;
constexpr ULONG BM_QUERYCHECKINDEX = 0x0121;
constexpr ULONG BM_QUERYHILITE = 0x0122;
constexpr ULONG BM_SETHILITE = 0x0123;
constexpr ULONG BM_QUERYCHECK = 0x0124;   // answer 0 or 1
constexpr ULONG BM_SETCHECK = 0x0125;     // mp1: 0 or 1; answer the previous state
constexpr ULONG BM_SETDEFAULT = 0x0126;
constexpr USHORT BN_CLICKED = 1;
constexpr USHORT BN_DBLCLICKED = 2;

constexpr ULONG EM_QUERYCHANGED = 0x0140;
constexpr ULONG EM_QUERYSEL = 0x0141;
constexpr ULONG EM_SETSEL = 0x0142;
constexpr ULONG EM_SETTEXTLIMIT = 0x0143;   // mp1: the most characters the field takes
constexpr ULONG EM_CUT = 0x0144;
constexpr ULONG EM_COPY = 0x0145;
constexpr ULONG EM_CLEAR = 0x0146;
constexpr ULONG EM_PASTE = 0x0147;
constexpr ULONG EM_QUERYREADONLY = 0x014C;
constexpr ULONG EM_SETREADONLY = 0x014D;
constexpr USHORT EN_SETFOCUS = 0x0001;
constexpr USHORT EN_KILLFOCUS = 0x0002;
constexpr USHORT EN_CHANGE = 0x0004;
constexpr USHORT EN_SCROLL = 0x0008;

constexpr ULONG LM_QUERYITEMCOUNT = 0x0160;   // answer the number of items
constexpr ULONG LM_INSERTITEM = 0x0161;       // mp1: index or LIT_*, mp2: text; answer index
constexpr ULONG LM_SETTOPINDEX = 0x0162;
constexpr ULONG LM_DELETEITEM = 0x0163;
constexpr ULONG LM_SELECTITEM = 0x0164;       // mp1: index (LIT_NONE: all), mp2: TRUE/FALSE
constexpr ULONG LM_QUERYSELECTION = 0x0165;   // mp1: start (LIT_FIRST); answer next or LIT_NONE
constexpr ULONG LM_SETITEMTEXT = 0x0166;
constexpr ULONG LM_QUERYITEMTEXTLENGTH = 0x0167;
constexpr ULONG LM_QUERYITEMTEXT = 0x0168;    // mp1: index, max chars; mp2: buffer
constexpr ULONG LM_SETITEMHANDLE = 0x0169;
constexpr ULONG LM_QUERYITEMHANDLE = 0x016A;
constexpr ULONG LM_SEARCHSTRING = 0x016B;     // mp1: LSS_* flags, start; mp2: text
constexpr ULONG LM_SETITEMHEIGHT = 0x016C;
constexpr ULONG LM_QUERYTOPINDEX = 0x016D;
constexpr ULONG LM_DELETEALL = 0x016E;
constexpr USHORT LN_SELECT = 1;
constexpr USHORT LN_SETFOCUS = 2;
constexpr USHORT LN_KILLFOCUS = 3;
constexpr USHORT LN_SCROLL = 4;
constexpr USHORT LN_ENTER = 5;     // Enter or a double click on a line
constexpr USHORT CBN_EFCHANGE = 1; // the combo box's entry field changed
constexpr USHORT CBN_LBSELECT = 3;
constexpr USHORT CBN_SHOWLIST = 6;

constexpr SHORT LIT_END = -1;
constexpr SHORT LIT_SORTASCENDING = -2;
constexpr SHORT LIT_SORTDESCENDING = -3;
constexpr SHORT LIT_FIRST = -1;
constexpr SHORT LIT_NONE = -1;
constexpr SHORT LIT_MEMERROR = -2;   // the list takes no more items
constexpr SHORT LIT_ERROR = -3;
constexpr USHORT LSS_SUBSTRING = 0x0001;
constexpr USHORT LSS_PREFIX = 0x0002;
constexpr USHORT LSS_CASESENSITIVE = 0x0004;
// The exact comparison is the default: 0 flags find an item whose whole text equals the text,
// case-blind.

// Menus.
constexpr ULONG MM_INSERTITEM = 0x0180;
constexpr ULONG MM_DELETEITEM = 0x0181;
constexpr ULONG MM_QUERYITEM = 0x0182;
constexpr ULONG MM_SETITEMTEXT = 0x0183;
constexpr ULONG MM_QUERYITEMCOUNT = 0x0184;
constexpr ULONG MM_SETITEMATTR = 0x0192;    // mp1: id, TRUE for submenus; mp2: mask, value
constexpr ULONG MM_QUERYITEMATTR = 0x0193;  // mp1: id, TRUE for submenus; mp2: mask
constexpr ULONG MM_REMOVEITEM = 0x0194;     // mp1: id, TRUE for submenus
constexpr ULONG MM_ITEMIDFROMPOSITION = 0x0196;
constexpr USHORT MIA_CHECKED = 0x2000;
constexpr USHORT MIA_DISABLED = 0x4000;
constexpr USHORT MIT_END = 0xFFFF;
constexpr USHORT MIT_ERROR = 0xFFFF;

// Pop-up menu flags.
constexpr ULONG PU_POSITIONONITEM = 0x0001;
constexpr ULONG PU_HCONSTRAIN = 0x0002;
constexpr ULONG PU_VCONSTRAIN = 0x0004;
constexpr ULONG PU_NONE = 0x0000;
constexpr ULONG PU_MOUSEBUTTON1DOWN = 0x0008;
constexpr ULONG PU_MOUSEBUTTON2DOWN = 0x0010;
constexpr ULONG PU_MOUSEBUTTON1 = 0x0040;
constexpr ULONG PU_MOUSEBUTTON2 = 0x0080;
constexpr ULONG PU_KEYBOARD = 0x0200;

// ---- window positions --------------------------------------------------------------------------------

constexpr ULONG SWP_SIZE = 0x0001;
constexpr ULONG SWP_MOVE = 0x0002;
constexpr ULONG SWP_ZORDER = 0x0004;
constexpr ULONG SWP_SHOW = 0x0008;
constexpr ULONG SWP_HIDE = 0x0010;
constexpr ULONG SWP_ACTIVATE = 0x0080;
constexpr ULONG SWP_DEACTIVATE = 0x0100;
constexpr ULONG SWP_MAXIMIZE = 0x0800;
constexpr ULONG SWP_MINIMIZE = 0x0400;
constexpr ULONG SWP_RESTORE = 0x1000;

// WinQueryWindow relations.
constexpr LONG QW_NEXT = 0;
constexpr LONG QW_PREV = 1;
constexpr LONG QW_TOP = 2;
constexpr LONG QW_BOTTOM = 3;
constexpr LONG QW_OWNER = 4;
constexpr LONG QW_PARENT = 5;
constexpr LONG QW_FRAMEOWNER = 7;

// Window words: QWL_USER is word 0; the others address the window's own fields.
constexpr LONG QWL_USER = 0;
constexpr LONG QWS_ID = -1;
constexpr LONG QWL_STYLE = -2;

// ---- dialogs ----------------------------------------------------------------------------------------------

constexpr ULONG DID_OK = 1;
constexpr ULONG DID_CANCEL = 2;
constexpr ULONG DID_ERROR = 0xFFFF;

// ---- presentation parameters --------------------------------------------------------------------

constexpr ULONG PP_FOREGROUNDCOLOR = 1;
constexpr ULONG PP_BACKGROUNDCOLOR = 3;
constexpr ULONG PP_FONTNAMESIZE = 15;   // a text such as "8.Helv"
constexpr ULONG QPF_NOINHERIT = 0x0001;  // WinQueryPresParam: do not look at the owners
constexpr ULONG QPF_ID1COLORINDEX = 0x0002;
constexpr ULONG QPF_ID2COLORINDEX = 0x0004;

// ---- colours ------------------------------------------------------------------------------------------------

// RGB values are 0x00RRGGBB. System colours are negative numbers, accepted wherever a colour is.
constexpr LONG SYSCLR_WINDOWTEXT = -40;
constexpr LONG SYSCLR_WINDOW = -41;
constexpr LONG SYSCLR_ENTRYFIELD = -42;
constexpr LONG SYSCLR_FIELDBACKGROUND = -43;
constexpr LONG SYSCLR_DIALOGBACKGROUND = -44;
constexpr LONG SYSCLR_HILITEFOREGROUND = -45;
constexpr LONG SYSCLR_HILITEBACKGROUND = -46;
constexpr LONG SYSCLR_BUTTONDARK = -47;
constexpr LONG SYSCLR_BUTTONLIGHT = -48;
constexpr LONG SYSCLR_WINDOWSTATICTEXT = -49;
constexpr LONG SYSCLR_MENUTEXT = -50;
constexpr LONG CLR_DEFAULT = -3;   // the presentation space's default for the colour in question
constexpr LONG CLR_BLACK = 0x000000;
constexpr LONG CLR_WHITE = 0xFFFFFF;
constexpr LONG CLR_RED = 0xFF0000;

// GpiCreateLogColorTable.
constexpr ULONG LCOL_RESET = 0x0001;
constexpr LONG LCOLF_RGB = 2;
constexpr LONG LCOLF_INDRGB = 1;
constexpr LONG LCOLF_CONSECRGB = 0;

// ---- system values and pointers ----------------------------------------------------------------------

constexpr LONG SV_CXSCREEN = 20;
constexpr LONG SV_CYSCREEN = 21;
constexpr LONG SV_CXICON = 38;
constexpr LONG SV_CYICON = 39;
constexpr LONG SV_CYTITLEBAR = 30;
constexpr LONG SV_CXVSCROLL = 17;
constexpr LONG SV_CYHSCROLL = 18;

constexpr LONG SPTR_ARROW = 1;
constexpr LONG SPTR_TEXT = 2;
constexpr LONG SPTR_WAIT = 3;

// ---- alarms and message boxes ------------------------------------------------------------------------

constexpr ULONG WA_WARNING = 0;
constexpr ULONG WA_NOTE = 1;
constexpr ULONG WA_ERROR = 2;

constexpr ULONG MB_OK = 0x0000;
constexpr ULONG MB_OKCANCEL = 0x0001;
constexpr ULONG MB_RETRYCANCEL = 0x0002;
constexpr ULONG MB_ABORTRETRYIGNORE = 0x0003;
constexpr ULONG MB_YESNO = 0x0004;
constexpr ULONG MB_YESNOCANCEL = 0x0005;
constexpr ULONG MB_CANCEL = 0x0006;
constexpr ULONG MB_ENTER = 0x0007;
constexpr ULONG MB_QUERY = 0x0010;
constexpr ULONG MB_WARNING = 0x0020;
constexpr ULONG MB_ERROR = 0x0040;
constexpr ULONG MB_INFORMATION = 0x0030;
constexpr ULONG MB_NOICON = 0x0000;
constexpr ULONG MB_DEFBUTTON1 = 0x0000;
constexpr ULONG MB_DEFBUTTON2 = 0x0100;
constexpr ULONG MB_DEFBUTTON3 = 0x0200;
constexpr ULONG MB_APPLMODAL = 0x0000;
constexpr ULONG MB_SYSTEMMODAL = 0x1000;
constexpr ULONG MB_MOVEABLE = 0x4000;

constexpr ULONG MBID_OK = 1;
constexpr ULONG MBID_CANCEL = 2;
constexpr ULONG MBID_ABORT = 3;
constexpr ULONG MBID_RETRY = 4;
constexpr ULONG MBID_IGNORE = 5;
constexpr ULONG MBID_YES = 6;
constexpr ULONG MBID_NO = 7;
constexpr ULONG MBID_ENTER = 9;
constexpr ULONG MBID_ERROR = 0xFFFF;

// ---- clipboard --------------------------------------------------------------------------------------------

constexpr ULONG CF_TEXT = 1;
constexpr ULONG CFI_POINTER = 0x0400;

// ---- file dialog ------------------------------------------------------------------------------------------

constexpr ULONG FDS_CENTER = 0x0001;
constexpr ULONG FDS_OPEN_DIALOG = 0x0100;
constexpr ULONG FDS_SAVEAS_DIALOG = 0x0200;
constexpr ULONG CCHMAXPATH = 260;

// ---- window classes ----------------------------------------------------------------------------------------

// The port's control kinds. Each has a default window procedure carrying its behaviour;
// WinSubclassWindow returns it.
constexpr PCSZ WC_FRAME = "pm.frame";
constexpr PCSZ WC_STATIC = "pm.static";
constexpr PCSZ WC_BUTTON = "pm.button";
constexpr PCSZ WC_ENTRYFIELD = "pm.entryfield";
constexpr PCSZ WC_COMBOBOX = "pm.combobox";
constexpr PCSZ WC_LISTBOX = "pm.listbox";
constexpr PCSZ WC_MENU = "pm.menu";
constexpr PCSZ WC_MLE = "pm.mle";             // multi-line editor
constexpr PCSZ WC_NOTEBOOK = "pm.notebook";
constexpr PCSZ WC_SPINBUTTON = "pm.spinbutton";
constexpr PCSZ WC_TITLEBAR = "pm.titlebar";   // a frame's FID_TITLEBAR: its text is the title

// ---- multi-line editor (WC_MLE) ------------------------------------------------------------------
// Character positions (IPT) count the characters of the editor's text as Qt holds it: every
// character of the Basic Multilingual Plane and every line break one position, a character beyond
// it two. Lines are the editor's display lines (with word wrap a long line is several).

using IPT = LONG;

constexpr ULONG MLS_WORDWRAP = 0x0001;
constexpr ULONG MLS_BORDER = 0x0002;
constexpr ULONG MLS_VSCROLL = 0x0004;
constexpr ULONG MLS_HSCROLL = 0x0008;
constexpr ULONG MLS_READONLY = 0x0010;
constexpr ULONG MLS_IGNORETAB = 0x0020;

constexpr ULONG MLM_SETTEXTLIMIT = 0x01B0;     // mp1: the most bytes imports take; answer 0
constexpr ULONG MLM_QUERYTEXTLIMIT = 0x01B1;
constexpr ULONG MLM_SETREADONLY = 0x01B2;      // mp1: TRUE / FALSE; answer the previous state
constexpr ULONG MLM_QUERYREADONLY = 0x01B3;
constexpr ULONG MLM_SETWRAP = 0x01B4;          // mp1: TRUE / FALSE; answer TRUE
constexpr ULONG MLM_QUERYWRAP = 0x01B5;
constexpr ULONG MLM_QUERYTEXTLENGTH = 0x01B6;  // answer the positions the text holds
constexpr ULONG MLM_SETIMPORTEXPORT = 0x01B7;  // mp1: the transfer buffer, mp2: its size; TRUE
constexpr ULONG MLM_IMPORT = 0x01B8;           // mp1: IPT* (advanced), mp2: bytes; answer taken
constexpr ULONG MLM_SEARCH = 0x01B9;           // mp1: MLFSEARCH_*, mp2: MLE_SEARCHDATA*; found
constexpr ULONG MLM_QUERYSEL = 0x01BA;         // mp1: MLFQS_*; answer the position
constexpr ULONG MLM_SETSEL = 0x01BB;           // mp1: anchor, mp2: cursor; answer TRUE
constexpr ULONG MLM_LINEFROMCHAR = 0x01BC;     // mp1: position (-1: the cursor's); answer line
constexpr ULONG MLM_CHARFROMLINE = 0x01BD;     // mp1: line (-1: the cursor's); answer its start
constexpr ULONG MLM_SETFIRSTCHAR = 0x01BE;     // mp1: position; its line becomes the first shown
constexpr ULONG MLM_QUERYFIRSTCHAR = 0x01BF;   // answer the first position of the first line shown
constexpr ULONG MLM_DELETE = 0x01C0;           // mp1: start, mp2: count of positions; answer TRUE
// The port's own: the position that shows byte mp1 of the text imported since the editor was
// empty (the end when mp1 lies beyond it); -1 when imports went elsewhere than the end.
constexpr ULONG MLM_CHARFROMOFFSET = 0x01C1;
// The port's own: mp1 TRUE makes later imports show every byte as one character (Latin-1, each
// control byte as its visible symbol, LF still ending a line); FALSE (the default) shows text.
constexpr ULONG MLM_SETBYTEVIEW = 0x01C2;
// The port's own, the inverse of MLM_CHARFROMOFFSET: the first byte of the imported text that
// position mp1 shows (the imported length past the end); -1 as there.
constexpr ULONG MLM_OFFSETFROMCHAR = 0x01C3;

constexpr ULONG MLFSEARCH_CASESENSITIVE = 0x0001;
constexpr ULONG MLFSEARCH_SELECTMATCH = 0x0002;

constexpr ULONG MLFQS_MINSEL = 0;
constexpr ULONG MLFQS_MAXSEL = 1;
constexpr ULONG MLFQS_ANCHORSEL = 2;
constexpr ULONG MLFQS_CURSORSEL = 3;

constexpr USHORT MLN_OVERFLOW = 0x0001;       // an import met the text limit and was cut
constexpr USHORT MLN_PIXHORZOVERFLOW = 0x0002;
constexpr USHORT MLN_PIXVERTOVERFLOW = 0x0003;
constexpr USHORT MLN_TEXTOVERFLOW = 0x0004;
constexpr USHORT MLN_VSCROLL = 0x0005;
constexpr USHORT MLN_HSCROLL = 0x0006;
constexpr USHORT MLN_CHANGE = 0x0007;
constexpr USHORT MLN_SETFOCUS = 0x0008;
constexpr USHORT MLN_KILLFOCUS = 0x0009;
constexpr USHORT MLN_MEMERROR = 0x000C;

// The editor's scroll bars are its children with these ids; a key sent to one scrolls the view.
constexpr USHORT MLE_VSCROLLID = 20;
constexpr USHORT MLE_HSCROLLID = 21;
// ---- end of multi-line editor ----

// ==== notebook and spin button (BKM_*, BKN_*, SPBM_*, SPBN_*) ====================================
// Structures that go with these messages are in pmcontrols.h.

// A frame that holds a notebook is sent WM_TRANSLATEACCEL for each key message (press and
// release) of its windows before the focus window sees it: mp1 is a QMSG* holding WM_CHAR and its
// parameters; answering TRUE consumes the key. A frame's default answers FALSE.
constexpr ULONG WM_TRANSLATEACCEL = 0x004F;

// Notebook styles.
constexpr ULONG BKS_BACKPAGESBR = 0x00000001;
constexpr ULONG BKS_BACKPAGESBL = 0x00000002;
constexpr ULONG BKS_BACKPAGESTR = 0x00000004;
constexpr ULONG BKS_BACKPAGESTL = 0x00000008;
constexpr ULONG BKS_MAJORTABRIGHT = 0x00000010;
constexpr ULONG BKS_MAJORTABLEFT = 0x00000020;
constexpr ULONG BKS_MAJORTABTOP = 0x00000040;
constexpr ULONG BKS_MAJORTABBOTTOM = 0x00000080;
constexpr ULONG BKS_SQUARETABS = 0x00000000;
constexpr ULONG BKS_ROUNDEDTABS = 0x00000100;
constexpr ULONG BKS_POLYGONTABS = 0x00000200;
constexpr ULONG BKS_SOLIDBIND = 0x00000000;
constexpr ULONG BKS_SPIRALBIND = 0x00000400;
constexpr ULONG BKS_STATUSTEXTLEFT = 0x00000000;
constexpr ULONG BKS_STATUSTEXTRIGHT = 0x00001000;
constexpr ULONG BKS_STATUSTEXTCENTER = 0x00002000;

// Notebook messages. Pages are named by page ids (never 0).
constexpr ULONG BKM_INSERTPAGE = 0x0360;          // mp1: reference page, mp2: BKA_ style, order
                                                  // answer: the new page's id, 0 on failure
constexpr ULONG BKM_DELETEPAGE = 0x0361;          // mp1: page (its window is destroyed)
constexpr ULONG BKM_TURNTOPAGE = 0x0362;          // mp1: page; answer TRUE (always notifies)
constexpr ULONG BKM_QUERYPAGECOUNT = 0x0363;      // answer the number of pages
constexpr ULONG BKM_QUERYPAGEID = 0x0364;         // mp1: reference page, mp2: BKA_ order
constexpr ULONG BKM_SETPAGEDATA = 0x0365;         // mp1: page, mp2: the data; answer TRUE
constexpr ULONG BKM_QUERYPAGEDATA = 0x0366;       // mp1: page; answer the data
constexpr ULONG BKM_SETPAGEWINDOWHWND = 0x0367;   // mp1: page, mp2: the page window
constexpr ULONG BKM_QUERYPAGEWINDOWHWND = 0x0368; // mp1: page; answer the window or 0
constexpr ULONG BKM_SETSTATUSLINETEXT = 0x0369;   // mp1: page, mp2: PCSZ
constexpr ULONG BKM_QUERYSTATUSLINETEXT = 0x036A; // mp1: page, mp2: BOOKTEXT*; answer length
constexpr ULONG BKM_SETTABTEXT = 0x036B;          // mp1: page, mp2: PCSZ ("~" marks a mnemonic)
constexpr ULONG BKM_QUERYTABTEXT = 0x036C;        // mp1: page, mp2: BOOKTEXT*; answer length
constexpr ULONG BKM_SETDIMENSIONS = 0x036D;       // mp1: cx, cy in pixels, mp2: BKA_MAJORTAB...
constexpr ULONG BKM_SETNOTEBOOKCOLORS = 0x036E;   // mp1: colour, mp2: BKA_BACKGROUND...
constexpr ULONG BKM_CALCPAGERECT = 0x036F;        // mp1: RECTL*, mp2: TRUE notebook -> page,
                                                  // FALSE page -> notebook; answer TRUE

// BKM_INSERTPAGE styles (low half of mp2) and orders (high half; BKM_QUERYPAGEID's mp2).
constexpr USHORT BKA_MAJOR = 0x0040;
constexpr USHORT BKA_MINOR = 0x0080;
constexpr USHORT BKA_AUTOPAGESIZE = 0x0100;
constexpr USHORT BKA_STATUSTEXTON = 0x0001;
constexpr USHORT BKA_FIRST = 0x0004;
constexpr USHORT BKA_LAST = 0x0002;
constexpr USHORT BKA_NEXT = 0x0008;
constexpr USHORT BKA_PREV = 0x0010;
constexpr USHORT BKA_TOP = 0x0020;
// BKM_SETDIMENSIONS.
constexpr USHORT BKA_MAJORTAB = 0x0001;
constexpr USHORT BKA_MINORTAB = 0x0002;
constexpr USHORT BKA_PAGEBUTTON = 0x0100;
// BKM_SETNOTEBOOKCOLORS: the colour is RGB, or a system colour (SYSCLR_*) with ..INDEX.
constexpr ULONG BKA_BACKGROUNDPAGECOLOR = 0x0001;
constexpr ULONG BKA_BACKGROUNDPAGECOLORINDEX = 0x0002;
constexpr ULONG BKA_BACKGROUNDMAJORCOLOR = 0x0004;
constexpr ULONG BKA_BACKGROUNDMAJORCOLORINDEX = 0x0008;

// Notifications (WM_CONTROL from the notebook; mp2 a PAGESELECTNOTIFY*).
constexpr USHORT BKN_PAGESELECTED = 130;

// Spin button styles.
constexpr ULONG SPBS_MASTER = 0x0010;
constexpr ULONG SPBS_NUMERICONLY = 0x0004;
constexpr ULONG SPBS_READONLY = 0x0008;
constexpr ULONG SPBS_JUSTRIGHT = 0x0100;
constexpr ULONG SPBS_FASTSPIN = 0x0200;

// Spin button messages.
constexpr ULONG SPBM_SETLIMITS = 0x0390;         // mp1: upper, mp2: lower limit; answer TRUE
constexpr ULONG SPBM_SETCURRENTVALUE = 0x0391;   // mp1: value (kept within the limits)
constexpr ULONG SPBM_QUERYVALUE = 0x0392;        // mp1: LONG* (may be 0), mp2: 0, SPBQ_*;
                                                 // answer TRUE when the value could be had
constexpr ULONG SPBM_QUERYLIMITS = 0x0393;       // mp1: LONG* upper, mp2: LONG* lower
constexpr ULONG SPBM_SPINUP = 0x0394;            // mp1: steps
constexpr ULONG SPBM_SPINDOWN = 0x0395;
constexpr USHORT SPBQ_UPDATEIFVALID = 0;
constexpr USHORT SPBQ_ALWAYSUPDATE = 1;
constexpr USHORT SPBQ_DONOTUPDATE = 3;

// Notifications (WM_CONTROL from the spin button).
constexpr USHORT SPBN_UPARROW = 0x020A;
constexpr USHORT SPBN_DOWNARROW = 0x020B;
constexpr USHORT SPBN_CHANGE = 0x020D;
constexpr USHORT SPBN_SETFOCUS = 0x020E;
constexpr USHORT SPBN_KILLFOCUS = 0x020F;
// ==== end of notebook and spin button =============================================================
