// "Select directory": the drive and directory where a search starts.
#include "vdlw.h"
#include "vdlwres.h"

#include "dos.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace vdlw {

using namespace win16;

namespace {

// The drive of the selected item of the drive list, made current.
void selectListedDrive(HWND hwnd)
{
    HWND list = GetDlgItem(hwnd, IDC_DRIVELIST);
    LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0);
    char item[16] = {};
    if (sel < 0 || SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(sel), 0) >= static_cast<LRESULT>(sizeof item))
        return;
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(item));
    dos::setDefaultDisk(item[2] - 'a' + 1);
}

void refresh(HWND hwnd)
{
    makeCurrentDirText(&SearchState.CurrentDirText);
    fillDirsBox(hwnd, IDC_DIRLIST, SearchState.CurrentDirText);
}

}  // namespace

LRESULT DIRSDLGPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WinSearchState& s = SearchState;
    switch (message) {
    case WM_INITDIALOG:
        centreDialog(hwnd);
        fillDrivesBox(GetDlgItem(hwnd, IDC_DRIVELIST), false);
        s.SavedDirText = s.CurrentDirText;
        refresh(hwnd);
        return TRUE;
    case WM_SYSCOMMAND:
        // Closed from the system menu: what was stepped to stays current.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            EndDialog(hwnd, 0);
            return TRUE;
        }
        return FALSE;
    case WM_COMMAND: {
        const int id = GET_WM_COMMAND_ID(wParam, lParam);
        const int code = GET_WM_COMMAND_CMD(wParam, lParam);
        switch (id) {
        case IDC_DRIVELIST:
            if (code == LBN_SELCHANGE) {
                selectListedDrive(hwnd);
                refresh(hwnd);
            }
            return TRUE;
        case IDC_DIRLIST:
            if (code == LBN_DBLCLK) {
                char name[260];
                if (DlgDirSelect(hwnd, name, IDC_DIRLIST)) {
                    std::string step = name;
                    if (!step.empty() && step.back() == '\\')
                        step.pop_back();
                    // Relative to the current directory, written out in full so that no name
                    // on disk is ever read as a drive.
                    std::string base = dos::currentDirText(0);
                    if (!base.empty() && base.back() != '\\')
                        base += '\\';
                    dos::setCurrentDir(base + step);
                    refresh(hwnd);
                }
            }
            return TRUE;
        case IDOK: {
            std::string text(static_cast<std::size_t>(kMaxFilespec) + 1, '\0');
            GetDlgItemText(hwnd, IDC_PATH, text.data(), static_cast<int>(text.size()));
            text.resize(std::strlen(text.c_str()));
            if (text.size() < 2 || text[1] != ':') {
                selectListedDrive(hwnd);
                makeCurrentDirText(&text);
            }
            // A directory that is not there is said so, and the dialog stays open: field 221
            // must show what the next search covers, never a typed text it does not.
            if (dos::setCurrentDir(text) != dos::kOk) {
                char format[128], message[1024];
                LoadString(Instance, IDS_NODIRECTORY, format, sizeof format);
                win16::wsprintf(message, format, text.c_str());
                MessageBox(hwnd, message, kTitle, MB_OK | MB_ICONHAND);
                return TRUE;
            }
            std::fill(std::begin(s.DriveLetters), std::end(s.DriveLetters), '\0');
            const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
            s.DriveLetters[0] = letter;
            // What became current, in full: a relative or differently cased text names it too.
            std::string dir;
            dos::queryCurrentDir(letter - 'a' + 1, &dir);
            s.CurrentDirText = std::string(1, letter) + ":\\" + dir;
            EndDialog(hwnd, 1);
            return TRUE;
        }
        case IDCANCEL:
            s.CurrentDirText = s.SavedDirText;
            if (!s.CurrentDirText.empty())
                dos::setDefaultDisk(std::tolower(static_cast<unsigned char>(s.CurrentDirText[0])) - 'a' + 1);
            dos::setCurrentDir(s.CurrentDirText);
            EndDialog(hwnd, 0);
            return TRUE;
        default:
            return FALSE;
        }
    }
    default:
        return FALSE;
    }
}

}  // namespace vdlw
