#include "mainlayout.h"

#include "vdl2dlg.h"

#include "pm.h"

#include <algorithm>
#include <vector>

namespace {

struct Placed {
    HWND hwnd;   // for controls without an id; the others are found by id (Search is re-created)
    USHORT id;
    SWP base;
};

std::vector<Placed> gPlaced;
LONG gBaseWidth = 0;
LONG gBaseHeight = 0;

HWND windowOf(HWND main, const Placed& p)
{
    return p.id ? WinWindowFromID(main, p.id) : p.hwnd;
}

}  // namespace

void recordMainLayout(HWND main)
{
    gPlaced.clear();
    RECTL client;
    if (!WinQueryWindowRect(main, &client))
        return;
    gBaseWidth = client.xRight;
    gBaseHeight = client.yTop;
    for (HWND child = WinQueryWindow(main, QW_TOP); child; child = WinQueryWindow(child, QW_NEXT)) {
        const USHORT id = WinQueryWindowUShort(child, QWS_ID);
        if (id >= 0x8000)
            continue;   // frame controls: title bar, system menu, menu bar
        Placed p{child, id, {}};
        if (WinQueryWindowPos(child, &p.base) && p.base.cx > 0)
            gPlaced.push_back(p);
    }
}

void layoutMainWindow(HWND main)
{
    RECTL client;
    if (gPlaced.empty() || !WinQueryWindowRect(main, &client))
        return;
    const LONG dx = std::max<LONG>(0, client.xRight - gBaseWidth);
    const LONG dy = std::max<LONG>(0, client.yTop - gBaseHeight);
    // The directory field takes a third of the new width, the status field the rest.
    const LONG dxRight = dx / 3;
    const LONG dxLeft = dx - dxRight;
    const Placed* list = nullptr;
    const Placed* statusFrame = nullptr;
    for (const Placed& p : gPlaced) {
        if (p.id == IDC_LIST)
            list = &p;
        else if (p.id == IDC_STATUSFRAME)
            statusFrame = &p;
    }
    if (!list || !statusFrame)
        return;
    const LONG listTop = list->base.y + list->base.cy;
    const LONG leftEnd = statusFrame->base.x + statusFrame->base.cx;
    for (const Placed& p : gPlaced) {
        const HWND hwnd = windowOf(main, p);
        if (!hwnd)
            continue;
        SWP to = p.base;
        if (&p == list) {
            to.cx += dx;
            to.cy += dy;
        } else if (p.base.y >= listTop) {
            to.y += dy;   // the form above the list
        } else if (p.base.x < leftEnd) {
            to.cx += dxLeft;   // the status field and its frame
        } else {
            to.x += dxLeft;    // the directory field and its frame
            to.cx += dxRight;
        }
        WinSetWindowPos(hwnd, 0, to.x, to.y, to.cx, to.cy, SWP_MOVE | SWP_SIZE);
    }
}

bool mainTrackInfo(HWND main, TRACKINFO* track)
{
    SWP frame;
    RECTL client;
    if (!track || gBaseWidth <= 0 || !WinQueryWindowPos(main, &frame) || !WinQueryWindowRect(main, &client))
        return false;
    track->ptlMinTrackSize.x = gBaseWidth + (frame.cx - client.xRight);
    track->ptlMinTrackSize.y = gBaseHeight + (frame.cy - client.yTop);
    return true;
}
