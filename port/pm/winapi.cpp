// Stands in for PM's window, queue and message calls; relies on the window table, queues and Qt.
#include "pmwin.h"

#include "application.h"
#include "control.h"
#include "frame.h"
#include "menu.h"
#include "pmresource.h"
#include "pmservices.h"
#include "pmthread.h"
#include "threadqueue.h"
#include "window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QAbstractScrollArea>
#include <QScreen>

#include <cstring>

#include <atomic>
#include <map>
#include <unistd.h>

using namespace pm::detail;

namespace {

// Puts a control right behind a sibling: under it in the z-order and, as a dialog's controls are
// visited in z-order, next after it in the tab order.
void placeBehind(QWidget* widget, HWND sibling)
{
    // Does nothing when the sibling has no widget, is the widget itself, or has another Qt parent:
    // stackUnder works only between children of one parent.
    QWidget* other = widgetOf(sibling);
    if (!other || other == widget || other->parentWidget() != widget->parentWidget())
        return;
    widget->stackUnder(other);
    // A control that Tab cannot reach is left out of the tab chain; it still gets its place in the
    // z-order.
    if (widget->focusPolicy() & Qt::TabFocus)
        QWidget::setTabOrder(other, widget);
}

// What a window copies from its class at creation. cbWords counts bytes, which WinCreateWindow
// rounds up to whole slots.
struct ClassInfo {
    PFNWP proc;
    ULONG cbWords;
};

// Guards classes(). Both are function-local statics, so they are built on first use, whichever
// thread comes first.
std::mutex& classLock()
{
    static std::mutex m;
    return m;
}
// Hold classLock() while using the map or an iterator into it.
std::map<std::string, ClassInfo>& classes()
{
    static std::map<std::string, ClassInfo> c;
    return c;
}

// Source of anchor block and queue handles. Atomic because any thread may call WinInitialize or
// WinCreateMsgQueue.
std::atomic<ULONG> gNextHandle{0x20000};

// Full height of the primary screen, the base for turning desktop coordinates upside down; 0 when
// there is no screen.
int screenHeight()
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 0;
}

// Height of the coordinate space children of hwnd live in.
int spaceHeight(HWND parent)
{
    if (parent == HWND_DESKTOP)
        return screenHeight();
    QWidget* a = childAreaOf(parent);
    return a ? a->height() : 0;
}

// Turns a PM rectangle, whose origin is bottom left with y growing upwards, into a Qt one with its
// origin top left. The flip needs the height of the parent's child area, so the parent must
// already have its size.
void place(HWND hwnd, QWidget* w, LONG x, LONG y, LONG cx, LONG cy)
{
    auto win = findWindow(hwnd);
    int h = spaceHeight(win ? win->parent : HWND_DESKTOP);
    // In a parent 400 high, y = 10 and cy = 50 give a Qt top of 400 - 10 - 50 = 340. A negative
    // width or height becomes 0.
    QRect r(x, h - y - cy, std::max<LONG>(cx, 0), std::max<LONG>(cy, 0));
    // The control may adjust the rectangle before it is applied, so the final geometry can differ
    // from the one asked for.
    if (Control* c = dynamic_cast<Control*>(w))
        r = c->placement(r);
    // Top-level widgets are sized first and then moved, with frames taking their size through
    // setFrameSize; child widgets take position and size in one step.
    if (w->isWindow()) {
        if (auto* f = dynamic_cast<FrameWidget*>(w))
            f->setFrameSize(r.size());
        else
            w->resize(r.size());
        w->move(r.topLeft());
    } else {
        w->setGeometry(r);
    }
}

// Appends the window and then its descendants, each parent before its children. WinDestroyWindow
// relies on this order for WM_DESTROY.
void collect(HWND hwnd, std::vector<HWND>* out)
{
    out->push_back(hwnd);
    auto w = findWindow(hwnd);
    if (!w)
        return;
    // The list is copied under the lock and walked after it is released, so a change to children
    // during the recursion cannot invalidate the iteration.
    std::vector<HWND> kids;
    {
        std::lock_guard<std::recursive_mutex> guard(windowLock());
        kids = w->children;
    }
    for (HWND k : kids)
        collect(k, out);
}

}  // namespace

HAB WinInitialize(ULONG)
{
    // A worker thread skips this once an application object exists; the user-interface thread goes
    // through startApplication on every call.
    if (!QCoreApplication::instance() || isUiThread())
        startApplication();
    auto q = ThreadQueue::current();
    // The handle is made once per thread, so repeated calls return the same one.
    if (!q->hab)
        q->hab = gNextHandle++;
    return q->hab;
}

BOOL WinTerminate(HAB)
{
    return TRUE;
}

