// The library's shaded frames, panels and dip lines (class "BorShade").
#include "bwccshade.h"

#include "bwcc.h"
#include "bwccpalette.h"

#include <QPainter>

namespace bwcc {

Shade::Shade(const QString& title, unsigned style, QWidget* parent) : QWidget(parent), title_(title), style_(style)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void Shade::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QRect r = rect().adjusted(0, 0, -1, -1);
    if (style_ == kShadeHorizontalDip) {
        int y = height() / 2;
        p.setPen(shadow());
        p.drawLine(0, y, width(), y);
        p.setPen(light());
        p.drawLine(0, y + 1, width(), y + 1);
        return;
    }
    if (style_ == kShadeVerticalDip) {
        int x = width() / 2;
        p.setPen(shadow());
        p.drawLine(x, 0, x, height());
        p.setPen(light());
        p.drawLine(x + 1, 0, x + 1, height());
        return;
    }
    int top = 0;
    if (!title_.isEmpty())
        top = fontMetrics().height() / 2;
    QRect frame = r.adjusted(0, top, 0, 0);
    bool raised = style_ == kShadeRaised;
    if (raised)
        p.fillRect(frame, face());
    // Recessed: dark edge above and left, light below and right; raised the other way round.
    p.setPen(raised ? light() : shadow());
    p.drawLine(frame.topLeft(), frame.topRight());
    p.drawLine(frame.topLeft(), frame.bottomLeft());
    p.setPen(raised ? shadow() : light());
    p.drawLine(frame.bottomLeft(), frame.bottomRight());
    p.drawLine(frame.topRight(), frame.bottomRight());
    if (!title_.isEmpty()) {
        // The caption keeps its mnemonic underline, as a group box's does.
        QRect textRect(8, 0, fontMetrics().size(Qt::TextShowMnemonic, title_).width() + 6, fontMetrics().height());
        p.fillRect(textRect, face());
        p.setPen(dark());
        p.drawText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, title_);
    }
}

}  // namespace bwcc
