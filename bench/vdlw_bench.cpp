// Times one search of vdlw through its real main window: the form is filled, Find pressed, and
// the time from the press to the final status printed with that status. The window is shown
// (QT_QPA_PLATFORM=offscreen unless a display is chosen) and drains its queue as when a person
// uses it. vdlw_bench [--ignore-case] FILES TEXT
#include "vdlw.h"
#include "vdlwres.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string files, text;
bool ignoreCase = false;
int result = 1;

int benchMain(win16::HINSTANCE instance, win16::HINSTANCE, char*, int)
{
    using namespace win16;
    vdlw::Instance = instance;
    vdlw::loadWinSettings();
    vdlw::ListFont = GetStockObject(ANSI_FIXED_FONT);
    LOGFONT lf{};
    if (GetObject(vdlw::ListFont, sizeof lf, &lf))
        vdlw::ListFontHeight = lf.lfHeight;
    setDialogHook([](HWND dialog, int) {
        SetDlgItemText(dialog, vdlw::IDC_TEXT, text.c_str());
        SetDlgItemText(dialog, vdlw::IDC_FILES, files.c_str());
        CheckDlgButton(dialog, vdlw::IDC_SUBDIRS, 1);
        CheckDlgButton(dialog, vdlw::IDC_IGNORECASE, ignoreCase);
        CheckDlgButton(dialog, vdlw::IDC_FIRSTONLY, 0);
        CheckDlgButton(dialog, vdlw::IDC_ENTIREDRIVE, 0);
        const auto t0 = std::chrono::steady_clock::now();
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(vdlw::IDC_FIND, 0), 0);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - t0;
        char status[1024];
        GetDlgItemText(dialog, vdlw::IDC_STATUS, status, sizeof status);
        std::printf("%.3f\t%s\n", took.count(), status);
        std::fflush(stdout);
        result = 0;
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(vdlw::IDC_CLOSE, 0), 0);
    });
    // The standard dialogs: the control library only changes how they look.
    DialogBox(instance, vdlw::DLG_MAIN, nullptr, vdlw::MAINWNDPROC);
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    int i = 1;
    if (i < argc && std::strcmp(argv[i], "--ignore-case") == 0) {
        ignoreCase = true;
        ++i;
    }
    if (argc - i != 2) {
        std::fprintf(stderr, "usage: vdlw_bench [--ignore-case] FILES TEXT\n");
        return 2;
    }
    files = argv[i];
    text = argv[i + 1];
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char* args[] = {argv[0], nullptr};
    return win16::startProgram(1, args, &vdlw::Resources, benchMain, "org.vandrel.vdlw");
}
