// The Configure dialog: the attribute mask and the viewer program.
#include "vdlw.h"
#include "vdlwres.h"

namespace vdlw {

using namespace win16;

namespace {

struct Box {
    int id;
    std::uint16_t bit;
};
constexpr Box kBoxes[] = {{IDC_READONLY, 0x01}, {IDC_HIDDEN, 0x02}, {IDC_SYSTEM, 0x04}, {IDC_ARCHIVED, 0x20}};

}  // namespace

LRESULT CONFIGDLGPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        centreDialog(hwnd);
        for (const Box& box : kBoxes)
            CheckDlgButton(hwnd, box.id, (Settings.IncFlags & box.bit) != 0);
        SetDlgItemText(hwnd, IDC_BROWSER, Settings.BrowserName.c_str());
        return TRUE;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            EndDialog(hwnd, 0);
            return TRUE;
        }
        return FALSE;
    case WM_COMMAND:
        switch (GET_WM_COMMAND_ID(wParam, lParam)) {
        case IDOK: {
            // Only the four bits of the boxes survive.
            std::uint16_t flags = 0;
            for (const Box& box : kBoxes)
                if (IsDlgButtonChecked(hwnd, box.id))
                    flags |= box.bit;
            Settings.IncFlags = flags;
            // A program's path may be as long as a host path.
            std::string browser(static_cast<std::size_t>(kMaxFilespec) + 1, '\0');
            GetDlgItemText(hwnd, IDC_BROWSER, browser.data(), static_cast<int>(browser.size()));
            Settings.BrowserName = browser.c_str();
            EndDialog(hwnd, 1);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(hwnd, 0);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

}  // namespace vdlw
