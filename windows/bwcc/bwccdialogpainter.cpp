// Paints a dialog of the library's class: grey with a fine chiselled pattern and a bevelled edge.
#include "bwccdialogpainter.h"

#include "bwccpalette.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace bwcc {

void DialogPainter::install(QWidget* dialog)
{
    QPalette p = dialog->palette();
    p.setColor(QPalette::Window, face());
    p.setColor(QPalette::Button, face());
    p.setColor(QPalette::WindowText, dark());
    dialog->setPalette(p);
    dialog->installEventFilter(new DialogPainter(dialog));
}

namespace {

// One period of the chiselled look: every fourth row a pair of light and dark dots every four
// pixels, shifted by two on every other such row.
QPixmap patternTile()
{
    QPixmap tile(4, 8);
    tile.fill(face());
    QPainter p(&tile);
    for (int y = 2; y < 8; y += 4) {
        const int x = (y / 4) % 2 * 2;
        p.setPen(light());
        p.drawPoint(x, y);
        p.setPen(shadow());
        p.drawPoint(x + 1, y + 1);
    }
    return tile;
}

}  // namespace

bool DialogPainter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Paint)
        return false;
    auto* w = static_cast<QWidget*>(watched);
    QPainter painter(w);
    // Only the part to paint: a control drawn over the dialog (the status text changing during a
    // search) repaints its own rectangle, not the whole pattern.
    static const QPixmap tile = patternTile();
    const QRect dirty = static_cast<QPaintEvent*>(event)->rect();
    painter.drawTiledPixmap(dirty, tile, dirty.topLeft());
    QRect r = w->rect().adjusted(0, 0, -1, -1);
    painter.setPen(light());
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(shadow());
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
    return true;
}

}  // namespace bwcc
