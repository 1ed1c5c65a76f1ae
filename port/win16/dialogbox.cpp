// Stands in for Windows modal dialogs (DialogBox, EndDialog) and their menus; relies on QDialog's event loop.
#include "dialogwindow.h"
#include "internal.h"
#include "listbox.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <cstring>
#include <utility>

namespace win16 {
namespace {

// Builds a modal dialog from its template, runs it and returns the value passed to EndDialog.
// DialogBoxParam checks the classes, creates the controls, sends WM_MEASUREITEM for owner-drawn
// lists and then WM_INITDIALOG, and enters the event loop unless the procedure has already ended
// the dialog. EndDialog leads to DialogWindow::end, which makes the loop return; WM_DESTROY
// follows and the window is deleted. Menu choices arrive at the procedure as WM_COMMAND, and a
// hook, if set, is given the dialog once the loop runs.
std::function<void(HWND, int)>& dialogHook()
{
    static std::function<void(HWND, int)> hook;
    return hook;
}

// A dialog's menu bar wears the desktop's colours, background and text together, whatever its
// dialog paints: the control library's grey face under the desktop's light text of a dark theme
// could not be read. Every role is taken, so none falls through to the dialog's own; Qt tells
// only windows of a new desktop palette, so the bar hears of it from its dialog.
class MenuBar : public QMenuBar {
public:
    explicit MenuBar(QWidget* dialog) : QMenuBar(dialog)
    {
        setAutoFillBackground(true);
        takeDesktopColours();
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ApplicationPaletteChange)
            takeDesktopColours();
        return QMenuBar::eventFilter(watched, event);
    }

private:
    void takeDesktopColours()
    {
        QPalette desktop = QApplication::palette();
        desktop.setResolveMask(~QPalette::ResolveMask(0));
        setPalette(desktop);
    }
};

QMenuBar* buildMenu(const MenuResource& menu, DialogWindow* dialog)
{
    auto* bar = new MenuBar(dialog);
    QMenu* popup = nullptr;
    for (int i = 0; i < menu.itemCount; ++i) {
        const MenuItem& item = menu.items[i];
        if (item.flags & MF_POPUP) {
            popup = bar->addMenu(decodeText(item.text ? item.text : ""));
            continue;
        }
        QMenu* target = popup;
        if (!target) {
            // An item directly on the bar.
            QAction* action = bar->addAction(decodeText(item.text ? item.text : ""));
            int id = item.id;
            QObject::connect(action, &QAction::triggered, dialog,
                             [dialog, id] { dialog->send(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id), 0), 0); });
        } else if (item.flags & MF_SEPARATOR) {
            target->addSeparator();
        } else {
            QAction* action = target->addAction(decodeText(item.text ? item.text : ""));
            int id = item.id;
            action->setEnabled(!(item.flags & MF_GRAYED));
            QObject::connect(action, &QAction::triggered, dialog,
                             [dialog, id] { dialog->send(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id), 0), 0); });
        }
        if (item.flags & MF_END)
            popup = nullptr;
    }
    return bar;
}

// Checked before a window exists, so a template with an unknown class fails without the procedure
// getting a message.
bool classesKnown(const DialogTemplate& t)
{
    if (t.className && !dialogClassKnown(t.className))
        return false;
    for (int i = 0; i < t.itemCount; ++i)
        if (!t.items[i].className || !controlClassKnown(t.items[i].className))
            return false;
    return true;
}

}  // namespace

FARPROC MakeProcInstance(DLGPROC proc, HINSTANCE)
{
    return proc;
}

void FreeProcInstance(FARPROC) {}

int DialogBox(HINSTANCE instance, int templateId, HWND owner, DLGPROC proc)
{
    return DialogBoxParam(instance, templateId, owner, proc, 0);
}

