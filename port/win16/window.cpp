// Stands in for Windows window handles, messages and dialog item functions; relies on Qt Widgets.
#include "combobox.h"
#include "dialogwindow.h"
#include "internal.h"
#include "listbox.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <unordered_map>
#include <unordered_set>

namespace win16 {
namespace {

// Holds the address of each widget passed to trackWindow until it is destroyed. A handle is valid
// exactly while its address is in this set, so nearly every function below depends on it.
std::unordered_set<QWidget*>& liveWindows()
{
    static std::unordered_set<QWidget*> windows;
    return windows;
}

// Control ids by widget: GetDlgItem runs for every message a program sends to a control, and a
// property lookup by name costs more than the message itself.
std::unordered_map<const QWidget*, int>& controlIds()
{
    static std::unordered_map<const QWidget*, int> ids;
    return ids;
}

std::string textOf(QWidget* w)
{
    QString text;
    if (auto* combo = qobject_cast<QComboBox*>(w))
        text = combo->currentText();
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        text = edit->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        text = button->text();
    else if (auto* label = qobject_cast<QLabel*>(w))
        text = label->text();
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        text = group->title();
    else
        text = w->windowTitle();
    return text.toStdString();
}

// Picks the text property by widget kind, mirroring textOf, so what is set here is what a later
// read looks up. A null pointer sets an empty text.
void setTextOf(QWidget* w, const char* bytes)
{
    QString text = decodeText(bytes ? bytes : "");
    if (auto* combo = qobject_cast<QComboBox*>(w))
        combo->setEditText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setText(text);
        // A text longer than its field is shown whole in the field's tooltip.
        const bool fits = label->wordWrap() || label->fontMetrics().horizontalAdvance(text) <= label->contentsRect().width();
        // Assigning an empty tooltip when the text fits clears the one left by an earlier, longer
        // text.
        label->setToolTip(fits ? QString() : text);
    } else if (auto* group = qobject_cast<QGroupBox*>(w))
        group->setTitle(text);
    else
        w->setWindowTitle(text);
}

}  // namespace

// Makes a widget reachable by handle. A repeated call returns early, so the cleanup is connected
// once per widget. The cleanup uses the pointer purely as a key, because the widget is already
// being destroyed when it runs.
void trackWindow(QWidget* widget)
{
    if (!liveWindows().insert(widget).second)
        return;
    QObject::connect(widget, &QObject::destroyed, [widget] {
        liveWindows().erase(widget);
        controlIds().erase(widget);
    });
}

// The widget must also go through trackWindow: its cleanup is what removes the map entry, and
// GetDlgItem ignores untracked widgets.
void setControlId(QWidget* widget, int id)
{
    widget->setProperty("win16.id", id);
    controlIds()[widget] = id;
}

// The handle is the widget's address itself. Nothing is registered here, so an untracked widget
// yields a handle that widgetOf turns into null.
HWND handleOf(QWidget* widget)
{
    return reinterpret_cast<HWND>(widget);
}

// Looks the address up before anything dereferences it, so a handle whose widget has been
// destroyed gives null instead of a dangling pointer.
QWidget* widgetOf(HWND hwnd)
{
    auto* widget = reinterpret_cast<QWidget*>(hwnd);
    return widget && liveWindows().count(widget) ? widget : nullptr;
}

// The search starts with the widget itself, so a dialog yields itself; a null argument or a chain
// without a dialog yields null.
QWidget* dialogOf(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (dynamic_cast<DialogWindow*>(w))
            return w;
    return nullptr;
}

DLGPROC procOf(QWidget* dialog)
{
    auto* d = dynamic_cast<DialogWindow*>(dialog);
    return d ? d->proc() : nullptr;
}

// Reports a control's event to its dialog as WM_COMMAND, with the id in the low word and the code
// in the high word: id 5 with code 1 gives 0x00010005. A control outside any dialog reports
// nothing.
void notifyParent(QWidget* control, int code)
{
    QWidget* dialog = dialogOf(control->parentWidget());
    if (!dialog)
        return;
    int id = GetDlgCtrlID(handleOf(control));
    SendMessage(handleOf(dialog), WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id), static_cast<unsigned>(code)),
                reinterpret_cast<LPARAM>(handleOf(control)));
}

// Classifies the control whose handle is in lp. A null or dead handle fails every cast and falls
// through to CTLCOLOR_STATIC, as do labels and group boxes.
int GET_WM_CTLCOLOR_TYPE(WPARAM, LPARAM lp)
{
    QWidget* w = widgetOf(reinterpret_cast<HWND>(lp));
    if (dynamic_cast<ListBox*>(w))
        return CTLCOLOR_LISTBOX;
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w))
        return CTLCOLOR_EDIT;
    if (qobject_cast<QAbstractButton*>(w))
        return CTLCOLOR_BTN;
    if (dynamic_cast<DialogWindow*>(w))
        return CTLCOLOR_DLG;
    return CTLCOLOR_STATIC;
}

