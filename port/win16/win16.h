// Stands in for the Windows 3.x services the small edition uses; relies on Qt Widgets and port/dos.
//
// Windows are Qt widgets seen through opaque handles; a dialog procedure receives the messages the
// controls send, and messages sent to a control are carried out on its widget. Positions in
// templates are dialog units (a quarter of the dialog font's average character width, an eighth
// of its height) from the top-left corner. Message and style values are ours; only what the
// programs rely on is provided. Everything runs on the thread that owns the QApplication.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace win16 {

// ---- basic types --------------------------------------------------------------------------------

using BOOL = int;
using UINT = unsigned int;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using COLORREF = DWORD;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

struct HWND__;
using HWND = HWND__*;
struct Module;
using HINSTANCE = Module*;
struct DeviceContext;
using HDC = DeviceContext*;
struct GdiObject;
using HGDIOBJ = GdiObject*;
using HBRUSH = GdiObject*;
using HFONT = GdiObject*;
struct IconObject;
using HICON = IconObject*;

struct RECT {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// A dialog procedure answers TRUE for a message it handled and FALSE otherwise; for WM_CTLCOLOR
// it answers the brush to paint with (or FALSE for the default colours).
using DLGPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using FARPROC = DLGPROC;

constexpr COLORREF RGB(int r, int g, int b)
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return c & 0xFF; }
constexpr int GetGValue(COLORREF c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(COLORREF c) { return (c >> 16) & 0xFF; }

constexpr WORD LOWORD(std::uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr WPARAM MAKEWPARAM(unsigned low, unsigned high) { return (low & 0xFFFF) | ((high & 0xFFFF) << 16); }

// ---- messages -----------------------------------------------------------------------------------

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_CTLCOLOR = 0x0019;
constexpr UINT WM_MEASUREITEM = 0x002C;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_USER = 0x1000;

// WM_COMMAND: wParam carries the control id (low word) and the notification code (high word);
// lParam is the control's handle (0 for menus).
inline int GET_WM_COMMAND_ID(WPARAM wp, LPARAM) { return LOWORD(wp); }
inline int GET_WM_COMMAND_CMD(WPARAM wp, LPARAM) { return HIWORD(wp); }
inline HWND GET_WM_COMMAND_HWND(WPARAM, LPARAM lp) { return reinterpret_cast<HWND>(lp); }

// WM_CTLCOLOR: wParam is the device context, lParam the control; its kind:
constexpr int CTLCOLOR_MSGBOX = 0;
constexpr int CTLCOLOR_EDIT = 1;
constexpr int CTLCOLOR_LISTBOX = 2;
constexpr int CTLCOLOR_BTN = 3;
constexpr int CTLCOLOR_DLG = 4;
constexpr int CTLCOLOR_STATIC = 6;
int GET_WM_CTLCOLOR_TYPE(WPARAM wp, LPARAM lp);

// WM_SYSCOMMAND
constexpr WPARAM SC_CLOSE = 0xF060;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// WM_KEYDOWN: wParam is the virtual key. A dialog sees a key this way only while its procedure
// is at work in a PeekMessage loop, which applies no dialog keyboard handling: Esc then is no
// Cancel but reaches the procedure as WM_KEYDOWN with VK_ESCAPE.
constexpr WPARAM VK_ESCAPE = 0x1B;

// Button messages and notifications.
constexpr UINT BM_GETCHECK = 0x0400 + 0;
constexpr UINT BM_SETCHECK = 0x0400 + 1;
constexpr int BN_CLICKED = 0;

// List box messages, results and notifications. LB_GETTEXT copies the whole item: the buffer
// must hold LB_GETTEXTLEN + 1 bytes. An owner-drawn list without strings takes LB_ADDSTRING's
// lParam as the item data. LB_DIR fills the list as DOS lists drives ("[-c-]") or the
// subdirectories of the current directory ("[name]", ".." except at a root); wParam holds the
// DDL_* kinds, lParam the pattern; the result is the index of the last item added or LB_ERR.
constexpr UINT LB_ADDSTRING = 0x0401;
constexpr UINT LB_RESETCONTENT = 0x0405;
constexpr UINT LB_SETSEL = 0x0406;
constexpr UINT LB_SETCURSEL = 0x0407;
constexpr UINT LB_GETSEL = 0x0408;
constexpr UINT LB_GETCURSEL = 0x0409;
constexpr UINT LB_GETTEXT = 0x040A;
constexpr UINT LB_GETTEXTLEN = 0x040B;
constexpr UINT LB_GETCOUNT = 0x040C;
constexpr UINT LB_DIR = 0x040E;
constexpr UINT LB_GETITEMDATA = 0x041A;
constexpr UINT LB_SETITEMDATA = 0x041B;
constexpr UINT LB_SETHORIZONTALEXTENT = 0x0415;
constexpr UINT LB_GETHORIZONTALEXTENT = 0x0416;
constexpr LRESULT LB_OKAY = 0;
constexpr LRESULT LB_ERR = -1;
constexpr LRESULT LB_ERRSPACE = -2;
constexpr int LBN_SELCHANGE = 1;
constexpr int LBN_DBLCLK = 2;

// Combo box messages and results.
constexpr UINT CB_ADDSTRING = 0x0443;
constexpr UINT CB_GETCOUNT = 0x0446;
constexpr UINT CB_GETLBTEXT = 0x0448;
constexpr UINT CB_FINDSTRING = 0x044C;        // an entry that begins with the text, case-blind
constexpr UINT CB_FINDSTRINGEXACT = 0x0458;   // an entry equal to the text, case-blind
constexpr UINT CB_LIMITTEXT = 0x0441;        // wParam: the most characters the field takes
constexpr UINT CB_SETEXTENDEDUI = 0x0455;
constexpr UINT CB_GETEXTENDEDUI = 0x0456;
constexpr LRESULT CB_ERR = -1;

// LB_DIR kinds of entries.
constexpr UINT DDL_DIRECTORY = 0x0010;
constexpr UINT DDL_DRIVES = 0x4000;
constexpr UINT DDL_EXCLUSIVE = 0x8000;

// ---- styles -------------------------------------------------------------------------------------

constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;   // the control is shown greyed and takes no input
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD DS_MODALFRAME = 0x0080;

constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
constexpr DWORD BS_GROUPBOX = 0x0007;
constexpr DWORD BS_TYPEMASK = 0x000F;

constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_ICON = 0x0003;
constexpr DWORD SS_TYPEMASK = 0x000F;

constexpr DWORD ES_AUTOHSCROLL = 0x0080;

constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_MULTIPLESEL = 0x0008;
constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;

constexpr DWORD CBS_DROPDOWN = 0x0002;
constexpr DWORD CBS_AUTOHSCROLL = 0x0040;

// ---- resources ----------------------------------------------------------------------------------

// One control of a dialog template. className is a registered window class: "BUTTON", "EDIT",
// "STATIC", "LISTBOX", "COMBOBOX", or one a library registered. For an SS_ICON static the text is
// the icon's resource number.
struct DialogItem {
    const char* className;
    const char* text;
    int id;
    int x, y, cx, cy;
    DWORD style;
};

// A dialog template: className nullptr for the standard dialog look, or a registered dialog
// class; caption nullptr when the program sets the title; menuId 0 for none.
struct DialogTemplate {
    int id;
    const char* className;
    const char* caption;
    int x, y, cx, cy;
    DWORD style;
    const char* fontName;
    int pointSize;
    int menuId;
    const DialogItem* items;
    int itemCount;
};

// Menu items in order (MF_GRAYED items shown disabled): MF_POPUP opens a drop-down whose items follow, up to and including the
// item marked MF_END; MF_SEPARATOR draws a line.
constexpr UINT MF_GRAYED = 0x0001;     // the item is shown greyed and cannot be chosen
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_END = 0x0080;
struct MenuItem {
    UINT flags;
    int id;
    const char* text;
};
struct MenuResource {
    int id;
    const MenuItem* items;
    int itemCount;
};

struct StringResource {
    int id;
    const char* text;
};

// An icon drawn from SVG text (rect, circle, ellipse, line, polyline, polygon and path with
// straight segments; fill, stroke and stroke-width).
struct IconResource {
    int id;
    const char* svg;
};

struct ResourceTable {
    const DialogTemplate* dialogs;
    int dialogCount;
    const MenuResource* menus;
    int menuCount;
    const StringResource* strings;
    int stringCount;
    const IconResource* icons;
    int iconCount;
};

// ---- program start ------------------------------------------------------------------------------

using WINMAINPROC = int (*)(HINSTANCE instance, HINSTANCE previous, char* commandLine, int show);
constexpr int SW_SHOW = 5;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWNOACTIVATE = 4;

// Called by the program's main(): creates the application, the instance for the given resources
// and calls WinMain with the rest of the command line (Qt's own options taken out); returns
// WinMain's result. desktopId, the id of the program's desktop entry, names the windows' class,
// so the desktop matches them to the entry.
int startProgram(int argc, char** argv, const ResourceTable* resources, WINMAINPROC winMain,
                 const char* desktopId);

// Makes SIGTERM, SIGHUP and SIGINT (unless ignored at start) end the program as a close by its
// user would: each open dialog gets the system menu's Close, innermost first. startProgram calls
// it; false when it could not be installed.
bool installTerminationHandler();
// Ours: whether such a signal is ending the program. Nobody is there to answer a message box then, and
// one would keep the program from ending.
bool terminationRequested();

// An instance for a resource table, for programs and tests that run without startProgram (the
// QApplication must exist). The instance lives until the process ends.
HINSTANCE createInstance(const ResourceTable* resources);

// ---- dialogs ------------------------------------------------------------------------------------

FARPROC MakeProcInstance(DLGPROC proc, HINSTANCE instance);
void FreeProcInstance(FARPROC proc);

// Runs a template as a modal dialog owned by owner (may be 0) until EndDialog; returns the value
// given to EndDialog, or -1 when the template is missing or one of its classes is not registered.
// The procedure gets WM_INITDIALOG with lParam = param and WM_DESTROY after the dialog ended.
int DialogBoxParam(HINSTANCE instance, int templateId, HWND owner, DLGPROC proc, LPARAM param);
int DialogBox(HINSTANCE instance, int templateId, HWND owner, DLGPROC proc);
BOOL EndDialog(HWND dialog, int result);

// Sends a message to a window: a dialog's procedure (with the port's default handling when it
// answers FALSE), or the control's own handling. 0 for a handle that is not a window.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);

// Window and dialog item functions, called by procedures on their own windows and controls. A
// handle that is no (longer a) window, or an id the dialog does not hold, makes them fail (FALSE,
// 0 or a null handle); texts are UTF-8 and stay the caller's. Handles stay valid until the
// dialog that holds them is destroyed.
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
// Copies the text of a control (UTF-8) into buffer, at most size - 1 bytes and never half of a
// character; returns the count of bytes copied.
int GetDlgItemText(HWND dialog, int id, char* buffer, int size);
BOOL SetDlgItemText(HWND dialog, int id, const char* text);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL SetWindowText(HWND hwnd, const char* text);
int GetWindowText(HWND hwnd, char* buffer, int size);
HWND SetFocus(HWND hwnd);
HWND GetFocus();
BOOL IsIconic(HWND hwnd);
BOOL IsWindow(HWND hwnd);
// The whole window is painted again at the next chance (the rectangle and erase are not looked at).
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ShowWindow(HWND hwnd, int show);
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
int GetSystemMetrics(int index);

// The selected item of a directory list: a directory "[name]" becomes "name\", a drive "[-c-]"
// becomes "c:"; TRUE when the item was one of those. The buffer must hold 260 bytes (a whole
// name).
BOOL DlgDirSelect(HWND dialog, char* buffer, int listId);

// ---- message loop -------------------------------------------------------------------------------

constexpr UINT PM_NOREMOVE = 0;
constexpr UINT PM_REMOVE = 1;
// Qt hands an event on as it takes it from the queue, so PeekMessage with PM_REMOVE delivers the
// waiting events itself and answers TRUE when there were any; TranslateMessage and
// DispatchMessage then find nothing left to do for that message.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);

// ---- message boxes and beeps ----------------------------------------------------------------------

constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
int MessageBox(HWND owner, const char* text, const char* caption, UINT style);
BOOL MessageBeep(UINT type);

// ---- drawing ------------------------------------------------------------------------------------

constexpr UINT ODT_LISTBOX = 2;
constexpr UINT ODA_DRAWENTIRE = 1;
constexpr UINT ODA_SELECT = 2;
constexpr UINT ODA_FOCUS = 4;
constexpr UINT ODS_SELECTED = 1;
constexpr UINT ODS_FOCUS = 0x10;

struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    int itemID;          // -1 for an empty list
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    LPARAM itemData;
};

struct MEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    int itemID;
    UINT itemWidth;
    UINT itemHeight;
    LPARAM itemData;
};

