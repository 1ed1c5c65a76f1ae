// Stands in for PM's frame windows; relies on top-level QWidgets decorated by the window manager.
#include "frame.h"

#include "menu.h"
#include "pmresource.h"
#include "pmwin.h"
#include "resources.h"
#include "window.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QWindow>

namespace pm::detail {

// Presents a top-level Qt widget as a PM frame window. The constructor turns FCF flags into window
// hints, and layoutParts splits the frame between the menu bar at the top and a ChildArea below
// it. Qt events for size, state, close and right click are passed to the window procedure with
// callProc, while frameProc handles the PM messages that act on the widget. A menu bar that
// appears or changes height makes the frame grow, not the client area shrink. Whether minimum and
// maximum size are equal tells the methods if the frame has a fixed size.
void ChildArea::resizeEvent(QResizeEvent* e)
{
    int dy = e->size().height() - e->oldSize().height();
    // Qt measures y from the top, so children move by the change in height to keep their distance
    // from the bottom. Growing from 300 to 340 moves a child from y 250 to 290, still 50 above the
    // bottom. An invalid old size gives no distance to move by.
    if (e->oldSize().isValid() && dy != 0)
        for (QObject* o : children())
            if (auto* w = qobject_cast<QWidget*>(o))
                if (w->isWindow() == false && w->property("pm.client").toBool() == false)
                    w->move(w->x(), w->y() + dy);
    for (QObject* o : children())
        if (auto* w = qobject_cast<QWidget*>(o))
            if (w->property("pm.client").toBool())
                w->setGeometry(rect());
    QWidget::resizeEvent(e);
}

FrameWidget::FrameWidget(ULONG frameFlags, QWidget* transientParent)
    : ControlWidget<QWidget>(transientParent, transientParent ? Qt::Dialog : Qt::Window),
      flags_(frameFlags), area_(new ChildArea(this))
{
    // CustomizeWindowHint switches off the default decorations, so the hints added from here on
    // decide which ones are requested.
    Qt::WindowFlags f = windowFlags() | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint;
    if (frameFlags & (FCF_TITLEBAR | FCF_SYSMENU))
        f |= Qt::WindowTitleHint;
    if (frameFlags & FCF_SYSMENU)
        f |= Qt::WindowSystemMenuHint;
    if (frameFlags & FCF_MINBUTTON)
        f |= Qt::WindowMinimizeButtonHint;
    if (frameFlags & FCF_MAXBUTTON)
        f |= Qt::WindowMaximizeButtonHint;
    setWindowFlags(f);
    setFocusPolicy(Qt::NoFocus);
}

void FrameWidget::setText(const std::string& bytes)
{
    text_ = bytes;
    setWindowTitle(textFromBytes(bytes));
}

void FrameWidget::setMenuBar(QMenuBar* bar)
{
    // The old bar has to be measured before menuBar_ is replaced. With no old bar and a new one 24
    // high, a frame of 300 becomes 324 and the client area stays at 300.
    int before = menuBar_ ? menuBar_->sizeHint().height() : 0;
    menuBar_ = bar;
    if (bar) {
        bar->setParent(this);
        bar->show();
    }
    int after = bar ? bar->sizeHint().height() : 0;
    // The client area keeps its size: the frame grows by the menu bar.
    if (flags_ & FCF_SIZEBORDER)
        setMinimumSize(0, 0);   // the window says again what it needs
    setFrameSize(QSize(width(), height() - before + after));
    // The call is explicit because a resize to the same size, or of a hidden widget, sends no
    // resize event at this point.
    layoutParts();
    if (isVisible())
        applyTrackInfo();
}

void FrameWidget::setSystemMenuItems(bool canSize, bool canMaximize, bool canMinimize)
{
    Qt::WindowFlags f = windowFlags();
    // A button comes back only if the frame was created with its flag, whatever the menu allows.
    f.setFlag(Qt::WindowMaximizeButtonHint, canMaximize && (flags_ & FCF_MAXBUTTON));
    f.setFlag(Qt::WindowMinimizeButtonHint, canMinimize && (flags_ & FCF_MINBUTTON));
    // Changing the window flags hides a visible widget, so its visibility is read first and
    // restored at the end.
    bool visible = isVisible();
    setWindowFlags(f);
    if (!canSize || !(flags_ & FCF_SIZEBORDER))
        setFixedSize(size());
    else
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (visible)
        show();
}

void FrameWidget::setFrameSize(QSize size)
{
    // A fixed size limits resize as well, so both limits have to move along with the new size.
    if (minimumSize() == maximumSize())
        setFixedSize(size);
    else
        resize(size);
}

void FrameWidget::showEvent(QShowEvent* e)
{
    // Without a sizing border the user cannot change the size.
    if (!(flags_ & FCF_SIZEBORDER))
        setFixedSize(size());
    else
        applyTrackInfo();
    QWidget::showEvent(e);
}

void FrameWidget::applyTrackInfo()
{
    if (!hwnd || !(flags_ & FCF_SIZEBORDER) || minimumSize() == maximumSize())
        return;
    TRACKINFO track;
    // If the procedure answers 0, track is not used and the present limits stay.
    if (!callProc(hwnd, WM_QUERYTRACKINFO, 0, MPFROMP(&track)))
        return;
    setMinimumSize(std::max<LONG>(0, track.ptlMinTrackSize.x), std::max<LONG>(0, track.ptlMinTrackSize.y));
    setMaximumSize(std::min<LONG>(QWIDGETSIZE_MAX, track.ptlMaxTrackSize.x),
                   std::min<LONG>(QWIDGETSIZE_MAX, track.ptlMaxTrackSize.y));
}

void FrameWidget::layoutParts()
{
    int top = 0;
    if (menuBar_) {
        top = menuBar_->sizeHint().height();
        menuBar_->setGeometry(0, 0, width(), top);
    }
    // A frame of height 20 with a bar of 24 gives the area height 0, not -4.
    area_->setGeometry(0, top, width(), std::max(0, height() - top));
}

void FrameWidget::resizeEvent(QResizeEvent* e)
{
    // The parts are placed before WM_SIZE goes out, so the window procedure finds the client area
    // at its new size.
    layoutParts();
    QWidget::resizeEvent(e);
    if (hwnd)
        callProc(hwnd, WM_SIZE, MPFROM2SHORT(e->oldSize().width(), e->oldSize().height()),
                 MPFROM2SHORT(e->size().width(), e->size().height()));
}

void FrameWidget::closeEvent(QCloseEvent* e)
{
    // The window manager's close is the system menu's Close: the window decides.
    e->ignore();
    if (hwnd)
        callProc(hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_MENU, FALSE));
}