// Routes a message by receiver: dialogs first, then the text and font messages shared by all
// controls, then the list, combo or button. A dead handle and an unhandled message both answer 0,
// so callers cannot tell these from a real 0.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    QWidget* w = widgetOf(hwnd);
    if (!w)
        return 0;
    if (auto* dialog = dynamic_cast<DialogWindow*>(w)) {
        // Title changes are applied here and do not reach the dialog's send.
        if (message == WM_SETTEXT) {
            setTextOf(w, reinterpret_cast<const char*>(lParam));
            return TRUE;
        }
        return dialog->send(message, wParam, lParam);
    }
    switch (message) {
    case WM_SETTEXT:
        setTextOf(w, reinterpret_cast<const char*>(lParam));
        return TRUE;
    case WM_GETTEXT:
        return copyText(textOf(w), reinterpret_cast<char*>(lParam), static_cast<int>(wParam));
    case WM_SETFONT: {
        auto* font = reinterpret_cast<GdiObject*>(wParam);
        if (font && font->kind == GdiObject::Font) {
            w->setFont(font->font);
            // Rows follow the new font with two pixels to spare, so a font height of 15 gives rows
            // of 17. Owner-drawn lists keep their height, since the program decides it.
            if (auto* list = dynamic_cast<ListBox*>(w); list && !(w->property("win16.style").toUInt() & LBS_OWNERDRAWFIXED))
                list->setItemHeight(QFontMetrics(font->font).height() + 2);
        }
        if (lParam)
            w->update();
        return 0;
    }
    default:
        break;
    }
    if (auto* list = dynamic_cast<ListBox*>(w))
        return list->handle(message, wParam, lParam);
    if (auto* combo = dynamic_cast<ComboBox*>(w))
        return combo->handle(message, wParam, lParam);
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        // Plain push buttons are not checkable and answer 0; BM_SETCHECK leaves them unchanged.
        if (message == BM_GETCHECK)
            return button->isCheckable() && button->isChecked() ? 1 : 0;
        if (message == BM_SETCHECK) {
            if (button->isCheckable())
                button->setChecked(wParam != 0);
            return 0;
        }
    }
    return 0;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessage(GetDlgItem(dialog, id), message, wParam, lParam);
}

// Searches direct children, not deeper descendants; with duplicate ids the first child in Qt's
// order wins.
HWND GetDlgItem(HWND dialog, int id)
{
    QWidget* d = widgetOf(dialog);
    if (!d)
        return nullptr;
    const auto& ids = controlIds();
    for (QObject* child : d->children()) {
        // The cast through void serves just to form the lookup key. The child is used as a widget
        // after isWidgetType has confirmed it.
        auto it = ids.find(static_cast<const QWidget*>(static_cast<const void*>(child)));
        if (it != ids.end() && it->second == id && child->isWidgetType() && liveWindows().count(static_cast<QWidget*>(child)))
            return handleOf(static_cast<QWidget*>(child));
    }
    return nullptr;
}

// Answers 0 both for a dead handle and for a widget without an id, so 0 does not prove that the
// control exists.
int GetDlgCtrlID(HWND control)
{
    QWidget* w = widgetOf(control);
    if (!w)
        return 0;
    auto it = controlIds().find(w);
    return it != controlIds().end() ? it->second : 0;
}

// A missing item still sends an empty text through copyText, so the caller's buffer is not simply
// left with its old contents.
int GetDlgItemText(HWND dialog, int id, char* buffer, int size)
{
    QWidget* w = widgetOf(GetDlgItem(dialog, id));
    if (!w) {
        copyText({}, buffer, size);
        return 0;
    }
    return copyText(textOf(w), buffer, size);
}

BOOL SetDlgItemText(HWND dialog, int id, const char* text)
{
    QWidget* w = widgetOf(GetDlgItem(dialog, id));
    if (!w)
        return FALSE;
    setTextOf(w, text);
    return TRUE;
}

// Any non-zero check value sets the button; there is no third state.
BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    auto* button = qobject_cast<QAbstractButton*>(widgetOf(GetDlgItem(dialog, id)));
    if (!button || !button->isCheckable())
        return FALSE;
    button->setChecked(check != 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(widgetOf(GetDlgItem(dialog, id)));
    return button && button->isCheckable() && button->isChecked() ? 1 : 0;
}

