// Stands in for PM's menus, pop-up menus and system menu; relies on QMenu, QAction and QMenuBar.
#include "menu.h"

#include "control.h"
#include "frame.h"
#include "pmresource.h"
#include "pmwin.h"
#include "resources.h"
#include "window.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

namespace pm::detail {

namespace {

// The property of each QAction that holds its PM item id. Separators are left without it.
const char* const kIdProperty = "pm.id";

// A menu window's widget: the root QMenu holding every item; submenus are QMenus below it.
class MenuWidget : public QMenu, public Control {
public:
    // Gets the menu's messages. WinPopupMenu replaces it, so it is read anew for each message and
    // not kept by the items.
    HWND owner = 0;
    bool system = false;
    // Made by menuBarOf() when first asked for; the pointer turns null by itself if the bar is
    // destroyed.
    QPointer<QMenuBar> bar;
    QWidget* asWidget() override { return this; }
};

MenuWidget* menuWidgetOf(HWND hwnd)
{
    return dynamic_cast<MenuWidget*>(widgetOf(hwnd));
}

// Looks through the items in order and, if deep, goes into each submenu before the next item. The
// first match wins.
QAction* findAction(QMenu* menu, USHORT id, bool deep)
{
    for (QAction* a : menu->actions()) {
        // The validity check matters for id 0: a separator's missing property would also read as
        // 0.
        if (a->property(kIdProperty).isValid() && a->property(kIdProperty).toUInt() == id)
            return a;
        if (deep && a->menu())
            if (QAction* found = findAction(a->menu(), id, true))
                return found;
    }
    return nullptr;
}

// Sent, not posted: the owner can enable or tick items before the menu appears.
void sendInitMenu(HWND menuHwnd, USHORT id)
{
    MenuWidget* m = menuWidgetOf(menuHwnd);
    if (m && m->owner)
        WinSendMsg(m->owner, WM_INITMENU, MPFROMSHORT(id), MPFROMHWND(menuHwnd));
}

// Builds the items and, by calling itself, the submenus. The handle passed down is always that of
// the root, because submenus have no window of their own and reach the owner through it.
void fill(QMenu* menu, const MenuItem* items, std::size_t count, HWND menuHwnd)
{
    for (std::size_t i = 0; i < count; ++i) {
        const MenuItem& it = items[i];
        if (it.style & MIS_SEPARATOR) {
            menu->addSeparator();
            continue;
        }
        QAction* a;
        // An item marked as a submenu but without a table of items becomes a plain command.
        if ((it.style & MIS_SUBMENU) && it.submenu) {
            // As a child of its menu the submenu is destroyed with it, and MM_DELETEITEM can find
            // it among the root's children.
            auto* sub = new QMenu(mnemonicText(it.text ? it.text : ""), menu);
            fill(sub, it.submenu, it.submenuCount, menuHwnd);
            USHORT id = it.id;
            QObject::connect(sub, &QMenu::aboutToShow, [menuHwnd, id] { sendInitMenu(menuHwnd, id); });
            a = sub->menuAction();
            menu->addAction(a);
        } else {
            a = menu->addAction(mnemonicText(it.text ? it.text : ""));
            USHORT id = it.id;
            QObject::connect(a, &QAction::triggered, [menuHwnd, id] {
                // Looked up when the item is chosen: this finds the present owner, and nothing if
                // the menu is gone. Capturing the widget itself would give neither.
                MenuWidget* m = menuWidgetOf(menuHwnd);
                if (!m || !m->owner)
                    return;
                if (m->system)
                    WinPostMsg(m->owner, WM_SYSCOMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE));
                else
                    WinPostMsg(m->owner, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE));
            });
            if (it.attr & MIA_CHECKED) {
                // QAction reports and shows a tick only when checkable, so this goes with each
                // tick, here and in MM_SETITEMATTR.
                a->setCheckable(true);
                a->setChecked(true);
            }
        }
        a->setProperty(kIdProperty, it.id);
        a->setEnabled(!(it.attr & MIA_DISABLED));
    }
}

