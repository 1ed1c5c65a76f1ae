// Stands in for PM's entry fields; relies on QLineEdit.
#include "control.h"

#include "window.h"

#include <QLineEdit>

namespace pm::detail {

namespace {

constexpr int kDefaultTextLimit = 32;

class EntryField : public ControlWidget<QLineEdit> {
public:
    EntryField(const CreateInfo& info) : ControlWidget<QLineEdit>(info.parent)
    {
        setMaxLength(kDefaultTextLimit);
        setReadOnly(info.style & ES_READONLY);
        if (info.style & ES_UNREADABLE)
            setEchoMode(QLineEdit::Password);
        setAlignment((info.style & ES_CENTER) ? Qt::AlignHCenter
                     : (info.style & ES_RIGHT) ? Qt::AlignRight : Qt::AlignLeft);
        connect(this, &QLineEdit::textChanged, [this] { notifyOwner(hwnd, EN_CHANGE); });
    }
    void setText(const std::string& bytes) override { QLineEdit::setText(textFromBytes(bytes)); }
    std::string text() const override { return bytesFromText(QLineEdit::text()); }
    // Templates size fields in dialog units, often lower than a field with its frame needs for
    // the font: it grows about its middle, so the text and its descenders are never cut.
    QRect placement(const QRect& r) override
    {
        const int need = minimumSizeHint().height();
        if (r.height() >= need)
            return growth_.grownBy(r, 0, 0);
        const int grow = need - r.height();
        return growth_.grownBy(r, grow / 2, grow - grow / 2);
    }

protected:
    void changeEvent(QEvent* e) override
    {
        ControlWidget<QLineEdit>::changeEvent(e);
        // Back to the template's rectangle where the control stands now, then grown anew.
        if (e->type() == QEvent::FontChange && growth_.placed())
            setGeometry(placement(growth_.ungrown(geometry())));
    }

private:
    GrownPlacement growth_;
};

}  // namespace

Control* createEntryField(const CreateInfo& info)
{
    return new EntryField(info);
}

MRESULT entryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    auto* e = dynamic_cast<QLineEdit*>(widgetOf(hwnd));
    switch (msg) {
    case EM_SETTEXTLIMIT:
        if (!e)
            return FALSE;
        e->setMaxLength(std::max(1, static_cast<int>(USHORT1FROMMP(mp1))));
        return TRUE;
    case EM_SETSEL:
        if (e)
            e->setSelection(SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) - SHORT1FROMMP(mp1));
        return TRUE;
    case EM_QUERYSEL:
        if (!e)
            return 0;
        return MRFROM2SHORT(e->selectionStart() < 0 ? e->cursorPosition() : e->selectionStart(),
                            e->selectionStart() < 0 ? e->cursorPosition() : e->selectionEnd());
    case EM_SETREADONLY:
        if (e)
            e->setReadOnly(SHORT1FROMMP(mp1));
        return TRUE;
    case EM_QUERYREADONLY: return e && e->isReadOnly();
    case EM_CUT: if (e) e->cut(); return TRUE;
    case EM_COPY: if (e) e->copy(); return TRUE;
    case EM_PASTE: if (e) e->paste(); return TRUE;
    case EM_CLEAR: if (e) e->del(); return TRUE;
    default: return controlDefProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pm::detail
