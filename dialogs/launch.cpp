#include "launch.h"

#include "dialogids.h"
#include "dialogsupport.h"
#include "dialogtexts.h"
#include "reporterror.h"

#include "os2session.h"
#include "program.h"
#include "searchsettings.h"

#include "pm.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

std::uint16_t sessionTypeOf(std::uint32_t appType)
{
    switch (appType & 0x23) {
    case APPTYPE_WINDOWCOMPAT: return SSF_TYPE_WINDOWABLEVIO;
    case APPTYPE_WINDOWAPI: return SSF_TYPE_PM;
    case APPTYPE_DOS: return SSF_TYPE_WINDOWEDVDM;
    default: return SSF_TYPE_DEFAULT;   // not specified, full screen, or mixed bits
    }
}

// The Execute dialog's record, in its window word 0.
struct ExecuteDialog {
    std::unique_ptr<char[]> command;   // 256 bytes, the text of the field
};

ExecuteDialog* recordOf(HWND dialog)
{
    return static_cast<ExecuteDialog*>(WinQueryWindowPtr(dialog, QWL_USER));
}

void executePressed(HWND hwnd)
{
    ExecuteDialog* d = recordOf(hwnd);
    if (!d || !d->command)
        return;
    WinQueryDlgItemText(hwnd, IDD_COMMAND, 256, d->command.get());
    // The first word names the program; a first word in double quotes may hold blanks, so a
    // program in a directory with a blank in its name can be typed. The rest, after the blanks
    // that end the first word, is the argument text.
    std::string program, arguments;
    dos::splitCommandLine(d->command.get(), &program, &arguments);
    if (program.empty())
        return;   // only blanks: there is nothing to start
    startSession(nullptr, program.c_str(), arguments.empty() ? nullptr : arguments.c_str());
    d->command.reset();
    WinDismissDlg(hwnd, 1);
}

}  // namespace

std::uint32_t startSession(const char* title, const char* program, const char* arguments)
{
    if (!program)
        program = "";
    std::unique_ptr<char[]> inputs;
    if (arguments) {
        std::size_t n = std::strlen(arguments);
        inputs.reset(new (std::nothrow) char[n + 3]);
        if (!inputs) {
            reportError("%s", dialogString(IDS_SESSIONMEMORY).c_str());
            return 8;
        }
        // Only the blank decides, as the platform's rule has it: a text that is quoted already
        // and holds a blank is quoted again.
        if (std::strchr(arguments, ' ')) {
            inputs[0] = '"';
            std::memcpy(inputs.get() + 1, arguments, n);
            inputs[n + 1] = '"';
            inputs[n + 2] = 0;
        } else {
            std::memcpy(inputs.get(), arguments, n + 1);
        }
    }

    std::uint32_t flags = 0;
    std::uint32_t rc = DosQueryAppType(program, &flags);
    if (rc) {
        if (rc == ERROR_INVALID_EXE_SIGNATURE || rc == ERROR_EXE_MARKED_INVALID)
            reportError(dialogString(IDS_NOTEXECUTABLE).c_str(), program);
        else
            reportError(dialogString(IDS_APPTYPEFAILED).c_str(), program, long(std::int32_t(rc)));
        return rc;
    }

    STARTDATA start;
    std::memset(&start, 0, sizeof start);
    start.Length = 60;
    start.Related = SSF_RELATED_INDEPENDENT;
    start.FgBg = SSF_FGBG_FORE;
    start.TraceOpt = SSF_TRACEOPT_NONE;
    start.PgmTitle = title;
    start.PgmName = program;
    start.PgmInputs = inputs.get();
    start.InheritOpt = SSF_INHERTOPT_PARENT;
    start.SessionType = sessionTypeOf(flags);
    start.PgmControl = SSF_CONTROL_VISIBLE;
    std::uint32_t session = 0, process = 0;
    rc = DosStartSession(&start, &session, &process);
    if (rc)
        reportError(dialogString(IDS_STARTFAILED).c_str(), program, long(std::int32_t(rc)));
    return rc;
}

std::uint32_t editFile(const char* path)
{
    std::string found;
    const char* program = Settings.Editor;
    if (os2::searchPath(Settings.Editor, &found) == 0)
        program = found.c_str();
    std::string title = dialogString(IDS_EDITORTITLE);
    return startSession(title.c_str(), program, path);
}

MRESULT wpExecuteDlg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG: {
        auto* d = new ExecuteDialog;
        WinSetWindowPtr(hwnd, QWL_USER, d);
        WinSendDlgItemMsg(hwnd, IDD_COMMAND, EM_SETTEXTLIMIT, MPFROMSHORT(256), 0);
        centreWindow(hwnd);
        d->command.reset(new (std::nothrow) char[256]);
        if (d->command) {
            dlg::copyText(d->command.get(), 256, static_cast<const char*>(PVOIDFROMMP(mp2)));
            WinSetDlgItemText(hwnd, IDD_COMMAND, d->command.get());
        }
        WinEnableWindow(WinWindowFromID(hwnd, IDD_OK),
                        WinQueryWindowTextLength(WinWindowFromID(hwnd, IDD_COMMAND)) > 0);
        return FALSE;
    }

    case WM_CONTROL:
        if (USHORT1FROMMP(mp1) == IDD_COMMAND && USHORT2FROMMP(mp1) == EN_CHANGE)
            WinEnableWindow(WinWindowFromID(hwnd, IDD_OK),
                            WinQueryWindowTextLength(WinWindowFromID(hwnd, IDD_COMMAND)) > 0);
        return 0;

    case WM_COMMAND:
        switch (USHORT1FROMMP(mp1)) {
        case IDD_OK:
            // A disabled OK is never pressed, but the command can still be sent to the dialog.
            if (WinIsWindowEnabled(WinWindowFromID(hwnd, IDD_OK)))
                executePressed(hwnd);
            break;
        case IDD_CANCEL:
            if (ExecuteDialog* d = recordOf(hwnd))
                d->command.reset();
            WinDismissDlg(hwnd, 0);
            break;
        default: break;
        }
        return 0;

    case WM_DESTROY:
        if (ExecuteDialog* d = recordOf(hwnd)) {
            WinSetWindowPtr(hwnd, QWL_USER, nullptr);
            delete d;
        }
        break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