// Gives the calling thread's queue a handle and opens it for posts. A second call while the queue
// still has its handle returns 0.
HMQ WinCreateMsgQueue(HAB, LONG)
{
    auto q = ThreadQueue::current();
    if (q->id)
        return 0;
    q->id = gNextHandle++;
    // Covers a thread that creates its queue without calling WinInitialize first; windows copy
    // this handle when they are created.
    if (!q->hab)
        q->hab = gNextHandle++;
    q->setAccepting(true);
    return q->id;
}

BOOL WinDestroyMsgQueue(HMQ hmq)
{
    // The handle is compared with the calling thread's own queue, so a thread cannot destroy the
    // queue of another.
    auto q = ThreadQueue::current();
    if (!hmq || q->id != hmq)
        return FALSE;
    q->setAccepting(false);
    // A worker's queue is closed, which answers its pending sends with 0. The user-interface queue
    // merely stops taking posts.
    if (!q->ui())
        q->close();
    q->id = 0;
    return TRUE;
}

BOOL WinCancelShutdown(HMQ hmq, BOOL cancelAlways)
{
    auto q = ThreadQueue::current();
    if (!hmq || q->id != hmq)
        return FALSE;
    // Stored in an atomic because quitForShutdown looks at the flag of queues that belong to other
    // threads.
    q->cancelShutdown = cancelAlways != 0;
    return TRUE;
}

BOOL WinQuerySessionEnding()
{
    return ThreadQueue::shutdownStarted() ? TRUE : FALSE;
}

// Fetches a message on a worker thread, but runs the whole message loop on the user-interface
// thread. The window and message filters are not applied on either path.
BOOL WinGetMsg(HAB, QMSG* qmsg, HWND, ULONG, ULONG)
{
    auto q = ThreadQueue::current();
    if (q->ui()) {
        // The loop runs inside this one call. The FALSE that follows ends the caller's usual
        // get-and-dispatch loop before its body runs, so messages are handled within runLoop and
        // not through WinDispatchMsg.
        runLoop(0);
        if (qmsg)
            *qmsg = QMSG{0, WM_QUIT, 0, 0, 0, {}};
        return FALSE;
    }
    // Blocks until a posted item arrives; messages sent by other threads are handled during the
    // wait and never show up here.
    QueueItem item = q->nextPosted();
    if (qmsg) {
        *qmsg = QMSG{};
        qmsg->hwnd = item.hwnd;
        qmsg->msg = item.msg;
        qmsg->mp1 = item.mp1;
        qmsg->mp2 = item.mp2;
    }
    // WM_QUIT gives FALSE, yet qmsg has been filled in by then, so the caller can still read its
    // parameters.
    return item.msg != WM_QUIT;
}

MRESULT WinDispatchMsg(HAB, const QMSG* qmsg)
{
    return qmsg ? callProc(qmsg->hwnd, qmsg->msg, qmsg->mp1, qmsg->mp2) : 0;
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // Without a window the message goes to the calling thread's own queue; otherwise it goes to
    // the queue of the thread that created the window.
    if (hwnd == 0)
        return ThreadQueue::current()->post(QueueItem{0, msg, mp1, mp2, nullptr});
    auto w = findWindow(hwnd);
    if (!w || !w->queue)
        return FALSE;
    return w->queue->post(QueueItem{hwnd, msg, mp1, mp2, nullptr}) ? TRUE : FALSE;
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return sendMessage(hwnd, msg, mp1, mp2);
}

BOOL WinRegisterClass(HAB, PCSZ className, PFNWP proc, ULONG, ULONG cbWindowData)
{
    if (!className || !proc)
        return FALSE;
    std::lock_guard<std::mutex> guard(classLock());
    // Registering a name again replaces the entry. Existing windows keep the procedure and the
    // words they were given at creation.
    classes()[className] = ClassInfo{proc, cbWindowData};
    return TRUE;
}

