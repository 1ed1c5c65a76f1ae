// The library's check box (class "BorCheck"): a recessed square with a green check mark.
#include "bwcccheck.h"

#include "bwccpalette.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace bwcc {

// Draws a check box by hand from the state QCheckBox keeps; paintEvent only reads that state and
// changes none of it. The square is placed first, and the mark, the caption and the focus frame
// take their positions from it.
Check::Check(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}

void Check::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // At most 12 pixels, less in a low control: height 20 gives side 12 at y 4, height 10 gives
    // side 8 at y 1.
    int side = std::min(height() - 2, 12);
    QRect box(1, (height() - side) / 2, side, side);
    // Disabled: a grey square, mark and text, as the library draws a box that cannot be changed.
    const bool enabled = isEnabled();
    p.fillRect(box, enabled ? light() : face());
    p.setPen(shadow());
    p.drawLine(box.topLeft(), box.topRight());
    p.drawLine(box.topLeft(), box.bottomLeft());
    p.setPen(light());
    p.drawLine(box.bottomLeft(), box.bottomRight());
    p.drawLine(box.topRight(), box.bottomRight());
    p.setPen(dark());
    p.drawRect(box.adjusted(1, 1, -1, -1));
    if (isChecked()) {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath mark;
        // The corners are fractions of the side, so the mark scales with the square; at side 12
        // the stroke is 2.4 wide, and below side 10 it stays at 2.
        mark.moveTo(box.left() + side * 0.2, box.top() + side * 0.5);
        mark.lineTo(box.left() + side * 0.42, box.top() + side * 0.75);
        mark.lineTo(box.left() + side * 0.85, box.top() + side * 0.2);
        p.setPen(QPen(enabled ? accent() : shadow(), std::max(2.0, side / 5.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(mark);
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    QRect textRect(box.right() + 6, 0, width() - box.right() - 6, height());
    p.setPen(enabled ? dark() : shadow());
    style()->drawItemText(&p, textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, palette(), isEnabled(), text());
    if (hasFocus()) {
        p.setPen(QPen(dark(), 1, Qt::DotLine));
        // Clipped to the widget less one pixel, since drawRect reaches one further.
        p.drawRect(textRect.adjusted(-2, 1, -1, -2).intersected(rect().adjusted(0, 0, -1, -1)));
    }
}

}  // namespace bwcc