struct LOGFONT {
    int lfHeight;
    int lfWidth;
    char lfFaceName[32];
};

constexpr int WHITE_BRUSH = 0;
constexpr int BLACK_BRUSH = 4;
constexpr int ANSI_FIXED_FONT = 11;
// A stock object; never deleted.
HGDIOBJ GetStockObject(int index);
// LOGFONT of a font: lfHeight is its character height in pixels. Returns the bytes written.
int GetObject(HGDIOBJ object, int size, void* buffer);
HBRUSH CreateSolidBrush(COLORREF color);
BOOL DeleteObject(HGDIOBJ object);
// Selects a brush or font into the device context; returns the one it replaces.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);

constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOPREFIX = 0x0800;
// Draws text (UTF-8; a byte that is not UTF-8 as its Latin-1 character) in the rectangle, over
// the background colour; returns the text's height.
int DrawText(HDC dc, const char* text, int length, RECT* rect, UINT format);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// Inverts a dotted frame, so drawing it twice removes it.
void DrawFocusRect(HDC dc, const RECT* rect);

// ---- resources by id ----------------------------------------------------------------------------

// Copies string id into the buffer (at most size - 1 bytes); returns the bytes copied, 0 when
// there is no such string.
int LoadString(HINSTANCE instance, int id, char* buffer, int size);
// The icon of the resource number (as text, "1001", or by MAKEINTRESOURCE); 0 when missing.
HICON LoadIcon(HINSTANCE instance, int id);
BOOL DestroyIcon(HICON icon);
constexpr int GCW_HICON = -14;
// GCW_HICON sets the icon of the window (the minimised window's icon); returns the old one.
std::uintptr_t SetClassWord(HWND hwnd, int index, std::uintptr_t value);