// Creates the table entry first, then the widget, and sends WM_CREATE last, when the procedure can
// already use the handle and create children. Each check that can fail comes before addWindow, so
// an early return leaves nothing to undo.
HWND WinCreateWindow(HWND parent, PCSZ className, PCSZ text, ULONG style, LONG x, LONG y, LONG cx,
                     LONG cy, HWND owner, HWND insertBehind, ULONG id, void* ctlData, void*)
{
    if (!className)
        return 0;
    // Built-in kinds are looked up first, so a registered class of the same name does not replace
    // one.
    const ControlKind* kind = findControlKind(className);
    ClassInfo info{nullptr, 0};
    if (!kind) {
        std::lock_guard<std::mutex> guard(classLock());
        auto it = classes().find(className);
        if (it == classes().end())
            return 0;
        // Copied so that the class lock is free before the procedure runs; a WM_CREATE handler may
        // itself register classes or create windows.
        info = it->second;
    } else {
        info = ClassInfo{kind->defaultProc, kind->cbWindowWords};
    }
    // An object window has a procedure and a queue but no widget, which is why any thread may
    // create one. Windows with a widget must be created on the user-interface thread, as Qt
    // demands.
    bool object = parent == HWND_OBJECT || (kind && !kind->create);
    if (!object && !isUiThread())
        return 0;
    if (parent != HWND_DESKTOP && parent != HWND_OBJECT && !findWindow(parent))
        return 0;
    QWidget* parentWidget = nullptr;
    if (!object && parent != HWND_DESKTOP) {
        parentWidget = childAreaOf(parent);
        if (!parentWidget)
            return 0;
    }

    auto w = std::make_shared<Window>();
    w->className = className;
    w->proc = info.proc;
    w->style = style;
    w->id = static_cast<USHORT>(id);
    w->parent = parent;
    w->owner = owner == HWND_DESKTOP ? 0 : owner;
    // Turns bytes into slots of four, rounded up, with at least one: 10 bytes give (10 + 3) / 4 =
    // 3 slots, and 0 bytes still give 1. The slots start at zero.
    w->words.assign(std::max<ULONG>(1, (info.cbWords + 3) / 4), 0);
    // Ties the window to its creating thread: posts to the window go to this queue.
    w->queue = ThreadQueue::current();
    w->hab = w->queue->hab;
    w->text = text ? text : "";
    // Registered before the widget exists because CreateInfo must already carry the handle.
    HWND hwnd = addWindow(w);
    if (auto p = findWindow(parent)) {
        std::lock_guard<std::recursive_mutex> guard(windowLock());
        p->children.push_back(hwnd);
    }

    if (!object) {
        Control* c = nullptr;
        CreateInfo ci{hwnd, style, w->text, ctlData, parentWidget};
        if (kind) {
            if (std::string(className) == WC_FRAME && owner && owner != HWND_DESKTOP) {
                // A frame owned by another is a dialog of it: it stays above its owner.
                if (QWidget* o = widgetOf(owner))
                    ci.parent = o->window();
            }
            c = kind->create(ci);
        } else {
            auto* plain = new ControlWidget<QWidget>(parentWidget);
            plain->setProperty("pm.client", id == FID_CLIENT);
            c = plain;
        }
        c->hwnd = hwnd;
        QWidget* widget = c->asWidget();
        setWidget(w, widget);
        // A frame keeps its children in an inner area, so the table records that area; the flags
        // are read back from the widget because later steps here test them.
        if (auto* f = dynamic_cast<FrameWidget*>(widget)) {
            w->childArea = f->area();
            w->frameFlags = f->flags();
        }
        acceptColourDrops(widget);
        c->setText(w->text);
        // The client window fills its parent's area whatever position and size were passed;
        // WinCreateStdWindow passes zeros for that reason.
        if (id == FID_CLIENT && parentWidget)
            widget->setGeometry(parentWidget->rect());
        else
            place(hwnd, widget, x, y, cx, cy);
        widget->setEnabled(!(style & WS_DISABLED));
        // A child that accepts focus is reached by Tab only with WS_TABSTOP; without it a click
        // still focuses it. Widgets that take no focus are left as they are.
        if (!widget->isWindow() && widget->focusPolicy() != Qt::NoFocus)
            widget->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
        if (insertBehind == HWND_TOP)
            widget->raise();
        else if (insertBehind != HWND_BOTTOM)
            placeBehind(widget, insertBehind);
        // The explicit hide matters for children: Qt shows a child along with its parent unless
        // the child was hidden by a call. A top-level widget stays hidden by itself.
        if (style & WS_VISIBLE)
            widget->show();
        else if (!widget->isWindow())
            widget->hide();
        if (auto* f = dynamic_cast<FrameWidget*>(widget); f && (w->frameFlags & FCF_SYSMENU))
            createSystemMenu(hwnd);
        if (auto* f = dynamic_cast<FrameWidget*>(widget);
            f && (w->frameFlags & (FCF_TITLEBAR | FCF_SYSMENU))) {
            // The title bar is a child without a widget of its own: its text is the frame's title.
            HWND bar = WinCreateWindow(HWND_OBJECT, WC_TITLEBAR, w->text.c_str(), 0, 0, 0, 0, 0,
                                       hwnd, HWND_BOTTOM, FID_TITLEBAR, nullptr, nullptr);
            // Created as an object window, then linked to the frame by hand, so that
            // WinWindowFromID finds it by FID_TITLEBAR and destroying the frame takes it along.
            // During its own WM_CREATE its parent is still HWND_OBJECT.
            if (auto b = findWindow(bar)) {
                std::lock_guard<std::recursive_mutex> guard(windowLock());
                b->parent = hwnd;
                w->children.push_back(bar);
            }
        }
    }

    // A nonzero answer refuses the creation. The window is then destroyed in the normal way, so
    // its procedure also gets WM_DESTROY, and the caller gets 0.
    if (callProc(hwnd, WM_CREATE, MPFROMP(ctlData), 0) != 0) {
        WinDestroyWindow(hwnd);
        return 0;
    }
    return hwnd;
}

