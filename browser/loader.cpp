// Loading a browser's file on the loader worker. The editor is touched only through sent
// messages, so it changes on the main thread; the match store is not touched at all (the path and
// the size were copied into the record when the load was posted).
#include "browser.h"
#include "browserrecord.h"

#include "dos.h"
#include "messagecodes.h"
#include "runstate.h"

#include "pm.h"

#include <memory>
#include <new>

namespace {

constexpr std::size_t kTransferSize = 65535;
constexpr int kNotEnoughMemory = 8;

}  // namespace

std::mutex& browserLoadLock()
{
    static std::mutex m;
    return m;
}

int loadBrowserFile(RunState* run, BrowserRecord* rec)
{
    run->Running = true;
    const HWND editor = rec->EditorHwnd;
    const std::uint64_t limit = rec->loadLimit;
    int rc = 0;
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kTransferSize]);
    if (!buffer) {
        rc = kNotEnoughMemory;
    } else {
        WinSendMsg(editor, MLM_SETIMPORTEXPORT, MPFROMP(buffer.get()), MPFROMLONG(kTransferSize));
        dos::HFILE file = dos::kNoFile;
        rc = dos::openFile(rec->loadPath, &file);
        if (rc == 0) {
            WinShowWindow(editor, FALSE);
            IPT at = 0;
            rec->loadBlocks = 0;
            std::uint64_t total = 0;
            while (run->Running && !rec->cancelled) {
                std::size_t got = 0;
                const int readRc = dos::readToEnd(file, buffer.get(), kTransferSize, &got);
                const auto taken = static_cast<std::size_t>(
                    WinSendMsg(editor, MLM_IMPORT, MPFROMP(&at), MPFROMLONG(got)));
                total += got;
                ++rec->loadBlocks;
                // A read error ends the load with what was read; a full editor takes no more.
                if (readRc != 0 || got < kTransferSize || total >= limit || taken < got)
                    break;
            }
            dos::closeFile(file);
        }
    }
    buffer.reset();
    WinShowWindow(editor, TRUE);
    run->Running = false;
    return rc;
}

MRESULT serveLoadRequest(RunState* run, MPARAM mp1, MPARAM mp2)
{
    const HWND frame = HWNDFROMMP(mp1);
    auto* rec = static_cast<BrowserRecord*>(PVOIDFROMMP(mp2));
    if (!rec)
        return 0;
    const int rc = loadBrowserFile(run, rec);
    if (!releaseLoadRecord(rec))
        return 0;
    WinPostMsg(frame, UM_REQUESTDONE, MPFROMLONG(UM_LOADFILE), MPFROMLONG(rc));
    return 0;
}
