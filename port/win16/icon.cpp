// Stands in for Windows icon resources (LoadIcon, DestroyIcon, class icon); relies on Qt's SVG renderer.
#include "internal.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QWidget>

namespace win16 {

// Renders icons from SVG text in a module's resource table and attaches them to windows. LoadIcon
// allocates the object a handle points to, iconOf reads it and DestroyIcon frees it, so a handle
// must not be used after that. SetClassWord keeps the handle as a number in a widget property, to
// return it as the old value next time.
struct IconObject {
    QIcon icon;
};

HICON LoadIcon(HINSTANCE instance, int id)
{
    const IconResource* resource = findIcon(instance, id);
    if (!resource || !resource->svg)
        return nullptr;
    auto* icon = new IconObject;
    for (int size : {16, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QSvgRenderer renderer{QByteArray(resource->svg)};
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon->icon.addPixmap(pixmap);
    }
    return icon;
}

BOOL DestroyIcon(HICON icon)
{
    if (!icon)
        return FALSE;
    delete icon;
    return TRUE;
}

QIcon iconOf(HICON icon)
{
    return icon ? icon->icon : QIcon();
}

std::uintptr_t SetClassWord(HWND hwnd, int index, std::uintptr_t value)
{
    QWidget* w = widgetOf(hwnd);
    if (!w || index != GCW_HICON)
        return 0;
    std::uintptr_t old = w->property("win16.icon").value<qulonglong>();
    w->setProperty("win16.icon", static_cast<qulonglong>(value));
    // The window gets its own QIcon value, so destroying the handle later does not take its
    // picture away.
    w->setWindowIcon(iconOf(reinterpret_cast<HICON>(value)));
    return old;
}

}  // namespace win16
