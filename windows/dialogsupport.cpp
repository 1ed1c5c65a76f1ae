// What the dialogs share: running one, centring it, the current-directory text, drive and
// directory lists.
#include "vdlw.h"
#include "vdlwres.h"

#include "dos.h"

namespace vdlw {

using namespace win16;

// Runs modal dialogs and fills the parts they have in common. The text and list helpers take the
// drive and directory from the current ones in the dos layer, so a dialog that steps elsewhere
// must change those first and refresh afterwards. SearchState.DriveLetters matters only when a
// drive list allows several selections.
int runDialog(HINSTANCE instance, int templateNumber, HWND owner, DLGPROC proc)
{
    FARPROC instanceProc = MakeProcInstance(proc, instance);
    int result = DialogBoxParam(instance, templateNumber, owner, instanceProc, 0);
    FreeProcInstance(instanceProc);
    // -1 means that no dialog could be run; after the message the caller gets 0, the same result
    // as a cancelled dialog.
    if (result == -1) {
        char message[80];
        LoadString(instance, IDS_NODIALOG, message, sizeof message);
        MessageBox(nullptr, message, kSystemErrorTitle, MB_SYSTEMMODAL | MB_ICONHAND);
        return 0;
    }
    return result;
}

void centreDialog(HWND hwnd)
{
    RECT r;
    if (!GetWindowRect(hwnd, &r))
        return;
    int width = r.right - r.left;
    int height = r.bottom - r.top;
    MoveWindow(hwnd, (GetSystemMetrics(SM_CXSCREEN) - width) / 2, (GetSystemMetrics(SM_CYSCREEN) - height) / 2,
               width, height, TRUE);
}

int makeCurrentDirText(std::string* text)
{
    int drive = dos::kDriveC;
    dos::queryCurrentDisk(&drive, nullptr);
    *text = std::string(1, static_cast<char>('a' + drive - 1)) + ":\\";
    std::string dir;
    // Drives count from 1 for A, so drive 3 has already given "c:\" here; on failure the text
    // stays at that root and 1 is returned.
    if (dos::queryCurrentDir(0, &dir) != dos::kOk)
        return 1;
    // The directory keeps its real case: on Linux "Sub" and "sub" are two directories, and this
    // text is what the directory dialog makes current again.
    *text += dir;
    return 0;
}

void fillDrivesBox(HWND list, bool multiple)
{
    SendMessage(list, LB_DIR, DDL_DRIVES | DDL_EXCLUSIVE, reinterpret_cast<LPARAM>("*.*"));
    int drive = dos::kDriveC;
    dos::queryCurrentDisk(&drive, nullptr);
    const char current = static_cast<char>('a' + drive - 1);
    const auto count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char item[16] = {};
        // LB_GETTEXT is given no buffer size, so an item of 16 characters or more is skipped
        // before it could overrun the buffer.
        if (SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) >= static_cast<LRESULT>(sizeof item))
            continue;
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
        // LB_DIR lists a drive as "[-c-]", which puts the letter at index 2.
        const char letter = item[2];
        if (multiple) {
            // The current drive is selected even when DriveLetters, read up to its first zero,
            // does not hold it.
            bool chosen = letter == current;
            for (const char* d = SearchState.DriveLetters; *d && !chosen; ++d)
                chosen = *d == letter;
            if (chosen)
                SendMessage(list, LB_SETSEL, TRUE, i);
        } else if (letter == current) {
            SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
        }
    }
}

void fillDirsBox(HWND dialog, int listId, const std::string& text)
{
    SetDlgItemText(dialog, IDC_PATH, text.c_str());
    // LB_DIR adds to what the list holds, so the previous directory's entries go first. It lists
    // the current directory, whatever the text says.
    SendDlgItemMessage(dialog, listId, LB_RESETCONTENT, 0, 0);
    SendDlgItemMessage(dialog, listId, LB_DIR, DDL_DIRECTORY | DDL_EXCLUSIVE, reinterpret_cast<LPARAM>("*.*"));
}

}  // namespace vdlw
