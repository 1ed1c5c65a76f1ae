#include "launch.h"

#include "dialogids.h"
#include "dialogsupport.h"
#include "dialogtexts.h"
#include "reporterror.h"

#include "desktopapps.h"
#include "dos.h"
#include "os2session.h"
#include "program.h"
#include "searchsettings.h"

#include "pm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// A launch failure: the platform's text, then a line that says what to do about it.
void reportLaunchFailure(unsigned long textId, const char* program, std::uint32_t rc)
{
    std::string text(dialogString(textId).size() + std::strlen(program) + 24, '\0');
    const int n = std::snprintf(text.data(), text.size(), dialogString(textId).c_str(), program,
                                long(std::int32_t(rc)));
    text.resize(n > 0 ? std::min<std::size_t>(static_cast<std::size_t>(n), text.size() - 1) : 0);
    unsigned long hint = 0;
    switch (rc) {
    case dos::kFileNotFound: hint = IDS_HINTNOTFOUND; break;
    case dos::kInvalidExeSignature: hint = IDS_HINTNOPROGRAM; break;
    case dos::kExeMarkedInvalid: hint = IDS_HINTOTHERMACHINE; break;
    case dos::kNoEditor: hint = IDS_HINTNOEDITOR; break;
    case dos::kNoDosEmulator: hint = IDS_HINTNODOS; break;
    case dos::kNoTerminal: hint = IDS_HINTNOTERMINAL; break;
    default: break;
    }
    if (hint)
        text += "\n" + dialogString(hint);
    reportError("%s", text.c_str());
}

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
    std::unique_ptr<char[]> command;   // the text of the field
    std::size_t size = 0;              // of command, and the field's limit
};

ExecuteDialog* recordOf(HWND dialog)
{
    return static_cast<ExecuteDialog*>(WinQueryWindowPtr(dialog, QWL_USER));
}

// A data file named as the program: offers to open it with the desktop's application for it.
// True when the question was asked (whatever the answer), false when the name is not such a file.
bool offerToOpen(HWND hwnd, const std::string& program)
{
    std::string host;
    struct stat st;
    if (dos::findProgram(program, &host) != dos::kOk || stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    std::string text(dialogString(IDS_OPENWITHAPP).size() + program.size() + 8, '\0');
    const int n = std::snprintf(text.data(), text.size(), dialogString(IDS_OPENWITHAPP).c_str(), program.c_str());
    text.resize(n > 0 ? std::min<std::size_t>(static_cast<std::size_t>(n), text.size() - 1) : 0);
    const std::string title = dialogString(IDS_PROGRAMTITLE);
    if (WinMessageBox(HWND_DESKTOP, hwnd, text.c_str(), title.c_str(), 0, MB_YESNO | MB_QUERY | MB_MOVEABLE) != MBID_YES)
        return true;
    const int rc = dos::desktop::openWithDefaultApplication(host);
    if (rc == dos::kOk) {
        WinDismissDlg(hwnd, 1);
    } else if (rc == dos::kNoEditor) {
        reportError(dialogString(IDS_NOAPPFORFILE).c_str(), program.c_str());
    } else {
        reportLaunchFailure(IDS_STARTFAILED, program.c_str(), std::uint32_t(rc));
    }
    return true;
}

void executePressed(HWND hwnd)
{
    ExecuteDialog* d = recordOf(hwnd);
    if (!d || !d->command)
        return;
    WinQueryDlgItemText(hwnd, IDD_COMMAND, LONG(d->size), d->command.get());
    // Split once by the quoting rule: the first word names the program, each further word is one
    // argument as typed, so "touch A B" makes two files and a quoted name stays one.
    std::vector<std::string> words = dos::splitArguments(d->command.get());
    if (words.empty() || words[0].empty())
        return;   // only blanks: there is nothing to start
    const std::string program = words[0];
    words.erase(words.begin());
    std::uint32_t flags = 0;
    if (DosQueryAppType(program.c_str(), &flags) == ERROR_INVALID_EXE_SIGNATURE && offerToOpen(hwnd, program))
        return;
    // A failure keeps the dialog and what was typed, to be mended; a text program's window stays
    // open until its output was read.
    if (startSession(nullptr, program.c_str(), words.empty() ? nullptr : &words, true) != 0)
        return;
    d->command.reset();
    WinDismissDlg(hwnd, 1);
}

}  // namespace

