// Stands in for the Windows list box (sorted, multiple, owner-drawn); relies on QAbstractScrollArea.
#pragma once

#include "win16.h"

#include <QAbstractScrollArea>
#include <QTimer>
#include <string>
#include <vector>

namespace win16 {

class ListBox : public QAbstractScrollArea {
public:
    ListBox(QWidget* dialog, int id, DWORD style);

    // Carries out an LB_* message; LB_ERR for one it does not know.
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    int count() const { return static_cast<int>(items_.size()); }
    void setItemHeight(int height);
    static void setCapacity(int lines) { capacity_ = lines; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // Shows whole lines only, as the platform's list boxes do: the part of the height that holds
    // no whole line is left below the lines.
    void fitWholeLines();
    struct Item {
        std::string text;
        LPARAM data = 0;
        bool selected = false;
    };
    LRESULT insert(std::string text, LPARAM data);
    LRESULT fillDirectory(UINT kinds, const char* pattern);
    void select(int index, bool notify);
    void toggle(int index, bool notify);
    int itemAt(int y) const;
    void ensureVisible(int index);
    void updateScrollBars();
    void scheduleScrollBars();
    void drawItem(QPainter& painter, HDC dc, int index, const QRect& rect);

    int id_;
    DWORD style_;
    std::vector<Item> items_;
    int caret_ = -1;     // the line with the focus
    int extent_ = 0;     // horizontal extent in pixels
    int itemHeight_;
    QTimer* scrollTimer_;   // coalesces scroll bar updates while lines pour in
    static int capacity_;
};

}  // namespace win16
