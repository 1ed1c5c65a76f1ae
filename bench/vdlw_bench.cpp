// Times one search of vdlw through its real main window: the form is filled, Find pressed, and
// the time from the press to the final status printed with that status. The window is shown
// (QT_QPA_PLATFORM=offscreen unless a display is chosen) and drains its queue as when a person
// uses it. vdlw_bench [--library] [--ignore-case] FILES TEXT
// --library: the control library's dialogs (the default style of vdlw), else the standard ones.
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
bool library = false;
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
    HINSTANCE handle = library ? LoadLibrary(vdlw::kControlLibrary) : nullptr;
    if (library && !libraryLoaded(handle)) {
        std::fprintf(stderr, "vdlw_bench: %s cannot be loaded\n", vdlw::kControlLibrary);
        return 2;
    }
    vdlw::DialogBase = library ? vdlw::kLibraryDialogBase : 0;
    DialogBox(instance, vdlw::DialogBase + vdlw::DLG_MAIN, nullptr, vdlw::MAINWNDPROC);
    if (library)
        FreeLibrary(handle);
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        if (std::strcmp(argv[i], "--ignore-case") == 0)
            ignoreCase = true;
        else if (std::strcmp(argv[i], "--library") == 0)
            library = true;
        else
            break;
    }
    if (argc - i != 2) {
        std::fprintf(stderr, "usage: vdlw_bench [--library] [--ignore-case] FILES TEXT\n");
        return 2;
    }
    files = argv[i];
    text = argv[i + 1];
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char* args[] = {argv[0], nullptr};
    return win16::startProgram(1, args, &vdlw::Resources, benchMain, "org.vandrel.vdlw");
}
