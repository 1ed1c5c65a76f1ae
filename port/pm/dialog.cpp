// Stands in for PM's dialog manager; relies on frame windows, control kinds and QEventLoop.
#include "pmdialog.h"

#include "application.h"
#include "control.h"
#include "frame.h"
#include "pmpresparam.h"
#include "pmresource.h"
#include "pmwin.h"
#include "presparams.h"
#include "resources.h"
#include "window.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QApplication>
#include <QLabel>
#include <QFontMetricsF>
#include <QPushButton>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

using namespace pm::detail;

namespace {

// Creates dialogs from templates, runs them modally and handles their default keys and commands.
// WinLoadDlg scales the template from dialog units to pixels, creates the frame hidden, adds the
// items, and only then installs the dialog procedure and sends WM_INITDLG. WinProcessDlg loops
// until WinDismissDlg has stored a result and ended the loop, and WinDlgBox joins loading,
// processing and destruction. The units of a loaded dialog are kept by window under a lock, so
// that WinMapDlgPoints converts with the same factors as the layout.
struct Units {
    double x = 1, y = 1;
};

// Guards the map returned by units(); hold it for each access.
std::mutex& unitLock()
{
    static std::mutex m;
    return m;
}
std::map<HWND, Units>& units()
{
    static std::map<HWND, Units> u;
    return u;
}

Units unitsFor(const QFont& f)
{
    QFontMetricsF fm(f);
    // A dialog unit is a quarter of the average character width and an eighth of the font height:
    // a font 6 wide and 16 high gives x = 1.5 and y = 2.
    return Units{fm.averageCharWidth() / 4.0, fm.height() / 8.0};
}

// A field's frame and margins do not shrink with its font the way a dialog unit does: with a
// small font (72 dpi) the field rows that templates place 16 units apart would overlap. The
// vertical unit is at least a fourteenth of the height an editable combo box needs in the font.
// User-interface thread only.
Units layoutUnitsFor(const QFont& f)
{
    Units u = unitsFor(f);
    // Measuring takes a real combo box, so the height is kept for each font key.
    static std::map<QString, double> fieldHeights;
    const QString key = f.key();
    auto it = fieldHeights.find(key);
    if (it == fieldHeights.end()) {
        QComboBox probe;
        probe.setEditable(true);
        probe.setFont(f);
        it = fieldHeights.emplace(key, probe.minimumSizeHint().height()).first;
    }
    // If the combo box needs 28 pixels, y is at least 2, and rows 16 units apart are 32 pixels
    // apart even where the font alone would give 1.5.
    u.y = std::max(u.y, it->second / 14.0);
    return u;
}

LONG scale(LONG v, double u)
{
    // The cast cuts towards zero, so half is added away from zero first: 3 * 1.5 gives 5 and -3 *
    // 1.5 gives -5.
    return static_cast<LONG>(v * u + (v >= 0 ? 0.5 : -0.5));
}

void setFontParam(HWND hwnd, PCSZ font)
{
    // A template item without a font leaves the window's font alone.
    if (!font)
        return;
    if (auto w = findWindow(hwnd)) {
        std::lock_guard<std::recursive_mutex> guard(windowLock());
        w->layoutFont = font;
    }
    // The length includes the terminating zero. The lock is already released here, so it is not
    // held while the parameter is set.
    WinSetPresParam(hwnd, PP_FONTNAMESIZE, static_cast<ULONG>(std::strlen(font) + 1), font);
}

void setColourParam(HWND hwnd, ULONG id, LONG colour)
{
    // CLR_NONE marks a colour that the template does not set.
    if (colour != CLR_NONE) {
        ULONG v = static_cast<ULONG>(colour);
        WinSetPresParam(hwnd, id, 4, &v);
    }
}

HWND pushButtonToPress(HWND dialog)
{
    // A focused push button that is a direct child of the dialog wins over the default button;
    // with neither, the result is 0.
    HWND focus = WinQueryFocus(HWND_DESKTOP);
    auto f = findWindow(focus);
    if (f && f->parent == dialog && f->className == WC_BUTTON &&
        (f->style & BS_PRIMARYSTYLES) == BS_PUSHBUTTON)
        return focus;
    auto d = findWindow(dialog);
    if (!d)
        return 0;
    std::vector<HWND> kids;
    {
        std::lock_guard<std::recursive_mutex> guard(windowLock());
        kids = d->children;
    }
    for (HWND k : kids) {
        auto* b = dynamic_cast<QPushButton*>(widgetOf(k));
        if (b && b->isDefault())
            return k;
    }
    return 0;
}

}  // namespace

