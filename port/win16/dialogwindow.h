// Stands in for a Windows modal dialog window and its default dialog handling; relies on QDialog.
#pragma once

#include "win16.h"

#include <QDialog>
#include <QKeySequence>
#include <utility>
#include <vector>

class QKeyEvent;
class QMenuBar;

namespace win16 {

// A dialog built from a template. Its procedure gets every message; what it leaves unhandled gets
// the default handling (Esc and the window's close button become IDCANCEL and SC_CLOSE). While
// the focus is in one of its controls, Alt and a button's mnemonic press that button, before any
// menu title with the same mnemonic; a frame's mnemonic moves the focus to the control after it;
// Alt never types into a field; F10, or Alt pressed and released alone, opens the menu bar.
class DialogWindow : public QDialog {
public:
    DialogWindow(QWidget* owner, DLGPROC proc, int templateId);

    DLGPROC proc() const { return proc_; }
    int templateId() const { return templateId_; }
    // The dialog ended with EndDialog; result is its value.
    bool ended() const { return ended_; }
    int result() const { return result_; }
    void end(int result);

    // Sends a message to the procedure, with the default handling for what it leaves.
    LRESULT send(UINT message, WPARAM wParam, LPARAM lParam);

    void setMenuBar(QMenuBar* bar) { menuBar_ = bar; }
    // Alt and the mnemonic of a frame's text (a group box, a shaded panel) move the focus to the
    // control that follows the frame in the template.
    void addFrameMnemonic(const QString& text, QWidget* target);
    bool minimised() const;

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    static QKeySequence altMnemonic(const QKeyEvent* key);
    QWidget* frameTarget(const QKeySequence& wanted) const;
    bool openMenuBar();

private:
    DLGPROC proc_;
    int templateId_;
    bool ended_ = false;
    int result_ = 0;
    QMenuBar* menuBar_ = nullptr;
    std::vector<std::pair<QKeySequence, QWidget*>> frameMnemonics_;
    bool altAlone_ = false;   // Alt is down and no other key came since
};

}  // namespace win16
