// Opens vdlw's main window, runs a search from the form and keeps the window up for a while, so
// that it can be looked at on a display: windows_showcase TEXT FILES [SECONDS] [--standard].
#include "vdlw.h"
#include "vdlwres.h"

#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string text, files;
int seconds = 5;
bool standard = false;

int showcaseMain(win16::HINSTANCE instance, win16::HINSTANCE, char*, int)
{
    using namespace win16;
    win16::setDialogHook([](HWND dialog, int) {
        SetDlgItemText(dialog, vdlw::IDC_TEXT, text.c_str());
        SetDlgItemText(dialog, vdlw::IDC_FILES, files.c_str());
        CheckDlgButton(dialog, vdlw::IDC_SUBDIRS, 1);
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(vdlw::IDC_FIND, 0), 0);
        SendDlgItemMessage(dialog, vdlw::IDC_LIST, LB_SETCURSEL, 1, 0);
        char status[256];
        GetDlgItemText(dialog, vdlw::IDC_STATUS, status, sizeof status);
        std::printf("%s\n", status);
        std::fflush(stdout);
        QTimer::singleShot(seconds * 1000, [dialog] { SendMessage(dialog, WM_COMMAND, MAKEWPARAM(vdlw::IDC_CLOSE, 0), 0); });
    });
    if (standard) {
        // As WinMain without the library.
        vdlw::Instance = instance;
        vdlw::DialogBase = 0;
        vdlw::ListFont = GetStockObject(ANSI_FIXED_FONT);
        LOGFONT lf{};
        GetObject(vdlw::ListFont, sizeof lf, &lf);
        vdlw::ListFontHeight = lf.lfHeight;
        return DialogBox(instance, vdlw::DLG_MAIN, nullptr, vdlw::MAINWNDPROC) < 0;
    }
    return vdlw::WinMain(instance, nullptr, nullptr, SW_SHOW);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    text = argv[1];
    files = argv[2];
    if (argc > 3)
        seconds = std::atoi(argv[3]);
    standard = argc > 4 && std::strcmp(argv[4], "--standard") == 0;
    char* args[] = {argv[0], nullptr};
    return win16::startProgram(1, args, &vdlw::Resources, showcaseMain, "org.vandrel.vdlw");
}