void FrameWidget::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::FontChange && menuBar_) {
        // The menu bar's height follows its font; the client area keeps its size.
        const int before = area_->geometry().top();
        const int after = menuBar_->sizeHint().height();
        if (after != before) {
            if (flags_ & FCF_SIZEBORDER)
                setMinimumSize(0, 0);
            // A maximized frame keeps its size, so there the client area takes up the difference.
            if (!isMaximized())
                setFrameSize(QSize(width(), height() - before + after));
            layoutParts();
            if (isVisible())
                applyTrackInfo();
        }
        return;
    }
    if (e->type() != QEvent::WindowStateChange || !hwnd)
        return;
    auto* sc = static_cast<QWindowStateChangeEvent*>(e);
    bool wasMin = sc->oldState() & Qt::WindowMinimized;
    SWP swp;
    swp.hwnd = hwnd;
    // Minimized is tested first, because a window can carry the minimized and maximized states
    // together. Going from minimized straight to maximized reports SWP_MAXIMIZE, not a restore.
    if (isMinimized())
        swp.fl = SWP_MINIMIZE;
    else if (isMaximized())
        swp.fl = SWP_MAXIMIZE;
    else if (wasMin || (sc->oldState() & Qt::WindowMaximized))
        swp.fl = SWP_RESTORE;
    else
        return;
    callProc(hwnd, WM_MINMAXFRAME, MPFROMP(&swp), 0);
}

void FrameWidget::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton && hwnd) {
        // PM counts y upwards from the bottom of the client area: in an area 200 high, Qt's y 0
        // becomes 199.
        QPoint p = area_->mapFrom(this, e->position().toPoint());
        callProc(hwnd, WM_BUTTON2UP, MPFROM2SHORT(p.x(), area_->height() - 1 - p.y()), 0);
    }
}

Control* createFrameControl(const CreateInfo& info)
{
    // The creation data, when given, is read as a single ULONG of FCF flags.
    ULONG flags = info.ctlData ? *static_cast<const ULONG*>(info.ctlData)
                               : FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX;
    auto* f = new FrameWidget(flags, info.parent);
    return f;
}

FrameWidget* frameOf(HWND hwnd)
{
    // The result is null when the handle's widget is of another kind, so callers must check it.
    return dynamic_cast<FrameWidget*>(widgetOf(hwnd));
}

MRESULT frameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_UPDATEFRAME: {
        FrameWidget* f = frameOf(hwnd);
        HWND menu = WinWindowFromID(hwnd, FID_MENU);
        if (f && menu) {
            if (auto w = findWindow(hwnd))
                w->menuBar = menu;
            f->setMenuBar(menuBarOf(menu));
        }
        return TRUE;
    }
    case WM_SETICON: {
        QWidget* w = widgetOf(hwnd);
        if (w)
            w->setWindowIcon(iconOf(static_cast<HPOINTER>(mp1)));
        if (auto win = findWindow(hwnd))
            win->icon = static_cast<HPOINTER>(mp1);
        return TRUE;
    }
    case WM_SYSCOMMAND: {
        QWidget* w = widgetOf(hwnd);
        switch (USHORT1FROMMP(mp1)) {
        // The message is posted, not sent, so a closeEvent that led here returns before WM_CLOSE
        // is handled.
        case SC_CLOSE: WinPostMsg(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: if (w) w->showMinimized(); break;
        case SC_MAXIMIZE: if (w) w->showMaximized(); break;
        case SC_RESTORE: if (w) w->showNormal(); break;
        default: break;
        }
        return 0;
    }
    case WM_CHAR:
    case WM_BUTTON2UP:
        return FALSE;
    case WM_PRESPARAMCHANGED:
        if (Control* c = controlOf(hwnd))
            c->applyPresParams();
        return 0;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pm::detail
