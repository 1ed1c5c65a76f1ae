// Stands in for PM's combo boxes; relies on QComboBox.
#include "control.h"

#include "window.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

#include <cstring>

namespace pm::detail {

namespace {

// Provides the combo box: a QComboBox subclass, and the window procedure that turns LM_ messages
// and EM_SETTEXTLIMIT into calls on it. The widget tells its owner of changes through notifyOwner,
// with CBN_EFCHANGE for the field's text and CBN_LBSELECT for a line the user picks. Item texts
// arrive and leave as bytes and are converted on the way, so the text lengths returned count
// bytes, not characters.
constexpr int kDefaultTextLimit = 32;
// Positions and counts travel as SHORT, whose largest value is 32767.
constexpr int kMaxItems = 32767;

class ComboBox : public ControlWidget<QComboBox> {
public:
    ComboBox(const CreateInfo& info) : ControlWidget<QComboBox>(info.parent)
    {
        bool editable = !(info.style & CBS_DROPDOWNLIST);
        setEditable(editable);
        // Otherwise Enter in the field would add the typed text to the list.
        setInsertPolicy(QComboBox::NoInsert);
        setMaxCount(kMaxItems);
        if (editable) {
            lineEdit()->setMaxLength(kDefaultTextLimit);
            connect(lineEdit(), &QLineEdit::textChanged, [this] { notifyOwner(hwnd, CBN_EFCHANGE); });
            // Without a completer the field never changes what the user typed to a list line.
            setCompleter(nullptr);
        }
        // Qt raises activated only for the user's choice, so LM_SELECTITEM causes no CBN_LBSELECT.
        connect(this, QOverload<int>::of(&QComboBox::activated),
                [this](int) { notifyOwner(hwnd, CBN_LBSELECT); });
    }
    void setText(const std::string& bytes) override
    {
        // Without an edit field the text can only be one of the lines; a text not in the list
        // gives index -1, which clears the selection.
        if (isEditable())
            setEditText(textFromBytes(bytes));
        else
            setCurrentIndex(findText(textFromBytes(bytes)));
    }
    std::string text() const override { return bytesFromText(currentText()); }
    QRect placement(const QRect& r) override
    {
        // The result is the widget's own height whatever the rectangle's: with h 24, a height of
        // 100 gives min(24, 100) and a height of 10 gives min(24, 24). The top edge stays.
        int h = sizeHint().height();
        return QRect(r.left(), r.top(), r.width(), std::min(h, std::max(r.height(), h)));
    }
    bool nativeKey(QKeyEvent* e) override
    {
        // Enter and Esc belong to the dialog unless the list is open.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter ||
             e->key() == Qt::Key_Escape) && !view()->isVisible())
            return false;
        return ControlWidget<QComboBox>::nativeKey(e);
    }
};

}  // namespace

Control* createComboBox(const CreateInfo& info)
{
    return new ComboBox(info);
}