// ---- text ---------------------------------------------------------------------------------------

// Upper- and lower-case a zero-terminated UTF-8 text in place. A character changes only when its
// other case has the same encoded length, so the text never grows, shrinks or loses a sequence;
// bytes that are not UTF-8 stay as they are. Return the text.
char* AnsiUpper(char* text);
char* AnsiLower(char* text);
// printf-style formatting into a buffer of at most 1024 bytes; returns the length written.
int wsprintf(char* buffer, const char* format, ...);

// ---- settings files -----------------------------------------------------------------------------

// A file name without a directory lives in the port's configuration directory (the "Windows
// directory"). Sections and keys are found without regard to case; lines that are not
// key=value are kept as they are. Writing replaces the file atomically, and only a file of the
// program's own (port/dos's store: readsAsSettings); a file or directory of another user's, or one
// others may write, is not used. When a call fails, dos::lastStoreFault() says why.
// The leading decimal digits of the value as a 16-bit number ("-1" gives 0xFFFF); the default
// when the key is missing.
UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* file);
// Copies the value (or the default) into buffer, at most size - 1 bytes; returns the length.
int GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                            char* buffer, int size, const char* file);
// Sets a key (value nullptr deletes it; key nullptr deletes the section). FALSE when the file
// cannot be written.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file);
// Ours: sets several keys of one section (a value nullptr deletes its key) in one replacement of
// the file, so that an end at any moment leaves every key old or every key new. FALSE when the
// file cannot be written (nothing is changed then) or a key is nullptr.
struct ProfileKey {
    const char* key;
    const char* value;
};
BOOL WritePrivateProfileKeys(const char* section, const std::vector<ProfileKey>& keys, const char* file);
// The host path of a settings file name.
std::string profilePath(const char* file);

