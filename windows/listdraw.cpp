// Drawing the owner-drawn result list: line height, colours and each line from its entry.
#include "vdlw.h"

namespace vdlw {

using namespace win16;

namespace {

constexpr COLORREF kSelectedFill = RGB(0, 0, 128);
constexpr COLORREF kSelectedText = RGB(255, 255, 255);

void drawLine(const DRAWITEMSTRUCT* item, const std::string& text)
{
    // DrawText takes a writable rectangle, so it gets a copy: the item is const, and its own
    // rectangle still serves for the focus frame.
    RECT r = item->rcItem;
    // No mnemonic prefixes: a file name may hold "&".
    DrawText(item->hDC, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void drawSelected(const DRAWITEMSTRUCT* item, const std::string& text)
{
    HBRUSH brush = CreateSolidBrush(kSelectedFill);
    FillRect(item->hDC, &item->rcItem, brush);
    // Both old colours go back at the end, because plain lines are drawn with whatever colours the
    // DC holds.
    COLORREF oldText = SetTextColor(item->hDC, kSelectedText);
    COLORREF oldBack = SetBkColor(item->hDC, kSelectedFill);
    drawLine(item, text);
    SetTextColor(item->hDC, oldText);
    SetBkColor(item->hDC, oldBack);
    DeleteObject(brush);
}

}  // namespace

LRESULT drawListItem(const DRAWITEMSTRUCT* item)
{
    // Windows passes item -1 when an empty list box has the focus; there is no entry to draw then.
    if (!item || item->itemID < 0)
        return FALSE;
    const std::string text = listLineText(static_cast<std::uint32_t>(item->itemID));
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    const bool focus = (item->itemState & ODS_FOCUS) != 0;
    switch (item->itemAction) {
    case ODA_DRAWENTIRE:
        if (selected)
            drawSelected(item, text);
        else
            drawLine(item, text);
        if (focus)
            DrawFocusRect(item->hDC, &item->rcItem);
        break;
    case ODA_SELECT:
        if (selected) {
            drawSelected(item, text);
        } else {
            // DrawText paints only behind the characters, so the bar of the former selection must
            // first be filled over across the whole line.
            HBRUSH brush = CreateSolidBrush(GetBkColor(item->hDC));
            FillRect(item->hDC, &item->rcItem, brush);
            drawLine(item, text);
            DeleteObject(brush);
        }
        if (focus)
            DrawFocusRect(item->hDC, &item->rcItem);
        break;
    case ODA_FOCUS:
        // DrawFocusRect works by XOR: the same call draws the frame when the focus comes and
        // removes it when it goes.
        DrawFocusRect(item->hDC, &item->rcItem);
        break;
    default:
        break;
    }
    return TRUE;
}

void measureListItem(MEASUREITEMSTRUCT* item)
{
    if (item)
        item->itemHeight = static_cast<UINT>(ListFontHeight + 2);
}

// The colours set here are the ones drawLine and GetBkColor later meet in the DC. The brush is a
// stock object and must not be deleted.
HBRUSH listColors(HDC dc)
{
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    return GetStockObject(WHITE_BRUSH);
}

}  // namespace vdlw