HWND WinLoadDlg(HWND parent, HWND owner, PFNWP proc, HMODULE, ULONG id, void* createParams)
{
    const DlgTemplate* t = findDialog(id);
    // Widgets belong to the user-interface thread, so a call from another thread fails just as an
    // unknown id does.
    if (!t || !isUiThread())
        return 0;
    ULONG flags = t->frameFlags | FCF_DLGBORDER;
    PCSZ font = t->font ? t->font : "8.Helv";
    Units u = layoutUnitsFor(fontFromName(font));
    // Kept hidden whatever the template says, so the user does not see the items being added or
    // changed by WM_INITDLG.
    HWND dlg = WinCreateWindow(parent, WC_FRAME, t->title, t->style & ~WS_VISIBLE, 0, 0,
                               scale(t->cx, u.x), scale(t->cy, u.y), owner, HWND_TOP, id, &flags,
                               nullptr);
    if (!dlg)
        return 0;
    {
        std::lock_guard<std::mutex> guard(unitLock());
        units()[dlg] = u;
    }
    if (auto w = findWindow(dlg))
        w->isDialog = true;
    setFontParam(dlg, font);
    // Position: dialog units from the parent's bottom left (the screen's for the desktop).
    WinSetWindowPos(dlg, 0, scale(t->x, u.x), scale(t->y, u.y), 0, 0, SWP_MOVE);
    QWidget* area = childAreaOf(dlg);
    // The template's size is given to the area that holds the items.
    if (area)
        area->resize(scale(t->cx, u.x), scale(t->cy, u.y));

    HWND firstTab = 0;
    QWidget* previous = nullptr;
    QLabel* pendingLabel = nullptr;
    for (std::size_t i = 0; i < t->count; ++i) {
        const DlgItem& it = t->items[i];
        HWND c = WinCreateWindow(dlg, it.className, it.text ? it.text : "", it.style,
                                 scale(it.x, u.x), scale(it.y, u.y), scale(it.cx, u.x),
                                 scale(it.cy, u.y), dlg, HWND_BOTTOM, it.id, nullptr, nullptr);
        // An item that cannot be created is skipped, and the dialog still loads with the others.
        if (!c)
            continue;
        setFontParam(c, it.font);
        setColourParam(c, PP_FOREGROUNDCOLOR, it.foreground);
        setColourParam(c, PP_BACKGROUNDCOLOR, it.background);
        if (!firstTab && (it.style & WS_TABSTOP))
            firstTab = c;
        QWidget* w = widgetOf(c);
        // A label with a mnemonic waits for the next widget that can take the focus, so its key
        // leads to the field behind it.
        if (pendingLabel && w && w->focusPolicy() != Qt::NoFocus) {
            pendingLabel->setBuddy(w);
            // QLabel treats "&" as a mnemonic only while it has a buddy, so the text is set once
            // more now that it has one.
            if (Control* lc = dynamic_cast<Control*>(pendingLabel))
                lc->setText(lc->text());
            pendingLabel = nullptr;
        }
        // Comes after the buddy step, so a label cannot become its own buddy.
        if (auto* label = dynamic_cast<QLabel*>(w); label && it.text && std::strchr(it.text, '~'))
            pendingLabel = label;
        if (w && w->focusPolicy() & Qt::TabFocus) {
            // Links each widget to the one before it, so Tab follows the order of the template.
            if (previous)
                QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
    // Installed after the items exist, so the procedure can reach them from WM_INITDLG on and does
    // not see messages from their creation.
    WinSubclassWindow(dlg, proc ? proc : WinDefDlgProc);
    // A nonzero answer means that the procedure has set the focus itself; otherwise the first item
    // with WS_TABSTOP gets it.
    if (!WinSendMsg(dlg, WM_INITDLG, MPFROMHWND(firstTab), MPFROMP(createParams)) && firstTab)
        WinSetFocus(HWND_DESKTOP, firstTab);
    if (t->style & WS_VISIBLE)
        WinShowWindow(dlg, TRUE);
    return dlg;
}

ULONG WinProcessDlg(HWND dialog)
{
    ModalScope modal;
    auto w = findWindow(dialog);
    if (!w || !w->widget)
        return DID_ERROR;
    // A procedure may dismiss the dialog as early as WM_INITDLG. The loop is then skipped, since
    // nothing would be left to end it, and the stored result is returned.
    if (!w->dismissed) {
        QWidget* widget = w->widget;
        if (widget->parentWidget())
            widget->setWindowModality(Qt::WindowModal);
        WinShowWindow(dialog, TRUE);
        widget->raise();
        widget->activateWindow();
        // When runLoop returns true, the dialog is told to save its state and 0 is returned in
        // place of a stored result.
        if (runLoop(dialog)) {
            WinSendMsg(dialog, WM_SAVEAPPLICATION, 0, 0);
            return 0;
        }
    }
    // Reset so that the same dialog can be processed again.
    w->dismissed = false;
    return w->result;
}

ULONG WinDlgBox(HWND parent, HWND owner, PFNWP proc, HMODULE module, ULONG id, void* createParams)
{
    ModalScope modal;   // from the loading on: a dialog its WM_INITDLG shows is nested in it
    HWND dlg = WinLoadDlg(parent, owner, proc, module, id, createParams);
    if (!dlg)
        return DID_ERROR;
    ULONG r = WinProcessDlg(dlg);
    WinDestroyWindow(dlg);
    {
        // The units go after the window, so a procedure that maps points while being destroyed
        // still finds them.
        std::lock_guard<std::mutex> guard(unitLock());
        units().erase(dlg);
    }
    return r;
}

BOOL WinDismissDlg(HWND dialog, ULONG result)
{
    auto w = findWindow(dialog);
    if (!w)
        return FALSE;
    // Stored before the loop is ended, because WinProcessDlg reads both fields as soon as runLoop
    // returns.
    w->dismissed = true;
    w->result = result;
    // The caller may be on another thread, so the widget and the loop are handled on the window's
    // own. The dialog is only hidden here; destroying it is left to WinDlgBox or whoever loaded
    // it.
    onWindowThread(dialog, [dialog]() -> MRESULT {
        if (QWidget* wd = widgetOf(dialog))
            wd->hide();
        endLoop(dialog);
        return 0;
    });
    return TRUE;
}

MRESULT WinDefDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG: return FALSE;
    case WM_COMMAND:
        // The command's id becomes the dialog's result, so a button with the id DID_OK makes
        // WinDlgBox return DID_OK.
        WinDismissDlg(dialog, USHORT1FROMMP(mp1));
        return 0;
    case WM_CLOSE:
        // Closing becomes a cancel command, as Esc does below, so a dialog procedure can treat
        // both in its WM_COMMAND.
        WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        return 0;
    case WM_CHAR: {
        USHORT fs = USHORT1FROMMP(mp1);
        // Keys that a control did not use arrive here from controlDefProc; releases are dropped so
        // that one keystroke acts once.
        if ((fs & KC_KEYUP) || !(fs & KC_VIRTUALKEY))
            return FALSE;
        USHORT vk = USHORT2FROMMP(mp2);
        if (vk == VK_NEWLINE || vk == VK_ENTER) {
            HWND b = pushButtonToPress(dialog);
            if (b && WinIsWindowEnabled(b))
                WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(WinQueryWindowUShort(b, QWS_ID)),
                           MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
            // Enter counts as used even when there is no button to press or it is disabled.
            return TRUE;
        }
        if (vk == VK_ESC) {
            WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_CANCEL),
                       MPFROM2SHORT(CMDSRC_OTHER, FALSE));
            return TRUE;
        }
        return FALSE;
    }
    default: return frameProc(dialog, msg, mp1, mp2);
    }
}

BOOL WinMapDlgPoints(HWND dialog, POINTL* points, ULONG count, BOOL calcWindowCoords)
{
    if (!points)
        return FALSE;
    Units u;
    {
        std::lock_guard<std::mutex> guard(unitLock());
        // A loaded dialog keeps the units it was laid out with, even if its font changes later;
        // for another window they are measured from its present font.
        auto it = units().find(dialog);
        if (it != units().end()) {
            u = it->second;
        } else {
            QWidget* w = widgetOf(dialog);
            if (!w)
                return FALSE;
            u = layoutUnitsFor(w->font());
        }
    }
    for (ULONG i = 0; i < count; ++i) {
        // True turns dialog units into pixels, false the reverse. With u.x = 1.5, 10 units become
        // 15 pixels, and 15 / 1.5 + 0.5 is cut back to 10.
        if (calcWindowCoords) {
            points[i].x = scale(points[i].x, u.x);
            points[i].y = scale(points[i].y, u.y);
        } else {
            points[i].x = static_cast<LONG>(points[i].x / u.x + 0.5);
            points[i].y = static_cast<LONG>(points[i].y / u.y + 0.5);
        }
    }
    return TRUE;
}