// ---- programs and libraries ---------------------------------------------------------------------

// Starts a program from a command line (program name and arguments split once by the platform's
// quoting rule; never a shell). Above 31 on success, else an error code below 32: 2 no such
// file, 3 no such directory, 5 access denied, 11 not a program that can run here, EXEC_NOEDITOR
// the desktop text editor was asked for and none is installed, 0 any other failure.
constexpr UINT EXEC_NOEDITOR = 31;   // ours
UINT WinExec(const char* commandLine, int show);
// Ours: as WinExec for a command line already split: argv[0] the program, each further element
// one argument as it stands, never split again (how a file name is handed over whole).
UINT WinExecArgs(const std::vector<std::string>& argv, int show);

// Loads a library by its DOS name ("bwcc.dll" stands for libbwcc.so beside the program, in its
// installed library directory (lib/vandrel), or on the library path) and runs its LibMain, which may register window
// classes. Above 32 on success, else an error code (2: not found).
HINSTANCE LoadLibrary(const char* name);
void FreeLibrary(HINSTANCE library);
// A handle from LoadLibrary is a success when above 32.
inline bool libraryLoaded(HINSTANCE h) { return reinterpret_cast<std::uintptr_t>(h) > 32; }

// ---- test hooks ---------------------------------------------------------------------------------

// Called once a modal dialog runs (its WM_INITDIALOG done, its loop started), with its handle and
// template number. Tests drive the dialog from here and end it.
void setDialogHook(std::function<void(HWND dialog, int templateId)> hook);
// Answers message boxes instead of showing them (recorded text, caption, style).
void setMessageBoxHook(std::function<int(const char* text, const char* caption, UINT style)> hook);
// Takes program starts instead of running them: the argument vector the start would use.
void setWinExecHook(std::function<UINT(const std::vector<std::string>& argv, int show)> hook);
// Forgets that SIGTERM arrived, so that the next test starts as a program that got none.
void clearTerminationRequest();
// Count of MessageBeep calls since the start.
int beepCount();
// The most lines any list box takes before it answers LB_ERRSPACE (default 1,048,576).
void setListBoxCapacity(int lines);

}  // namespace win16
