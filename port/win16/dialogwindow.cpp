// Stands in for a Windows modal dialog window and its default dialog handling; relies on QDialog.
#include "dialogwindow.h"

#include "internal.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

namespace win16 {

DialogWindow::DialogWindow(QWidget* owner, DLGPROC proc, int templateId)
    : QDialog(owner), proc_(proc), templateId_(templateId)
{
    trackWindow(this);
    // Key events go to the focused control first; the dialog has to see them before the menu
    // bar's shortcuts do.
    qApp->installEventFilter(this);
}

// Alt and a letter or digit as the mnemonic it would press; empty for any other key.
QKeySequence DialogWindow::altMnemonic(const QKeyEvent* key)
{
    const int k = key->key();
    if (!((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z)))
        return {};
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier)
        return {};
    return QKeySequence(QKeyCombination(Qt::AltModifier, static_cast<Qt::Key>(k)));
}

namespace {

// The enabled, visible button of the dialog whose mnemonic is `wanted`.
QAbstractButton* mnemonicButton(QWidget* dialog, const QKeySequence& wanted)
{
    if (wanted.isEmpty())
        return nullptr;
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
        if (button->isVisible() && button->isEnabled() && QKeySequence::mnemonic(button->text()) == wanted)
            return button;
    return nullptr;
}

}  // namespace

void DialogWindow::addFrameMnemonic(const QString& text, QWidget* target)
{
    const QKeySequence key = QKeySequence::mnemonic(text);
    if (!key.isEmpty() && target)
        frameMnemonics_.emplace_back(key, target);
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QDialog::eventFilter(watched, event);
    QWidget* focus = QApplication::focusWidget();
    if (!focus || watched != focus || focus == this || focus->window() != this)
        return QDialog::eventFilter(watched, event);
    // The menu bar has the focus while it is being worked with the keyboard: its keys are its own.
    if (menuBar_ && (focus == menuBar_ || menuBar_->isAncestorOf(focus)))
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;

    // F10, or Alt pressed and released with no other key between, opens the menu bar.
    if (type == QEvent::KeyRelease) {
        const bool open = key->key() == Qt::Key_Alt && altAlone_ && !key->isAutoRepeat();
        altAlone_ = false;
        if (open && openMenuBar())
            return true;
        return QDialog::eventFilter(watched, event);
    }
    if (type == QEvent::KeyPress && !key->isAutoRepeat())
        altAlone_ = key->key() == Qt::Key_Alt && modifiers == Qt::AltModifier;
    if (key->key() == Qt::Key_F10 && modifiers == Qt::NoModifier && menuBar_) {
        event->accept();
        if (type == QEvent::KeyPress)
            openMenuBar();
        return true;
    }

    const QKeySequence mnemonic = altMnemonic(key);
    if (QAbstractButton* button = mnemonicButton(this, mnemonic)) {
        event->accept();
        if (type == QEvent::KeyPress) {
            // As a click: a push button takes the focus and is pressed, a check box toggles.
            button->setFocus(Qt::ShortcutFocusReason);
            button->click();
        }
        return true;
    }
    if (QWidget* target = frameTarget(mnemonic)) {
        event->accept();
        if (type == QEvent::KeyPress)
            target->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    // Alt with a key that names nothing here: a menu title may still take it as its shortcut; what
    // reaches the control is no text to type. Ctrl with Alt is how some keyboards type a character.
    if (type == QEvent::KeyPress && (modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier)) {
        event->accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

QWidget* DialogWindow::frameTarget(const QKeySequence& wanted) const
{
    if (wanted.isEmpty())
        return nullptr;
    for (const auto& [sequence, target] : frameMnemonics_)
        if (sequence == wanted && target->isVisible() && target->isEnabled())
            return target;
    return nullptr;
}

bool DialogWindow::openMenuBar()
{
    if (!menuBar_)
        return false;
    for (QAction* action : menuBar_->actions()) {
        if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
            // The first menu opens; the arrows move on to the others.
            menuBar_->setActiveAction(action);
            return true;
        }
    }
    return false;
}

void DialogWindow::end(int result)
{
    if (ended_)
        return;
    ended_ = true;
    result_ = result;
    done(result);
}

LRESULT DialogWindow::send(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND self = handleOf(this);
    LRESULT handled = proc_ ? proc_(self, message, wParam, lParam) : FALSE;
    if (handled)
        return handled;
    // Default handling: what a dialog does with a message its procedure leaves alone.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE && IsWindow(self))
        return proc_ ? proc_(self, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0) : FALSE;
    return FALSE;
}

bool DialogWindow::minimised() const
{
    return isMinimized();
}

void DialogWindow::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // A dialog owned by another window has no minimise box, yet a window manager may still offer
    // to minimise it, and then hides its owner with it: without a task bar neither could be got
    // back. Both come back at once.
    if (event->type() != QEvent::WindowStateChange || !parentWidget() || !isMinimized() || ended_)
        return;
    QPointer<DialogWindow> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        for (QWidget* w = self->parentWidget(); w; w = w->parentWidget())
            if (w->isWindow() && w->isMinimized())
                w->showNormal();
        self->showNormal();
        self->raise();
        self->activateWindow();
    });
}

void DialogWindow::reject()
{
    // Esc: the dialog's Cancel command; the dialog ends only when the procedure says so. While
    // the procedure works in a PeekMessage loop the key is only a key.
    if (peekDepth() > 0)
        send(WM_KEYDOWN, VK_ESCAPE, 0);
    else
        send(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

void DialogWindow::closeEvent(QCloseEvent* event)
{
    if (ended_) {
        event->accept();
        return;
    }
    event->ignore();
    send(WM_SYSCOMMAND, SC_CLOSE, 0);
}

}  // namespace win16
