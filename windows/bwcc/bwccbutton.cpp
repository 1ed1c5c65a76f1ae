// The library's bevelled push button (class "BorBtn").
#include "bwccbutton.h"

#include "bwccpalette.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace bwcc {

// Draws a push button by hand, while QPushButton keeps the clicking, keyboard and default-button
// behaviour. paintEvent works from the outside in, and the rectangle shrinks past the rim so that
// bevel, caption and focus frame follow it inwards.
Button::Button(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void Button::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // drawRect with a one-pixel pen covers one pixel more than the rectangle's width: for a widget
    // 80 wide the rim runs from column 0 to 79.
    QRect r = rect().adjusted(0, 0, -1, -1);
    bool down = isDown();
    p.fillRect(r, face());
    // A default button has a black rim; the bevel is two pixels deep and flips when pressed.
    if (isDefault()) {
        p.setPen(dark());
        p.drawRect(r);
        r.adjust(1, 1, -1, -1);
    }
    for (int i = 0; i < 2; ++i) {
        p.setPen(down ? shadow() : light());
        p.drawLine(r.left() + i, r.top() + i, r.right() - i, r.top() + i);
        p.drawLine(r.left() + i, r.top() + i, r.left() + i, r.bottom() - i);
        p.setPen(down ? light() : shadow());
        p.drawLine(r.left() + i, r.bottom() - i, r.right() - i, r.bottom() - i);
        p.drawLine(r.right() - i, r.top() + i, r.right() - i, r.bottom() - i);
    }
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(isEnabled() ? dark() : shadow());
    // The caption moves one pixel right and down with the pressed bevel.
    QRect textRect = r.translated(down ? 1 : 0, down ? 1 : 0);
    style()->drawItemText(&p, textRect, Qt::AlignCenter | Qt::TextShowMnemonic, palette(), isEnabled(), text());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = r.adjusted(4, 3, -4, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

}  // namespace bwcc
