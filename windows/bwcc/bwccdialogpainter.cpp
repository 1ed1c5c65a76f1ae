// Paints a dialog of the library's class: grey with a fine chiselled pattern and a bevelled edge.
#include "bwccdialogpainter.h"

#include "bwccpalette.h"

#include <QEvent>
#include <QPainter>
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

bool DialogPainter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Paint)
        return false;
    auto* w = static_cast<QWidget*>(watched);
    QPainter painter(w);
    painter.fillRect(w->rect(), face());
    // The chiselled look: every other row a pair of light and dark dots.
    for (int y = 2; y < w->height(); y += 4)
        for (int x = (y / 4) % 2 * 2; x < w->width(); x += 4) {
            painter.setPen(light());
            painter.drawPoint(x, y);
            painter.setPen(shadow());
            painter.drawPoint(x + 1, y + 1);
        }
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
