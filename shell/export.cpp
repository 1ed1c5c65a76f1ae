// The export requests run on the request worker; the file dialog and the message boxes are the
// main window's (the window layer shows them on the user-interface thread while the worker
// waits), and the selection is read through messages to the list.
#include "export.h"

#include "dos.h"
#include "store.h"
#include "exporttext.h"
#include "matchstore.h"
#include "pathspec.h"
#include "sharedrecords.h"
#include "shelltexts.h"
#include "visiblename.h"
#include "vdl2dlg.h"

#include "os2sound.h"
#include "pm.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

void showMessage(HWND mainHwnd, ULONG id)
{
    char text[256];
    WinLoadMessage(0, 0, id, sizeof text, text);
    WinSetDlgItemText(mainHwnd, IDC_STATUS, text);
}

std::vector<int> selectedLines(HWND mainHwnd)
{
    std::vector<int> lines;
    WinSendMsg(mainHwnd, UM_QUERYSELECTIONS, MPFROMP(&lines), 0);
    return lines;
}

void restoreStartDir()
{
    if (StartDir[0] && StartDir[1] == ':') {
        dos::setDefaultDisk((StartDir[0] & ~0x20) - 'A' + 1);
        dos::setCurrentDir(StartDir);
    }
}

}  // namespace

void collectSelection(HWND list, std::vector<int>* lines)
{
    for (SHORT at = LIT_FIRST;;) {
        at = SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(at), 0));
        if (at == LIT_NONE)
            return;
        lines->push_back(at);
    }
}

void copySelected(HWND mainHwnd, HAB hab)
{
    showMessage(mainHwnd, MSG_COPYING);
    const std::string text = exportLines(selectedLines(mainHwnd));
    if (!WinOpenClipbrd(hab))
        return;
    // The clipboard takes memory of the system's allocator and owns it from then on.
    char* memory = static_cast<char*>(std::malloc(text.size() + 1));
    if (!memory) {
        WinCloseClipbrd(hab);
        return;
    }
    std::memcpy(memory, text.data(), text.size());
    memory[text.size()] = '\0';
    WinEmptyClipbrd(hab);
    if (WinSetClipbrdData(hab, reinterpret_cast<std::uintptr_t>(memory), CF_TEXT, CFI_POINTER)) {
        showMessage(mainHwnd, MSG_COPIED);
    } else {
        std::free(memory);
        showMessage(mainHwnd, MSG_CLIPFAILED);
        DosBeep(200, 100);
    }
    WinCloseClipbrd(hab);
}

int chooseOutputFile(HWND owner, int all, char* name)
{
    FILEDLG fd;
    fd.fl = FDS_SAVEAS_DIALOG | FDS_CENTER;
    fd.pszTitle = shellString(all == 1 ? IDS_SAVEALLTITLE : IDS_SAVESELTITLE);
    if (name[0]) {
        copyBounded(fd.szFullFile, name, sizeof fd.szFullFile - 1);
        char drive[kSplitDriveMax + 1], dir[kSplitPartMax + 1];
        splitPath(name, drive, dir, nullptr, nullptr);
        if (drive[0])
            dos::setDefaultDisk((drive[0] & ~0x20) - 'A' + 1);
        if (dir[0])
            dos::setCurrentDir(std::string(drive) + dir);
    }
    const HWND ran = WinFileDlg(HWND_DESKTOP, owner, &fd);
    restoreStartDir();
    if (ran && fd.lReturn == DID_OK) {
        copyBounded(name, fd.szFullFile, CCHMAXPATH - 1);
        return 1;
    }
    return 0;
}

LONG showTableMessage(HWND owner, ULONG id, ULONG style, bool alarm)
{
    char text[160];
    if (WinLoadMessage(0, 0, id, sizeof text, text) == 0) {
        WinAlarm(HWND_DESKTOP, WA_ERROR);
        return -1;
    }
    if (alarm)
        WinAlarm(HWND_DESKTOP, WA_ERROR);
    char title[80] = "";
    const bool warning = (style & (MB_QUERY | MB_WARNING | MB_ERROR)) == MB_WARNING;
    if (warning)
        WinLoadString(0, 0, IDS_WARNING, sizeof title, title);
    return static_cast<LONG>(
        WinMessageBox(HWND_DESKTOP, owner, text, warning ? title : nullptr, 1, style));
}