std::uint32_t startSession(const char* title, const char* program, const std::vector<std::string>* arguments,
                           bool keepOpen)
{
    if (!program)
        program = "";
    // The arguments are copied before the start, so the program never depends on the caller's
    // strings (the match store may change under them).
    std::vector<std::string> copy;
    std::vector<const char*> pointers;
    if (arguments) {
        try {
            copy = *arguments;
            for (const std::string& a : copy)
                pointers.push_back(a.c_str());
            pointers.push_back(nullptr);
        } catch (const std::bad_alloc&) {
            reportError("%s", dialogString(IDS_SESSIONMEMORY).c_str());
            return 8;
        }
    }

    std::uint32_t flags = 0;
    std::uint32_t rc = DosQueryAppType(program, &flags);
    if (rc) {
        const bool notProgram = rc == ERROR_INVALID_EXE_SIGNATURE || rc == ERROR_EXE_MARKED_INVALID;
        reportLaunchFailure(notProgram ? IDS_NOTEXECUTABLE : IDS_APPTYPEFAILED, program, rc);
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
    start.PgmArgs = arguments ? pointers.data() : nullptr;
    start.InheritOpt = SSF_INHERTOPT_PARENT;
    start.SessionType = sessionTypeOf(flags);
    start.PgmControl = keepOpen ? SSF_CONTROL_KEEPOPEN : SSF_CONTROL_VISIBLE;
    std::uint32_t session = 0, process = 0;
    rc = DosStartSession(&start, &session, &process);
    if (rc)
        reportLaunchFailure(IDS_STARTFAILED, program, rc);
    return rc;
}

std::uint32_t editFile(const char* path, std::uint64_t line)
{
    // The setting names the editor and may carry options; it is split once by the quoting rule.
    std::vector<std::string> words = dos::splitArguments(Settings.Editor);
    std::string program = words.empty() ? std::string(Settings.Editor) : words[0];
    std::vector<std::string> arguments;
    if (!words.empty())
        arguments.assign(words.begin() + 1, words.end());
    std::string found;
    if (os2::searchPath(program, &found) == 0)
        program = found;
    // The file is one argument, its host path, whatever its name holds and whether or not it is
    // still there: a name is never split or read as an option.
    std::string host;
    if (dos::hostPath(path ? path : "", &host) != dos::kOk)
        host = path ? path : "";
    for (std::string& a : dos::fileAtLine(program, host, line))
        arguments.push_back(std::move(a));
    std::string title = dialogString(IDS_EDITORTITLE);
    return startSession(title.c_str(), program.c_str(), &arguments);
}

MRESULT wpExecuteDlg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG: {
        auto* d = new ExecuteDialog;
        WinSetWindowPtr(hwnd, QWL_USER, d);
        // The path is quoted when it holds a blank or a quote, so that it stays one argument; the
        // field grows beyond its 256 characters for a long path rather than cut it.
        const std::string path = dos::quoteArgument(static_cast<const char*>(PVOIDFROMMP(mp2)));
        const std::string prefill = path == "\"\"" ? std::string() : path;
        d->size = std::min<std::size_t>(std::max<std::size_t>(256, prefill.size() + 256), 32767);
        WinSendDlgItemMsg(hwnd, IDD_COMMAND, EM_SETTEXTLIMIT, MPFROMSHORT(d->size), 0);
        centreWindow(hwnd);
        d->command.reset(new (std::nothrow) char[d->size]);
        if (d->command) {
            dlg::copyText(d->command.get(), d->size, prefill.c_str());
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
