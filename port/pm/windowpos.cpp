// Stands in for WinStoreWindowPos/WinRestoreWindowPos; relies on port/os2's system profile.
#include "pmpresparam.h"
#include "pmservices.h"
#include "pmwin.h"
#include "window.h"

#include "os2prf.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cstring>
#include <vector>

using namespace pm::detail;

namespace {

// Layout: "PMWP", version 1, x, y, cx, cy, flags (LONG each), then records
// (child id or 0xFFFF for the frame, parameter id, length, bytes), all little-endian as the
// machine stores them.
constexpr char kMagic[4] = {'P', 'M', 'W', 'P'};
// A stored entry carries this number right after the magic, and WinRestoreWindowPos turns down an
// entry with another one, so a change of the layout needs a new number.
constexpr ULONG kVersion = 1;
// Marks the frame's own records among those of the children; a child with this id would be taken
// for the frame on restoring.
constexpr USHORT kFrameId = 0xFFFF;

template <typename T>
void put(std::vector<unsigned char>& out, T v)
{
    const auto* p = reinterpret_cast<const unsigned char*>(&v);
    out.insert(out.end(), p, p + sizeof v);
}

// Reads one value at the offset and moves the offset past it. When too few bytes are left it
// returns false and leaves both the offset and the value as they were.
template <typename T>
bool get(const std::vector<unsigned char>& in, std::size_t& at, T* v)
{
    if (at + sizeof(T) > in.size())
        return false;
    // Records have odd lengths, so a value may start at an unaligned offset; copying bytes avoids
    // reading it through a pointer of its type.
    std::memcpy(v, in.data() + at, sizeof(T));
    at += sizeof(T);
    return true;
}

// Appends one record for each presentation parameter of the window, in ascending order of
// parameter id. A window that cannot be found adds nothing.
void putParams(std::vector<unsigned char>& out, USHORT id, HWND hwnd)
{
    auto w = findWindow(hwnd);
    if (!w)
        return;
    std::map<ULONG, std::vector<unsigned char>> params;
    {
        // The map is copied under the lock, so the records can be written out after the lock is
        // released.
        std::lock_guard<std::recursive_mutex> guard(windowLock());
        params = w->presParams;
    }
    for (auto& [pp, bytes] : params) {
        put<USHORT>(out, id);
        put<ULONG>(out, pp);
        put<ULONG>(out, static_cast<ULONG>(bytes.size()));
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
}

int screenHeightOf(QWidget*)
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 0;
}

}  // namespace

BOOL WinStoreWindowPos(PCSZ app, PCSZ key, HWND frame)
{
    auto w = findWindow(frame);
    if (!w || !app || !key)
        return FALSE;
    SWP swp;
    WinQueryWindowPos(frame, &swp);
    if (swp.fl & SWP_MAXIMIZE) {
        // The place and size to come back to when the maximised window is restored.
        onWindowThread(frame, [frame, &swp]() -> MRESULT {
            QWidget* widget = widgetOf(frame);
            const QRect g = widget ? widget->normalGeometry() : QRect();
            if (g.isValid()) {
                swp.x = g.x();
                // Qt measures from the top of the screen to the top edge, the stored y from the
                // bottom of the screen to the bottom edge. On a screen 1080 high, a top of 100 and
                // a height of 300 give 1080 - 100 - 300 = 680.
                swp.y = screenHeightOf(widget) - g.y() - g.height();
                swp.cx = g.width();
                swp.cy = g.height();
            }
            return 0;
        });
    }
    std::vector<unsigned char> out(kMagic, kMagic + 4);
    put<ULONG>(out, kVersion);
    for (LONG v : {swp.x, swp.y, swp.cx, swp.cy, static_cast<LONG>(swp.fl)})
        put<LONG>(out, v);
    putParams(out, kFrameId, frame);
    std::vector<HWND> kids;
    {
        std::lock_guard<std::recursive_mutex> guard(windowLock());
        kids = w->children;
    }
    for (HWND k : kids)
        putParams(out, WinQueryWindowUShort(k, QWS_ID), k);
    return PrfWriteProfileData(HINI_USERPROFILE, app, key, out.data(),
                               static_cast<std::uint32_t>(out.size()))
               ? TRUE
               : FALSE;
}

BOOL WinRestoreWindowPos(PCSZ app, PCSZ key, HWND frame)
{
    if (!findWindow(frame) || !app || !key)
        return FALSE;
    std::uint32_t size = 0;
    // 28 bytes is the fixed part: 4 for the magic, 4 for the version and 5 times 4 for the
    // numbers. An entry of exactly that size has no parameter records.
    if (!PrfQueryProfileSize(HINI_USERPROFILE, app, key, &size) || size < 28 || size > 65536)
        return FALSE;
    std::vector<unsigned char> in(size);
    if (!PrfQueryProfileData(HINI_USERPROFILE, app, key, in.data(), &size))
        return FALSE;
    in.resize(size);
    // Checked again because the second query may have changed the size.
    if (in.size() < 28 || std::memcmp(in.data(), kMagic, 4) != 0)
        return FALSE;
    std::size_t at = 4;
    ULONG version = 0;
    LONG v[5];
    if (!get(in, at, &version) || version != kVersion)
        return FALSE;
    for (LONG& x : v)
        if (!get(in, at, &x))
            return FALSE;
    // Nothing has been applied up to here, so an entry refused by these checks leaves the window
    // as it was.
    if (v[2] <= 0 || v[3] <= 0 || v[2] > 32767 || v[3] > 32767)
        return FALSE;
    // The parameters first, so the placement sees the final fonts.
    for (;;) {
        USHORT id;
        ULONG pp, len;
        if (!get(in, at, &id) || !get(in, at, &pp) || !get(in, at, &len) || at + len > in.size())
            break;
        // A child that no longer exists is passed over, but the offset still moves past its bytes
        // so that the next record is read from its start.
        HWND target = id == kFrameId ? frame : WinWindowFromID(frame, id);
        if (target)
            WinSetPresParam(target, pp, len, in.data() + at);
        at += len;
    }
    // The normal place and size first, so that a restore after a maximise comes back to them.
    WinSetWindowPos(frame, 0, v[0], v[1], v[2], v[3], SWP_MOVE | SWP_SIZE);
    // Minimised wins when both flags are stored. The zeros are no position, since neither SWP_MOVE
    // nor SWP_SIZE is given.
    if (static_cast<ULONG>(v[4]) & SWP_MINIMIZE)
        WinSetWindowPos(frame, 0, 0, 0, 0, 0, SWP_MINIMIZE);
    else if (static_cast<ULONG>(v[4]) & SWP_MAXIMIZE)
        WinSetWindowPos(frame, 0, 0, 0, 0, 0, SWP_MAXIMIZE);
    return TRUE;
}