namespace {

// What is at the name chosen: nothing, a file the user is asked about before it is replaced (a
// link too, dangling or not, since saving through it writes the file it names), or something that
// is no file to save into (a directory, a device).
enum class Taken { Free, File, NoFile };

Taken nameTaken(const char* name)
{
    std::string host;
    struct stat st;
    if (dos::hostPath(name, &host) != dos::kOk || lstat(host.c_str(), &st) != 0)
        return Taken::Free;
    return S_ISREG(st.st_mode) || S_ISLNK(st.st_mode) ? Taken::File : Taken::NoFile;
}

// The overwrite question. When the name is a link, saving writes the file it names, so the
// question names both: a link someone else planted is never replaced after a plain "The file
// exists".
LONG askOverwrite(HWND mainHwnd, const char* name)
{
    constexpr ULONG kStyle = MB_YESNOCANCEL | MB_QUERY;
    std::string host, destination, shown;
    if (dos::hostPath(name, &host) != dos::kOk || !dos::linkDestination(host, &destination))
        return showTableMessage(mainHwnd, MSG_OVERWRITE, kStyle, false);
    if (dos::dosPathFromHost(destination, &shown) != dos::kOk)
        shown = destination;
    const std::string text = fillIn(shellMessage(MSG_OVERWRITELINK), {name, shown});
    return static_cast<LONG>(WinMessageBox(HWND_DESKTOP, mainHwnd, text.c_str(), nullptr, 1, kStyle));
}

void cannotOpen(HWND mainHwnd)
{
    showTableMessage(mainHwnd, MSG_CANNOTOPEN, MB_OK | MB_ERROR, false);
    showMessage(mainHwnd, MSG_CANNOTOPEN);   // the status line says what just happened
}

}  // namespace

void saveLines(HWND mainHwnd, HAB, int all)
{
    char name[CCHMAXPATH] = "";
    for (;;) {
        if (!chooseOutputFile(mainHwnd, all, name))
            return;
        const Taken taken = nameTaken(name);
        if (taken == Taken::NoFile) {
            cannotOpen(mainHwnd);
            return;
        }
        if (taken == Taken::Free)
            break;
        const LONG answer = askOverwrite(mainHwnd, name);
        if (answer == static_cast<LONG>(MBID_YES))
            break;
        if (answer != static_cast<LONG>(MBID_NO))
            return;   // Cancel, or the question could not be asked
    }
    // The lines go into a new file that takes the old one's place only when all of them are in:
    // a full disk or any other failure leaves the old file as it was.
    std::string host;
    dos::FileReplacement out;
    if (dos::hostPath(name, &host) != dos::kOk || out.begin(host) != 0) {
        cannotOpen(mainHwnd);
        return;
    }
    showMessage(mainHwnd, MSG_WRITING);
    bool ok = true;
    unsigned long lines = 0;
    std::string line;
    if (all == 1) {
        for (int i = 0; ok && i < App.RecordCount; ++i) {
            line.clear();
            appendExportLine(i, line);
            ok = out.write(line) == 0;
            ++lines;
        }
    } else {
        for (int k : selectedLines(mainHwnd)) {
            if (k >= App.ListCount)
                continue;
            line.clear();
            appendExportLine(IndexTable[static_cast<std::size_t>(k)], line);
            if (!(ok = out.write(line) == 0))
                break;
            ++lines;
        }
    }
    if (!ok || out.commit() != 0) {
        showMessage(mainHwnd, MSG_WRITEERROR);
        DosBeep(200, 100);
        return;
    }
    // Which file got how many lines, so that the user finds it and sees it is whole.
    const std::string shown = visibleName(name);
    std::string text(std::strlen(shellString(IDS_WRITTENTO)) + shown.size() + 24, '\0');
    const int n = std::snprintf(text.data(), text.size(), shellString(IDS_WRITTENTO), shown.c_str(), lines);
    text.resize(n > 0 ? std::min<std::size_t>(static_cast<std::size_t>(n), text.size() - 1) : 0);
    WinSetDlgItemText(mainHwnd, IDC_STATUS, text.c_str());
}