// Builds the frame hidden, adds menu, accelerators, task list entry, icon and client, and shows it
// last so that it does not appear half built. One id names the frame and its menu, accelerator and
// icon resources.
HWND WinCreateStdWindow(HWND parent, ULONG frameStyle, ULONG* flCreate, PCSZ clientClass,
                        PCSZ title, ULONG clientStyle, HMODULE module, ULONG id, HWND* client)
{
    ULONG flags = flCreate ? *flCreate : FCF_STANDARD;
    QScreen* s = QGuiApplication::primaryScreen();
    // The frame covers three quarters of the available area, offset by an eighth: on 800 by 600 it
    // is 600 by 450 at x = 100, y = 75, counted from the bottom.
    QRect g = s ? s->availableGeometry() : QRect(0, 0, 800, 600);
    HWND frame = WinCreateWindow(parent, WC_FRAME, title, frameStyle & ~WS_VISIBLE, g.width() / 8,
                                 g.height() / 8, g.width() * 3 / 4, g.height() * 3 / 4, 0,
                                 HWND_TOP, id, &flags, nullptr);
    if (!frame)
        return 0;
    HAB hab = WinQueryAnchorBlock(frame);
    // The frame is told to update only when the menu resource was loaded.
    if (flags & FCF_MENU)
        if (WinLoadMenu(frame, module, id))
            WinSendMsg(frame, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), 0);
    if (flags & FCF_ACCELTABLE)
        WinSetAccelTable(hab, WinLoadAccelTable(hab, module, id), frame);
    if (flags & FCF_TASKLIST) {
        SWCNTRL sw;
        sw.hwnd = frame;
        std::strncpy(sw.szSwtitle, title ? title : "", sizeof sw.szSwtitle - 1);
        WinAddSwitchEntry(&sw);
    }
    if (flags & FCF_ICON)
        if (HPOINTER icon = WinLoadPointer(HWND_DESKTOP, module, id))
            WinSendMsg(frame, WM_SETICON, MPFROMLONG(icon), 0);
    HWND c = 0;
    if (clientClass) {
        c = WinCreateWindow(frame, clientClass, "", clientStyle | WS_VISIBLE, 0, 0, 0, 0, frame,
                            HWND_TOP, FID_CLIENT, nullptr, nullptr);
    }
    // Receives 0 when no client class was given or the client could not be created; the frame is
    // returned in either case.
    if (client)
        *client = c;
    if (frameStyle & WS_VISIBLE)
        WinShowWindow(frame, TRUE);
    return frame;
}

// Destroys a window and its descendants on the window's own thread: mark them, send WM_DESTROY,
// end modal loops, then remove the entries and release the widgets.
BOOL WinDestroyWindow(HWND hwnd)
{
    if (!findWindow(hwnd))
        return FALSE;
    return static_cast<BOOL>(onWindowThread(hwnd, [hwnd]() -> MRESULT {
        auto root = findWindow(hwnd);
        // The flag stops a second destruction, for instance when a WM_DESTROY handler calls
        // WinDestroyWindow on the same window or on one of its children.
        if (!root || root->destroying)
            return FALSE;
        std::vector<HWND> all;
        collect(hwnd, &all);
        for (HWND h : all)
            if (auto w = findWindow(h))
                w->destroying = true;
        // Sent while the whole tree is still in the table, so a handler can still query its window
        // and its children.
        for (HWND h : all)
            callProc(h, WM_DESTROY, 0, 0);
        // A dialog destroyed while its modal loop runs ends that loop. Modal loops run on the
        // user-interface thread only, and only that thread may look at them.
        if (isUiThread())
            for (HWND h : all)
                endLoop(h);
        QWidget* widget = root->widget;
        for (HWND h : all) {
            auto w = findWindow(h);
            if (!w)
                continue;
            // Drops what is still queued for the window before its handle goes; threads waiting on
            // a send to it get 0.
            if (w->queue)
                w->queue->dropFor(h);
            // Menus and other widgets without a Qt parent among the window's widgets.
            if (w->widget && h != hwnd && w->widget->parentWidget() == nullptr)
                w->widget->deleteLater();
            removeWindow(h);
        }
        // Only the root is unlinked from a parent that lives on; the lists of its descendants
        // vanish with their entries.
        if (auto p = findWindow(root->parent)) {
            std::lock_guard<std::recursive_mutex> guard(windowLock());
            auto& k = p->children;
            k.erase(std::remove(k.begin(), k.end(), hwnd), k.end());
        }
        // Hidden at once but deleted later, since this call may come from one of the widget's own
        // event handlers. Qt deletes its child widgets with it.
        if (widget) {
            widget->hide();
            widget->deleteLater();
        }
        return TRUE;
    }));
}