// Creates the menu as an object window, gives it its widget and items, then hangs it under its
// real parent. Returns 0 if the window could not be made.
HWND createMenuWindow(HWND parent, HWND owner, const MenuItem* items, std::size_t count, USHORT id,
                      bool system)
{
    HWND hwnd = WinCreateWindow(HWND_OBJECT, WC_MENU, "", 0, 0, 0, 0, 0, owner, HWND_BOTTOM, id,
                                nullptr, nullptr);
    auto w = findWindow(hwnd);
    if (!w)
        return 0;
    auto* m = new MenuWidget;
    m->hwnd = hwnd;
    m->owner = owner;
    m->system = system;
    setWidget(w, m);
    fill(m, items, count, hwnd);
    QObject::connect(m, &QMenu::aboutToShow, [hwnd] {
        sendInitMenu(hwnd, WinQueryWindowUShort(hwnd, QWS_ID));
    });
    // The menu is a child of its parent so WinWindowFromID finds it and it dies with it.
    {
        // The link to the parent and the parent's list of children change under one lock, so other
        // threads holding it never see only half of it.
        std::lock_guard<std::recursive_mutex> guard(windowLock());
        w->parent = parent;
        if (auto p = findWindow(parent))
            p->children.push_back(hwnd);
    }
    return hwnd;
}

// The items left in the system menu decide what the frame's decorations offer: a program that
// deletes SC_SIZE also takes away sizing.
void updateSystemMenu(HWND sysMenu)
{
    MenuWidget* m = menuWidgetOf(sysMenu);
    if (!m)
        return;
    if (FrameWidget* f = frameOf(m->owner))
        f->setSystemMenuItems(findAction(m, SC_SIZE, true) != nullptr,
                              findAction(m, SC_MAXIMIZE, true) != nullptr,
                              findAction(m, SC_MINIMIZE, true) != nullptr);
}

}  // namespace

// The bar shows the same QAction objects as the root menu, so a change of text, tick or state
// appears in both. The list of actions is copied once, however, which is why a deleted item must
// be taken out of the bar separately.
QMenuBar* menuBarOf(HWND menu)
{
    MenuWidget* m = menuWidgetOf(menu);
    if (!m)
        return nullptr;
    if (!m->bar) {
        m->bar = new QMenuBar;
        m->bar->addActions(m->actions());
    }
    return m->bar;
}

HWND createSystemMenu(HWND frame)
{
    static const MenuItem kItems[] = {
        {SC_RESTORE, "~Restore"}, {SC_MOVE, "~Move"},       {SC_SIZE, "~Size"},
        {SC_MINIMIZE, "Mi~nimize"}, {SC_MAXIMIZE, "Ma~ximize"}, {0, nullptr, MIS_SEPARATOR},
        {SC_CLOSE, "~Close"},
    };
    // The frame is both parent and owner, and the last argument makes the items post WM_SYSCOMMAND
    // to it.
    return createMenuWindow(frame, frame, kItems, std::size(kItems), FID_SYSMENU, true);
}

