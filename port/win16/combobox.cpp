// Stands in for the Windows drop-down combo box; relies on an editable QComboBox.
#include "combobox.h"

#include "internal.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <cstring>

namespace win16 {

ComboBox::ComboBox(QWidget* dialog) : QComboBox(dialog)
{
    trackWindow(this);
    setEditable(true);
    // The program adds entries itself; Enter belongs to the dialog's default button.
    setInsertPolicy(QComboBox::NoInsert);
    setDuplicatesEnabled(true);
    // A drop-down combo box of the platform never completes what is typed: the text searched is
    // the text typed, and Enter goes to the default button at once.
    setCompleter(nullptr);
    setMaxVisibleItems(8);
}

LRESULT ComboBox::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case CB_ADDSTRING: {
        // Adding must not replace what the user typed in the field.
        QString typed = currentText();
        addItem(decodeText(lParam ? reinterpret_cast<const char*>(lParam) : ""));
        setEditText(typed);
        return count() - 1;
    }
    case CB_GETCOUNT:
        return count();
    case CB_GETLBTEXT: {
        auto index = static_cast<int>(static_cast<std::intptr_t>(wParam));
        if (index < 0 || index >= count() || !lParam)
            return CB_ERR;
        QByteArray text = itemText(index).toUtf8();
        std::memcpy(reinterpret_cast<char*>(lParam), text.constData(), static_cast<std::size_t>(text.size()) + 1);
        return text.size();
    }
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT: {
        // From the entry after wParam (-1: from the start), wrapping round; an entry that begins
        // with the text (or equals it), without regard to case.
        QString wanted = decodeText(lParam ? reinterpret_cast<const char*>(lParam) : "");
        int start = static_cast<int>(static_cast<std::intptr_t>(wParam));
        int n = count();
        for (int k = 0; k < n; ++k) {
            int i = (start + 1 + k) % n;
            if (i < 0)
                i += n;
            const bool found = message == CB_FINDSTRING ? itemText(i).startsWith(wanted, Qt::CaseInsensitive)
                                                        : itemText(i).compare(wanted, Qt::CaseInsensitive) == 0;
            if (found)
                return i;
        }
        return CB_ERR;
    }
    case CB_LIMITTEXT: {
        // 0: as much as the field can hold.
        const auto limit = static_cast<int>(static_cast<std::intptr_t>(wParam));
        lineEdit()->setMaxLength(limit > 0 ? limit : 32767);
        return TRUE;
    }
    case CB_SETEXTENDEDUI:
        extendedUi_ = wParam != 0;
        return 0;
    case CB_GETEXTENDEDUI:
        return extendedUi_ ? 1 : 0;
    default:
        return CB_ERR;
    }
}

void ComboBox::keyPressEvent(QKeyEvent* event)
{
    if (extendedUi_ && event->key() == Qt::Key_Down && !(event->modifiers() & Qt::AltModifier) && count() > 0) {
        showPopup();
        return;
    }
    QComboBox::keyPressEvent(event);
}

}  // namespace win16
