// Stands in for a Windows modal dialog window and its default dialog handling; relies on QDialog.
#include "dialogwindow.h"

#include "internal.h"

#include <QCloseEvent>

namespace win16 {

DialogWindow::DialogWindow(QWidget* owner, DLGPROC proc, int templateId)
    : QDialog(owner), proc_(proc), templateId_(templateId)
{
    trackWindow(this);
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

void DialogWindow::reject()
{
    // Esc: the dialog's Cancel command; the dialog ends only when the procedure says so.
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
