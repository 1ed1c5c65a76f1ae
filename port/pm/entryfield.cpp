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