int DialogBoxParam(HINSTANCE instance, int templateId, HWND owner, DLGPROC proc, LPARAM param)
{
    const DialogTemplate* t = findDialog(instance, templateId);
    if (!t || !classesKnown(*t) || !qApp)
        return -1;

    auto* dialog = new DialogWindow(widgetOf(owner), proc, templateId);
    QPointer<DialogWindow> guard(dialog);
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (t->style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if ((t->style & WS_MINIMIZEBOX) && !widgetOf(owner))
        flags |= Qt::WindowMinimizeButtonHint;
    dialog->setWindowFlags(flags);
    dialog->setSizeGripEnabled(false);
    if (t->caption)
        dialog->setWindowTitle(decodeText(t->caption));
    if (t->className)
        decorateDialog(t->className, dialog);

    QFont font = dialog->font();
    if (t->fontName) {
        font.setFamily(QString::fromUtf8(t->fontName));
        font.setPointSizeF(desktopPoints(t->pointSize > 0 ? t->pointSize : 8));
        dialog->setFont(font);
    }
    // Dialog units: a quarter of the average character width, an eighth of the height.
    QFontMetrics metrics(font);
    int unitX = (metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
    int unitY = metrics.height();

    int top = 0;
    if (t->menuId) {
        if (const MenuResource* menu = findMenu(instance, t->menuId)) {
            QMenuBar* bar = buildMenu(*menu, dialog);
            top = bar->sizeHint().height();
            bar->setGeometry(0, 0, t->cx * unitX / 4, top);
            dialog->setMenuBar(bar);
        }
    }
    QLabel* pendingLabel = nullptr;
    const char* pendingFrame = nullptr;
    for (int i = 0; i < t->itemCount; ++i) {
        QWidget* control = createControl(instance, t->items[i], dialog, unitX, unitY);
        if (!control) {
            delete dialog;
            return -1;
        }
        if (top)
            control->move(control->x(), control->y() + top);
        // A label's mnemonic moves the focus to the control after it.
        if (pendingLabel && control->focusPolicy() != Qt::NoFocus) {
            pendingLabel->setBuddy(control);
            pendingLabel = nullptr;
        }
        if (pendingFrame && control->focusPolicy() != Qt::NoFocus) {
            dialog->addFrameMnemonic(decodeText(pendingFrame), control);
            pendingFrame = nullptr;
        }
        if (auto* label = qobject_cast<QLabel*>(control); label && label->text().contains(QLatin1Char('&')))
            pendingLabel = label;
        else if (!qobject_cast<QLabel*>(control) && control->focusPolicy() == Qt::NoFocus && t->items[i].text
                 && std::strchr(t->items[i].text, '&'))
            pendingFrame = t->items[i].text;   // a group box or panel: its key goes to what it holds
    }
    dialog->setFixedSize(t->cx * unitX / 4, t->cy * unitY / 8 + top);
    dialog->move(t->x * unitX / 4, t->y * unitY / 8);

    // Owner-drawn lists learn their line height before the procedure sees the dialog.
    for (int i = 0; i < t->itemCount; ++i) {
        if (!(t->items[i].style & LBS_OWNERDRAWFIXED))
            continue;
        auto* list = dynamic_cast<ListBox*>(widgetOf(GetDlgItem(handleOf(dialog), t->items[i].id)));
        if (!list)
            continue;
        MEASUREITEMSTRUCT mis{ODT_LISTBOX, static_cast<UINT>(t->items[i].id), 0, 0, 0, 0};
        dialog->send(WM_MEASUREITEM, static_cast<WPARAM>(t->items[i].id), reinterpret_cast<LPARAM>(&mis));
        if (mis.itemHeight)
            list->setItemHeight(static_cast<int>(mis.itemHeight));
    }

    dialog->send(WM_INITDIALOG, 0, param);
    if (guard && !dialog->ended()) {
        if (dialogHook()) {
            auto hook = dialogHook();
            QTimer::singleShot(0, dialog, [hook, dialog] {
                if (!dialog->ended())
                    hook(handleOf(dialog), dialog->templateId());
            });
        }
        // A dialog opened from inside a work loop has a keyboard interface of its own.
        const int outerPeeks = std::exchange(peekDepth(), 0);
        dialog->exec();
        peekDepth() = outerPeeks;
    }
    if (!guard)
        return -1;
    int result = dialog->ended() ? dialog->result() : 0;
    dialog->send(WM_DESTROY, 0, 0);
    delete dialog;
    return result;
}

// Returns FALSE if the handle is not a dialog. A second call returns TRUE, but the first result
// stays.
BOOL EndDialog(HWND hwnd, int result)
{
    auto* dialog = dynamic_cast<DialogWindow*>(widgetOf(hwnd));
    if (!dialog)
        return FALSE;
    dialog->end(result);
    return TRUE;
}

void setDialogHook(std::function<void(HWND dialog, int templateId)> hook)
{
    dialogHook() = std::move(hook);
}

}  // namespace win16
