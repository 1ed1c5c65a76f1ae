// Stands in for PM's static controls; relies on QLabel, QGroupBox and a painted QWidget.
#include "control.h"

#include "pmwin.h"
#include "resources.h"

#include <algorithm>

#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <qdrawutil.h>

namespace pm::detail {

namespace {

QString plainText(const std::string& bytes)
{
    QString t = textFromBytes(bytes);
    t.remove(QLatin1Char('~'));
    return t;
}

class StaticText : public ControlWidget<QLabel> {
public:
    explicit StaticText(ULONG style, QWidget* parent) : ControlWidget<QLabel>(parent)
    {
        setTextFormat(Qt::PlainText);
        Qt::Alignment a = (style & DT_CENTER) ? Qt::AlignHCenter
                          : (style & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
        a |= (style & DT_VCENTER) ? Qt::AlignVCenter
             : (style & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
        setAlignment(a);
        setWordWrap(style & DT_WORDBREAK);
        setFocusPolicy(Qt::NoFocus);
    }
    // A line of text a template sizes in dialog units may be lower than the font's line (7 units
    // for the captions under the main window's buttons): it grows to the line, from the edge its
    // text is aligned to, so descenders are never cut.
    QRect placement(const QRect& r) override
    {
        const int line = fontMetrics().height();
        if (wordWrap() || r.height() >= line)
            return growth_.grownBy(r, 0, 0);
        const int grow = line - r.height();
        if (alignment() & Qt::AlignTop)
            return growth_.grownBy(r, 0, grow);
        if (alignment() & Qt::AlignBottom)
            return growth_.grownBy(r, grow, 0);
        return growth_.grownBy(r, grow / 2, grow - grow / 2);
    }
    void setText(const std::string& bytes) override
    {
        text_ = bytes;
        // With a buddy (the next control of a dialog) the mnemonic moves the focus there.
        if (buddy() && bytes.find('~') != std::string::npos) {
            QLabel::setText(mnemonicText(bytes));
        } else {
            QLabel::setText(plainText(bytes));
        }
        updateTip();
    }

protected:
    // A text wider than the control (a long path in the status line) is shown with its middle
    // left out, and the whole text as the tooltip; a text that wraps, when its lines do not fit.
    bool cut() const
    {
        if (buddy())
            return false;
        const QRect room = contentsRect();
        if (wordWrap())
            return heightForWidth(width()) > height() && room.height() > 0;
        return fontMetrics().horizontalAdvance(QLabel::text()) > room.width();
    }
    void updateTip() { setToolTip(cut() ? QLabel::text() : QString()); }
    void paintEvent(QPaintEvent* e) override
    {
        if (!cut()) {
            QLabel::paintEvent(e);
            return;
        }
        QPainter p(this);
        const QRect room = contentsRect();
        const int lines = wordWrap() ? std::max(1, room.height() / fontMetrics().lineSpacing()) : 1;
        // The lines that fit, filled to their ends, with the middle of the text left out.
        const QString shown = fontMetrics().elidedText(QLabel::text(), Qt::ElideMiddle,
                                                       room.width() * lines - fontMetrics().averageCharWidth() * 2 * (lines - 1));
        int flags = static_cast<int>(alignment());
        if (wordWrap())
            flags |= Qt::TextWrapAnywhere;
        style()->drawItemText(&p, room, flags, palette(), isEnabled(), shown, foregroundRole());
    }
    void resizeEvent(QResizeEvent* e) override
    {
        ControlWidget<QLabel>::resizeEvent(e);
        updateTip();
    }
    void changeEvent(QEvent* e) override
    {
        ControlWidget<QLabel>::changeEvent(e);
        // Back to the template's rectangle where the control stands now, then grown anew.
        if (e->type() == QEvent::FontChange && growth_.placed())
            setGeometry(placement(growth_.ungrown(geometry())));
        if (e->type() == QEvent::FontChange)
            updateTip();
    }

private:
    GrownPlacement growth_;
};

class StaticIcon : public ControlWidget<QLabel> {
public:
    using ControlWidget<QLabel>::ControlWidget;
    void setText(const std::string& bytes) override
    {
        text_ = bytes;
        QIcon icon = iconOf(pointerFromText(bytes.c_str()));
        setPixmap(icon.pixmap(32, 32));
    }
};

class GroupBox : public ControlWidget<QGroupBox> {
public:
    explicit GroupBox(QWidget* parent) : ControlWidget<QGroupBox>(parent)
    {
        setFocusPolicy(Qt::NoFocus);
        // A frame drawn around other controls never takes the pointer: it often comes later in
        // its template than the buttons it frames, and would otherwise swallow their clicks.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setText(const std::string& bytes) override
    {
        text_ = bytes;
        setTitle(plainText(bytes));
    }

protected:
    // As PM draws it: the frame line runs through the middle of the title, which templates place
    // in the top edge of the box, so the first control below it stays clear of the line.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QFontMetrics fm = fontMetrics();
        const QString t = title();
        // An etched line; the style's own group box frame keeps a title's room above itself.
        qDrawShadeRect(&p, rect().adjusted(0, t.isEmpty() ? 0 : fm.height() / 2, 0, 0), palette(),
                       true, 1);
        if (t.isEmpty())
            return;
        const QRect text(6, 0, fm.horizontalAdvance(t) + 2, fm.height());
        p.fillRect(text, palette().brush(QPalette::Window));
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        p.drawText(text, Qt::AlignCenter, t);
    }
};

// A rectangle filled with the foreground or background colour.
class FilledRect : public ControlWidget<QWidget> {
public:
    FilledRect(bool foreground, QWidget* parent)
        : ControlWidget<QWidget>(parent), foreground_(foreground)
    {
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(foreground_ ? QPalette::WindowText : QPalette::Window));
    }

private:
    bool foreground_;
};

}  // namespace

Control* createStatic(const CreateInfo& info)
{
    ULONG kind = info.style & 0x1F;
    switch (kind) {
    case SS_GROUPBOX: return new GroupBox(info.parent);
    case SS_ICON: return new StaticIcon(info.parent);
    case SS_FGNDRECT:
    case SS_FGNDFRAME:
    case SS_HALFTONERECT: return new FilledRect(true, info.parent);
    case SS_BKGNDRECT: return new FilledRect(false, info.parent);
    default: {
        auto* t = new StaticText(info.style, info.parent);
        t->setProperty("pm.fill", false);
        return t;
    }
    }
}

MRESULT staticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return controlDefProc(hwnd, msg, mp1, mp2);
}

}  // namespace pm::detail