MRESULT menuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    MenuWidget* m = menuWidgetOf(hwnd);
    if (!m)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    // The low half of mp1 is the item's id, the high half tells whether to search submenus too.
    // MM_SETITEMTEXT ignores the latter and always searches them.
    USHORT id = USHORT1FROMMP(mp1);
    bool deep = SHORT2FROMMP(mp1) != 0;
    switch (msg) {
    case MM_SETITEMATTR: {
        QAction* a = findAction(m, id, deep);
        if (!a)
            return FALSE;
        // The mask says which attributes to touch, the value what they become: mask MIA_DISABLED
        // with value 0 enables the item and leaves its tick alone.
        USHORT mask = USHORT1FROMMP(mp2), value = USHORT2FROMMP(mp2);
        if (mask & MIA_DISABLED)
            a->setEnabled(!(value & MIA_DISABLED));
        if (mask & MIA_CHECKED) {
            a->setCheckable(true);
            a->setChecked(value & MIA_CHECKED);
        }
        return TRUE;
    }
    case MM_SETITEMTEXT: {
        QAction* a = findAction(m, id, true);
        if (!a)
            return FALSE;
        const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
        a->setText(mnemonicText(text ? text : ""));
        return TRUE;
    }
    case MM_QUERYITEMATTR: {
        QAction* a = findAction(m, id, deep);
        if (!a)
            return 0;
        USHORT attr = (a->isEnabled() ? 0 : MIA_DISABLED) | (a->isChecked() ? MIA_CHECKED : 0);
        return attr & USHORT1FROMMP(mp2);
    }
    case MM_REMOVEITEM:
    case MM_DELETEITEM: {
        QAction* a = findAction(m, id, deep);
        if (!a)
            return MIT_ERROR;
        // The item may sit at any depth, so it is taken out of the root and all submenus;
        // removeAction() does nothing where it is absent. The action itself is not deleted, only
        // no longer found or shown.
        QList<QMenu*> menus = m->findChildren<QMenu*>();
        menus.prepend(m);
        for (QMenu* owner : menus)
            owner->removeAction(a);
        if (m->bar)
            m->bar->removeAction(a);
        // Only after the removal, since it searches the menu for what is left.
        if (m->system)
            updateSystemMenu(hwnd);
        return 0;
    }
    case MM_QUERYITEMCOUNT:
        // Counts the top level only: separators are included and a submenu is one item.
        return m->actions().size();
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pm::detail

using namespace pm::detail;

HWND WinLoadMenu(HWND parent, HMODULE, ULONG id)
{
    const MenuTemplate* t = findMenu(id);
    if (!t)
        return 0;
    // Qt widgets belong to the thread of the user interface, so the menu is built on the window's
    // thread whichever thread calls.
    return static_cast<HWND>(onWindowThread(parent, [parent, t]() -> MRESULT {
        return createMenuWindow(parent, parent, t->items, t->count, FID_MENU, false);
    }));
}

BOOL WinPopupMenu(HWND parent, HWND owner, HWND menu, LONG x, LONG y, LONG item, ULONG flags)
{
    return static_cast<BOOL>(onWindowThread(menu, [=]() -> MRESULT {
        MenuWidget* m = menuWidgetOf(menu);
        if (!m)
            return FALSE;
        // Stays in force after this call, so later choices from the menu go to this owner.
        m->owner = owner;
        POINTL p{x, y};
        WinMapWindowPoints(parent, HWND_DESKTOP, &p, 1);
        QScreen* screen = QGuiApplication::primaryScreen();
        int sh = screen ? screen->geometry().height() : 0;
        // From PM's desktop, counted from the bottom, to Qt's from the top: on a screen 1080 high,
        // y 100 becomes 979.
        QPoint at(p.x, sh - 1 - p.y);
        QAction* on = (flags & PU_POSITIONONITEM) ? findAction(m, static_cast<USHORT>(item), true)
                                                  : nullptr;
        // The item's middle under the point. The offset is applied here, once: Qt's own
        // positioning on an action would move the menu by it a second time.
        if (on && on->menu() == nullptr && m->actions().contains(on)) {
            // A menu not shown yet has no final size, and the item's geometry would be wrong
            // without these two calls.
            m->ensurePolished();
            m->adjustSize();
            const QRect item = m->actionGeometry(on);
            at -= QPoint(item.width() / 2, item.center().y());
        } else {
            on = nullptr;
        }
        if (screen && (flags & (PU_HCONSTRAIN | PU_VCONSTRAIN))) {
            QSize s = m->sizeHint();
            QRect g = screen->availableGeometry();
            if (flags & PU_HCONSTRAIN)
                at.setX(std::clamp(at.x(), g.left(), std::max(g.left(), g.right() - s.width())));
            if (flags & PU_VCONSTRAIN)
                at.setY(std::clamp(at.y(), g.top(), std::max(g.top(), g.bottom() - s.height())));
        }
        // Returns at once while the menu stays open, so the item can be highlighted after it; the
        // choice arrives later as a posted message.
        m->popup(at);
        if (on)
            m->setActiveAction(on);
        return TRUE;
    }));
}