BOOL WinIsWindow(HAB, HWND hwnd)
{
    return findWindow(hwnd) ? TRUE : FALSE;
}

// Returns the previous procedure so that the new one can pass messages on to it; null means
// nothing was changed.
PFNWP WinSubclassWindow(HWND hwnd, PFNWP proc)
{
    std::lock_guard<std::recursive_mutex> guard(windowLock());
    auto w = findWindow(hwnd);
    if (!w || !proc)
        return nullptr;
    PFNWP old = w->proc;
    w->proc = proc;
    return old;
}

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM, MPARAM)
{
    switch (msg) {
    // Closing a window by default ends the message loop of its thread. Other messages answer 0,
    // which for WM_CREATE means that creation goes on.
    case WM_CLOSE: WinPostMsg(hwnd, WM_QUIT, 0, 0); return 0;
    default: return 0;
    }
}

ULONG WinQueryWindowULong(HWND hwnd, LONG index)
{
    std::lock_guard<std::recursive_mutex> guard(windowLock());
    auto w = findWindow(hwnd);
    if (!w)
        return 0;
    // The style and id indexes are tested before the range check, so they are never taken as
    // offsets into the window words.
    if (index == QWL_STYLE)
        return w->style;
    if (index == QWS_ID)
        return w->id;
    // The index is a byte offset with four bytes to a slot: with 3 slots, 0 to 11 are valid and 8
    // reads the third.
    if (index < 0 || index / 4 >= static_cast<LONG>(w->words.size()))
        return 0;
    return static_cast<ULONG>(w->words[index / 4]);
}

BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG value)
{
    std::lock_guard<std::recursive_mutex> guard(windowLock());
    auto w = findWindow(hwnd);
    if (!w)
        return FALSE;
    if (index == QWL_STYLE) {
        // Changes the stored style alone. WinEnableWindow and WinShowWindow update the widget as
        // well.
        w->style = value;
        return TRUE;
    }
    if (index == QWS_ID) {
        w->id = static_cast<USHORT>(value);
        return TRUE;
    }
    if (index < 0 || index / 4 >= static_cast<LONG>(w->words.size()))
        return FALSE;
    w->words[index / 4] = value;
    return TRUE;
}

USHORT WinQueryWindowUShort(HWND hwnd, LONG index)
{
    return static_cast<USHORT>(WinQueryWindowULong(hwnd, index));
}

BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT value)
{
    return WinSetWindowULong(hwnd, index, value);
}

void* WinQueryWindowPtr(HWND hwnd, LONG index)
{
    std::lock_guard<std::recursive_mutex> guard(windowLock());
    auto w = findWindow(hwnd);
    if (!w || index < 0 || index / 4 >= static_cast<LONG>(w->words.size()))
        return nullptr;
    // A pointer takes one slot whatever its size, so index 4 is the second slot here too. The
    // style and id indexes have no meaning in this call.
    return reinterpret_cast<void*>(w->words[index / 4]);
}

BOOL WinSetWindowPtr(HWND hwnd, LONG index, void* value)
{
    std::lock_guard<std::recursive_mutex> guard(windowLock());
    auto w = findWindow(hwnd);
    if (!w || index < 0 || index / 4 >= static_cast<LONG>(w->words.size()))
        return FALSE;
    w->words[index / 4] = reinterpret_cast<std::uintptr_t>(value);
    return TRUE;
}

// Searches direct children only and returns the first match. Stored ids are cut to 16 bits, so an
// id above 65535 finds nothing.
HWND WinWindowFromID(HWND parent, ULONG id)
{
    std::lock_guard<std::recursive_mutex> guard(windowLock());
    auto p = findWindow(parent);
    if (!p)
        return 0;
    for (HWND k : p->children)
        if (auto w = findWindow(k); w && w->id == id)
            return k;
    return 0;
}