BOOL SetWindowText(HWND hwnd, const char* text)
{
    QWidget* w = widgetOf(hwnd);
    if (!w)
        return FALSE;
    setTextOf(w, text);
    return TRUE;
}

int GetWindowText(HWND hwnd, char* buffer, int size)
{
    QWidget* w = widgetOf(hwnd);
    return copyText(w ? textOf(w) : std::string(), buffer, size);
}

// The old focus is read before the change, because it is the return value. A dead handle leaves
// the focus where it is.
HWND SetFocus(HWND hwnd)
{
    HWND old = GetFocus();
    if (QWidget* w = widgetOf(hwnd))
        w->setFocus(Qt::OtherFocusReason);
    return old;
}

HWND GetFocus()
{
    QWidget* w = QApplication::focusWidget();
    // Focus may sit on an inner widget the program has no handle for, such as the line edit inside
    // a combo box, so this climbs to the nearest tracked ancestor. Without one the result is null.
    while (w && !liveWindows().count(w))
        w = w->parentWidget();
    return handleOf(w);
}

BOOL IsWindow(HWND hwnd)
{
    return widgetOf(hwnd) != nullptr;
}

// Repaints the whole widget whatever rectangle is passed.
BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL)
{
    QWidget* w = widgetOf(hwnd);
    if (!w)
        return FALSE;
    // A scroll area paints its contents on the viewport, a separate widget, so updating the area
    // alone would leave the contents unpainted.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
        area->viewport()->update();
    w->update();
    return TRUE;
}

BOOL IsIconic(HWND hwnd)
{
    QWidget* w = widgetOf(hwnd);
    return w && w->isMinimized();
}

BOOL ShowWindow(HWND hwnd, int show)
{
    QWidget* w = widgetOf(hwnd);
    if (!w)
        return FALSE;
    bool wasVisible = w->isVisible();
    // The attribute is set just around the show call, so a later ShowWindow with another value can
    // activate the window again.
    if (show == SW_SHOWNOACTIVATE)
        w->setAttribute(Qt::WA_ShowWithoutActivating, true);
    w->showNormal();
    if (show == SW_SHOWNOACTIVATE)
        w->setAttribute(Qt::WA_ShowWithoutActivating, false);
    return wasVisible;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    QWidget* w = widgetOf(hwnd);
    if (!w || !rect)
        return FALSE;
    // Top-level windows report their outer frame, children their area in screen coordinates. Right
    // and bottom are computed as left plus width and top plus height, because QRect's own right()
    // is one less: left 10 and width 100 give 110, not 109.
    QRect r = w->isWindow() ? w->frameGeometry() : QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    *rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    QWidget* w = widgetOf(hwnd);
    if (!w)
        return FALSE;
    if (w->isWindow()) {
        // The rectangle is the frame's; Qt places the frame by move() and sizes the client area.
        QSize frame = w->frameGeometry().size() - w->geometry().size();
        w->move(x, y);
        QSize client(width - frame.width(), height - frame.height());
        if (client != w->size())
            w->resize(client);
    } else {
        w->setGeometry(x, y, width, height);
    }
    if (repaint)
        w->update();
    return TRUE;
}

// Without a screen the size falls back to 640 by 480; indexes other than the two screen sizes
// answer 0.
int GetSystemMetrics(int index)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    QRect r = screen ? screen->geometry() : QRect(0, 0, 640, 480);
    return index == SM_CXSCREEN ? r.width() : index == SM_CYSCREEN ? r.height() : 0;
}

// Copies the selected directory-list entry without its brackets and returns TRUE for drives and
// directories, FALSE for files or no selection. The buffer must hold 260 bytes.
BOOL DlgDirSelect(HWND dialog, char* buffer, int listId)
{
    HWND list = GetDlgItem(dialog, listId);
    LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0);
    LRESULT length = SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(sel), 0);
    if (sel < 0 || length < 0) {
        copyText({}, buffer, 260);
        return FALSE;
    }
    // The extra byte leaves room for the terminator LB_GETTEXT writes; the resize afterwards drops
    // it.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    std::string result = text;
    BOOL isDirectory = FALSE;
    // "[-c-]" becomes "c:" and "[docs]" becomes "docs\". The drive test must come first, since a
    // drive entry also matches the directory pattern and would turn into "-c-\".
    if (text.size() == 5 && text.compare(0, 2, "[-") == 0 && text.compare(3, 2, "-]") == 0) {
        result = std::string(1, text[2]) + ":";
        isDirectory = TRUE;
    } else if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
        result = text.substr(1, text.size() - 2) + "\\";
        isDirectory = TRUE;
    }
    copyText(result, buffer, 260);
    return isDirectory;
}

}  // namespace win16