MRESULT comboBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    auto* c = dynamic_cast<ComboBox*>(widgetOf(hwnd));
    if (!c)
        return controlDefProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case LM_INSERTITEM: {
        // A full QComboBox ignores further items, so without this test the position returned would
        // name an item that was not inserted.
        if (c->count() >= kMaxItems)
            return LIT_MEMERROR;
        std::string text = mp2 ? static_cast<const char*>(PVOIDFROMMP(mp2)) : "";
        SHORT at = SHORT1FROMMP(mp1);
        int pos;
        // The sort codes must be tested first, since any other negative position means the end of
        // the list, as does one beyond the count: with 5 items, 9 becomes 5.
        if (at == LIT_SORTASCENDING || at == LIT_SORTDESCENDING)
            pos = sortedPosition(c->count(), [c](int i) { return bytesFromText(c->itemText(i)); },
                                 text, at == LIT_SORTDESCENDING);
        else if (at < 0 || at > c->count())
            pos = c->count();
        else
            pos = at;
        // Inserting into the list must not change the field's text.
        QString keep = c->currentText();
        // Blocks the edit field's signals until the case ends, so that putting its text back sends
        // no CBN_EFCHANGE.
        QSignalBlocker block(c->isEditable() ? static_cast<QObject*>(c->lineEdit()) : c);
        c->insertItem(pos, textFromBytes(text));
        if (c->isEditable())
            c->setEditText(keep);
        return pos;
    }
    case LM_DELETEITEM:
        c->removeItem(SHORT1FROMMP(mp1));
        return c->count();
    case LM_DELETEALL: {
        // clear() empties an editable field along with the list, so its text is saved and put
        // back.
        QString keep = c->currentText();
        c->clear();
        if (c->isEditable())
            c->setEditText(keep);
        return TRUE;
    }
    case LM_QUERYITEMCOUNT: return c->count();
    case LM_SELECTITEM: {
        SHORT i = SHORT1FROMMP(mp1);
        if (i >= 0 && i < c->count() && SHORT1FROMMP(mp2))
            c->setCurrentIndex(i);
        return TRUE;
    }
    case LM_QUERYSELECTION: {
        SHORT start = SHORT1FROMMP(mp1);
        int i = c->currentIndex();
        if (i < 0 || (start != LIT_FIRST && i <= start))
            return LIT_NONE;
        // Typing leaves the current index on the line picked last, so that line counts as selected
        // only while the field still shows its text.
        if (c->isEditable() && c->itemText(i) != c->currentText())
            return LIT_NONE;
        return i;
    }
    case LM_QUERYITEMTEXTLENGTH: {
        SHORT i = SHORT1FROMMP(mp1);
        if (i < 0 || i >= c->count())
            return LIT_ERROR;
        return static_cast<MRESULT>(bytesFromText(c->itemText(i)).size());
    }
    case LM_QUERYITEMTEXT: {
        SHORT i = SHORT1FROMMP(mp1);
        SHORT max = SHORT2FROMMP(mp1);
        auto* buf = static_cast<char*>(PVOIDFROMMP(mp2));
        if (!buf || max <= 0)
            return 0;
        buf[0] = 0;
        if (i < 0 || i >= c->count())
            return 0;
        std::string t = bytesFromText(c->itemText(i));
        // max includes the closing zero: a 7-byte text with max 5 copies 4 bytes and returns 4.
        std::size_t n = std::min<std::size_t>(t.size(), static_cast<std::size_t>(max - 1));
        std::memcpy(buf, t.data(), n);
        buf[n] = 0;
        return static_cast<MRESULT>(n);
    }
    case LM_SEARCHSTRING: {
        USHORT flags = USHORT1FROMMP(mp1);
        SHORT start = SHORT2FROMMP(mp1);
        std::string needle = mp2 ? static_cast<const char*>(PVOIDFROMMP(mp2)) : "";
        int n = c->count();
        // The search begins after start and wraps, testing start itself last: with 5 items and
        // start 3 the order is 4, 0, 1, 2, 3. An empty list skips the loop, so the modulo never
        // sees 0.
        int first = (start == LIT_FIRST || start < 0 || start >= n) ? 0 : start + 1;
        for (int k = 0; k < n; ++k) {
            int i = (first + k) % n;
            if (itemMatches(bytesFromText(c->itemText(i)), needle, flags))
                return i;
        }
        return LIT_NONE;
    }
    case LM_SETITEMTEXT: {
        SHORT i = SHORT1FROMMP(mp1);
        if (i < 0 || i >= c->count())
            return FALSE;
        c->setItemText(i, textFromBytes(mp2 ? static_cast<const char*>(PVOIDFROMMP(mp2)) : ""));
        return TRUE;
    }
    case EM_SETTEXTLIMIT:
        if (c->isEditable())
            c->lineEdit()->setMaxLength(std::max(1, static_cast<int>(USHORT1FROMMP(mp1))));
        return TRUE;
    default: return controlDefProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pm::detail
