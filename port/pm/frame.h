// Stands in for PM's frame windows; relies on a top-level QWidget with a menu bar and client area.
// Internal to the port.
#pragma once

#include "control.h"

#include <QMenuBar>
#include <QPointer>

namespace pm::detail {

// The area of a frame that holds its children; it keeps them anchored at its bottom left.
class ChildArea : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void resizeEvent(QResizeEvent* e) override;
};

class FrameWidget : public ControlWidget<QWidget> {
public:
    FrameWidget(ULONG frameFlags, QWidget* transientParent);
    ChildArea* area() const { return area_; }
    void setMenuBar(QMenuBar* bar);
    void setText(const std::string& bytes) override;
    // Applies what the system menu still holds (size, maximise) to the window's decorations.
    void setSystemMenuItems(bool canSize, bool canMaximize, bool canMinimize);
    void layoutParts();
    // Resizes the frame, also when it has a fixed size (no sizing border).
    void setFrameSize(QSize size);
    ULONG flags() const { return flags_; }
    // Asks the window procedure how far a sizing border may size the frame (WM_QUERYTRACKINFO)
    // and keeps the frame within that; called when the frame is shown and its menu changes.
    void applyTrackInfo();

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    ULONG flags_;
    ChildArea* area_;
    QPointer<QMenuBar> menuBar_;
};

Control* createFrameControl(const CreateInfo& info);
MRESULT frameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
FrameWidget* frameOf(HWND hwnd);

}  // namespace pm::detail
