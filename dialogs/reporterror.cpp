/*
 * Formats an error into a bounded heap buffer and holds the caller in a modal box, with a plain
 * beep as the fallback.
 */
#include "reporterror.h"

#include "dialogids.h"
#include "dialogtexts.h"

#include "os2sound.h"

#include "pm.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <new>

void reportError(const char* format, ...)
{
    constexpr std::size_t kSize = 1024;
    // The non-throwing new lets a shortage of memory end in the beep instead of an exception.
    std::unique_ptr<char[]> text(new (std::nothrow) char[kSize]);
    if (!text) {
        DosBeep(1000, 1000);
        return;
    }
    va_list args;
    va_start(args, format);
    std::vsnprintf(text.get(), kSize, format, args);
    va_end(args);
    WinAlarm(HWND_DESKTOP, WA_WARNING);
    std::string title = dialogString(IDS_PROGRAMTITLE);
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text.get(), title.c_str(), 0,
                  MB_OK | MB_MOVEABLE | MB_NOICON);
}