HWND WinQueryWindow(HWND hwnd, LONG relation)
{
    std::lock_guard<std::recursive_mutex> guard(windowLock());
    auto w = findWindow(hwnd);
    if (!w)
        return 0;
    switch (relation) {
    case QW_PARENT: return w->parent;
    case QW_OWNER:
    case QW_FRAMEOWNER: return w->owner;
    // QW_TOP and QW_BOTTOM are the first and last entries of the children list, to which creation
    // appends.
    case QW_TOP: return w->children.empty() ? 0 : w->children.front();
    case QW_BOTTOM: return w->children.empty() ? 0 : w->children.back();
    case QW_NEXT:
    case QW_PREV: {
        auto p = findWindow(w->parent);
        if (!p)
            return 0;
        // Neighbours come from the parent's list: with children A, B, C, QW_NEXT of B is C and
        // QW_PREV of A is 0.
        auto it = std::find(p->children.begin(), p->children.end(), hwnd);
        if (it == p->children.end())
            return 0;
        if (relation == QW_NEXT)
            return (it + 1 == p->children.end()) ? 0 : *(it + 1);
        return it == p->children.begin() ? 0 : *(it - 1);
    }
    default: return 0;
    }
}

HAB WinQueryAnchorBlock(HWND hwnd)
{
    auto w = findWindow(hwnd);
    return w ? w->hab : 0;
}

BOOL WinQueryWindowProcess(HWND hwnd, PID* pid, TID* tid)
{
    auto w = findWindow(hwnd);
    if (!w)
        return FALSE;
    if (pid)
        *pid = static_cast<PID>(getpid());
    if (tid)
        *tid = w->queue ? w->queue->tid : 0;
    return TRUE;
}

BOOL WinSetWindowText(HWND hwnd, PCSZ text)
{
    // Copied before the call moves to the window's thread; null counts as an empty text.
    std::string t = text ? text : "";
    return static_cast<BOOL>(onWindowThread(hwnd, [hwnd, t]() -> MRESULT {
        auto w = findWindow(hwnd);
        if (!w)
            return FALSE;
        {
            // The lock covers just the stored string. It is released before the control is
            // touched, so the control's own reactions do not run under it.
            std::lock_guard<std::recursive_mutex> guard(windowLock());
            w->text = t;
        }
        if (Control* c = controlOf(hwnd))
            c->setText(t);
        // A frame and its title bar show one title.
        HWND other = w->className == WC_TITLEBAR ? w->parent : WinWindowFromID(hwnd, FID_TITLEBAR);
        // The class test keeps an ordinary child that happens to have the id FID_TITLEBAR from
        // being overwritten with its parent's text.
        if (auto o = findWindow(other); o && (o->className == WC_TITLEBAR || w->className == WC_TITLEBAR)) {
            std::lock_guard<std::recursive_mutex> guard(windowLock());
            o->text = t;
        }
        if (w->className == WC_TITLEBAR)
            if (Control* frame = controlOf(w->parent))
                frame->setText(t);
        return TRUE;
    }));
}

namespace {

// Asks the control first, since the user may have edited its text; the stored text serves windows
// without a control. An unknown window gives an empty string.
std::string textOf(HWND hwnd)
{
    std::string out;
    onWindowThread(hwnd, [hwnd, &out]() -> MRESULT {
        if (Control* c = controlOf(hwnd)) {
            out = c->text();
        } else if (auto w = findWindow(hwnd)) {
            std::lock_guard<std::recursive_mutex> guard(windowLock());
            out = w->text;
        }
        return 0;
    });
    return out;
}

}  // namespace

LONG WinQueryWindowText(HWND hwnd, LONG size, PSZ buffer)
{
    if (!buffer || size <= 0)
        return 0;
    std::string t = textOf(hwnd);
    // Leaves room for the terminator: with size 5, "Window" is returned as "Wind" and the result
    // is 4. Lengths count bytes.
    std::size_t n = std::min<std::size_t>(t.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, t.data(), n);
    buffer[n] = 0;
    return static_cast<LONG>(n);
}

LONG WinQueryWindowTextLength(HWND hwnd)
{
    return static_cast<LONG>(textOf(hwnd).size());
}

BOOL WinSetDlgItemText(HWND dlg, ULONG id, PCSZ text)
{
    return WinSetWindowText(WinWindowFromID(dlg, id), text);
}

ULONG WinQueryDlgItemText(HWND dlg, ULONG id, LONG size, PSZ buffer)
{
    HWND h = WinWindowFromID(dlg, id);
    if (!h) {
        // A missing control gives the caller an empty string and not whatever the buffer held
        // before.
        if (buffer && size > 0)
            buffer[0] = 0;
        return 0;
    }
    return static_cast<ULONG>(WinQueryWindowText(h, size, buffer));
}

MRESULT WinSendDlgItemMsg(HWND dlg, ULONG id, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return WinSendMsg(WinWindowFromID(dlg, id), msg, mp1, mp2);
}

BOOL WinEnableWindow(HWND hwnd, BOOL enable)
{
    return static_cast<BOOL>(onWindowThread(hwnd, [hwnd, enable]() -> MRESULT {
        auto w = findWindow(hwnd);
        if (!w)
            return FALSE;
        {
            std::lock_guard<std::recursive_mutex> guard(windowLock());
            // The style bit and the widget are changed together, because WinIsWindowEnabled reads
            // only the style.
            w->style = enable ? (w->style & ~WS_DISABLED) : (w->style | WS_DISABLED);
        }
        if (w->widget)
            w->widget->setEnabled(enable);
        return TRUE;
    }));
}

BOOL WinIsWindowEnabled(HWND hwnd)
{
    // The second test is needed because the style of an unknown window reads as 0, which would
    // otherwise pass for enabled.
    return !(WinQueryWindowULong(hwnd, QWL_STYLE) & WS_DISABLED) && findWindow(hwnd);
}

BOOL WinShowWindow(HWND hwnd, BOOL show)
{
    return static_cast<BOOL>(onWindowThread(hwnd, [hwnd, show]() -> MRESULT {
        auto w = findWindow(hwnd);
        if (!w)
            return FALSE;
        {
            std::lock_guard<std::recursive_mutex> guard(windowLock());
            w->style = show ? (w->style | WS_VISIBLE) : (w->style & ~WS_VISIBLE);
        }
        if (w->widget)
            w->widget->setVisible(show);
        return TRUE;
    }));
}

BOOL WinIsWindowVisible(HWND hwnd)
{
    return static_cast<BOOL>(onWindowThread(hwnd, [hwnd]() -> MRESULT {
        // Asks the widget and not the style: a child with WS_VISIBLE set is still not visible
        // while its parent is hidden.
        QWidget* w = widgetOf(hwnd);
        return w && w->isVisible();
    }));
}

BOOL WinSetFocus(HWND, HWND hwnd)
{
    return static_cast<BOOL>(onWindowThread(hwnd, [hwnd]() -> MRESULT {
        QWidget* w = widgetOf(hwnd);
        if (!w)
            return FALSE;
        if (w->isWindow()) {
            w->activateWindow();
            w->raise();
        } else {
            // Qt gives a child the keyboard focus only when its window is active, so that window
            // is activated first.
            w->window()->activateWindow();
            w->setFocus(Qt::OtherFocusReason);
        }
        return TRUE;
    }));
}

HWND WinQueryFocus(HWND)
{
    // There is no window to choose a thread by, and the focus widget belongs to Qt's
    // user-interface thread.
    return static_cast<HWND>(onUiThread([]() -> MRESULT {
        return windowOfWidget(QApplication::focusWidget());
    }));
}

BOOL WinSetActiveWindow(HWND, HWND hwnd)
{
    return static_cast<BOOL>(onWindowThread(hwnd, [hwnd]() -> MRESULT {
        QWidget* w = widgetOf(hwnd);
        if (!w)
            return FALSE;
        w->window()->raise();
        w->window()->activateWindow();
        return TRUE;
    }));
}

// Applies the requested changes in a fixed order: window state, geometry, z-order, visibility,
// activation.
BOOL WinSetWindowPos(HWND hwnd, HWND insertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl)
{
    return static_cast<BOOL>(onWindowThread(hwnd, [=]() -> MRESULT {
        auto win = findWindow(hwnd);
        QWidget* w = win ? win->widget.data() : nullptr;
        if (!w)
            return FALSE;
        if (fl & SWP_MINIMIZE)
            w->showMinimized();
        if (fl & SWP_MAXIMIZE)
            w->showMaximized();
        if (fl & SWP_RESTORE)
            w->showNormal();
        // The part not asked for is filled in from the current position. As y is the bottom edge,
        // a pure resize keeps the bottom in place: in a parent 400 high, y = 10 with cy going from
        // 50 to 80 moves the Qt top from 340 to 310.
        if (fl & (SWP_MOVE | SWP_SIZE)) {
            SWP cur;
            WinQueryWindowPos(hwnd, &cur);
            LONG nx = (fl & SWP_MOVE) ? x : cur.x, ny = (fl & SWP_MOVE) ? y : cur.y;
            LONG ncx = (fl & SWP_SIZE) ? cx : cur.cx, ncy = (fl & SWP_SIZE) ? cy : cur.cy;
            place(hwnd, w, nx, ny, ncx, ncy);
        }
        if (fl & SWP_ZORDER) {
            if (insertBehind == HWND_BOTTOM)
                w->lower();
            else if (insertBehind == HWND_TOP)
                w->raise();
            else
                placeBehind(w, insertBehind);
        }
        // Goes through WinShowWindow so that WS_VISIBLE in the stored style follows the widget.
        if (fl & SWP_SHOW)
            WinShowWindow(hwnd, TRUE);
        if (fl & SWP_HIDE)
            WinShowWindow(hwnd, FALSE);
        if (fl & SWP_ACTIVATE) {
            w->window()->raise();
            w->window()->activateWindow();
        }
        return TRUE;
    }));
}

BOOL WinQueryWindowPos(HWND hwnd, SWP* swp)
{
    if (!swp)
        return FALSE;
    return static_cast<BOOL>(onWindowThread(hwnd, [hwnd, swp]() -> MRESULT {
        auto win = findWindow(hwnd);
        if (!win)
            return FALSE;
        *swp = SWP{};
        swp->hwnd = hwnd;
        QWidget* w = win->widget;
        // A window without a widget, such as a title bar, succeeds with everything but the handle
        // left at zero.
        if (!w)
            return TRUE;
        QRect g = w->isWindow() ? QRect(w->pos(), w->size()) : w->geometry();
        // A minimised frame reports where it will be restored to.
        if (w->isWindow() && w->isMinimized() && w->normalGeometry().isValid())
            g = w->normalGeometry();
        int h = w->isWindow() ? screenHeight() : spaceHeight(win->parent);
        swp->x = g.x();
        // The reverse of the flip in place: a height of 400, a top of 340 and cy = 50 give back y
        // = 10.
        swp->y = h - g.y() - g.height();
        swp->cx = g.width();
        swp->cy = g.height();
        if (w->isMinimized())
            swp->fl |= SWP_MINIMIZE;
        if (w->isMaximized())
            swp->fl |= SWP_MAXIMIZE;
        if (w->isVisible())
            swp->fl |= SWP_SHOW;
        return TRUE;
    }));
}

BOOL WinQueryWindowRect(HWND hwnd, RECTL* rect)
{
    SWP swp;
    if (!rect || !WinQueryWindowPos(hwnd, &swp))
        return FALSE;
    *rect = RECTL{0, 0, swp.cx, swp.cy};
    // A frame reports its inner area, the space its children live in, and not its outer size.
    if (auto w = findWindow(hwnd); w && w->childArea) {
        onWindowThread(hwnd, [w, rect]() -> MRESULT {
            *rect = RECTL{0, 0, w->childArea->width(), w->childArea->height()};
            return 0;
        });
    }
    return TRUE;
}

BOOL WinMapWindowPoints(HWND from, HWND to, POINTL* points, LONG count)
{
    if (!points)
        return FALSE;
    // Both windows are looked at in one step on the user-interface thread. Each point goes through
    // Qt's global coordinates, so the two need not be related.
    return static_cast<BOOL>(onUiThread([=]() -> MRESULT {
        int sh = screenHeight();
        auto toGlobal = [&](HWND h, POINTL p, QPoint* out) {
            if (h == HWND_DESKTOP) {
                *out = QPoint(p.x, sh - 1 - p.y);
                return true;
            }
            QWidget* w = childAreaOf(h);
            if (!w)
                return false;
            *out = w->mapToGlobal(QPoint(p.x, w->height() - 1 - p.y));
            return true;
        };
        auto fromGlobal = [&](HWND h, QPoint g, POINTL* out) {
            if (h == HWND_DESKTOP) {
                *out = POINTL{g.x(), sh - 1 - g.y()};
                return true;
            }
            QWidget* w = childAreaOf(h);
            if (!w)
                return false;
            QPoint l = w->mapFromGlobal(g);
            *out = POINTL{l.x(), w->height() - 1 - l.y()};
            return true;
        };
        // Points are converted in place. A window without a child area already fails at the first
        // point, before anything is written.
        for (LONG i = 0; i < count; ++i) {
            QPoint g;
            if (!toGlobal(from, points[i], &g) || !fromGlobal(to, g, &points[i]))
                return FALSE;
        }
        return TRUE;
    }));
}

BOOL WinInvalidateRect(HWND hwnd, const RECTL*, BOOL)
{
    return static_cast<BOOL>(onWindowThread(hwnd, [hwnd]() -> MRESULT {
        QWidget* w = widgetOf(hwnd);
        if (!w)
            return FALSE;
        // The rectangle is not used; the whole widget is repainted, later and from the event loop.
        w->update();
        // A scroll area draws its contents on a separate viewport widget, which updating the outer
        // widget does not repaint.
        if (auto* a = dynamic_cast<QAbstractScrollArea*>(w))
            a->viewport()->update();
        return TRUE;
    }));
}
