// Stands in for the Windows list box (sorted, multiple, owner-drawn); relies on QAbstractScrollArea and port/dos.
#include "listbox.h"

#include "dos.h"
#include "internal.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <cstring>

namespace win16 {

// Keeps the lines of a list box in a vector and changes it, the selection flags and the caret in
// answer to LB_* messages, mouse and keyboard. Changes that can show ask for a repaint; paintEvent
// then passes the visible lines to drawItem, which draws them or has the dialog do it. Positions
// rest on the item height and the vertical scroll bar, whose value counts lines, not pixels. Added
// lines update the scroll bar ranges late, through a timer, so code that scrolls must bring the
// ranges up to date first.
int ListBox::capacity_ = 1 << 20;

// Applies to all list boxes at once, since the capacity is static. Zero or a negative number
// brings back the default of 1,048,576 lines. Lines already held stay; the limit is tested on
// insertion only.
void setListBoxCapacity(int lines)
{
    ListBox::setCapacity(lines > 0 ? lines : 1 << 20);
}

ListBox::ListBox(QWidget* dialog, int id, DWORD style) : QAbstractScrollArea(dialog), id_(id), style_(style)
{
    trackWindow(this);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setFrameShape((style & WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
    itemHeight_ = fontMetrics().height() + 2;
    scrollTimer_ = new QTimer(this);
    scrollTimer_->setSingleShot(true);
    scrollTimer_->setInterval(100);
    connect(scrollTimer_, &QTimer::timeout, this, [this] { updateScrollBars(); });
    // Lines are painted from the scroll bar values rather than moved as child widgets, so a scroll
    // must repaint the viewport.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] { viewport()->update(); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] { viewport()->update(); });
}

void ListBox::setItemHeight(int height)
{
    // The height is a divisor in the row calculations, so it must never be 0.
    itemHeight_ = height > 0 ? height : 1;
    fitWholeLines();
    updateScrollBars();
}

// Adding the current margin back gives the same room whether or not a margin is already set. With
// 20-pixel lines and a room of 105, the spare part is 5; the next run sees 100 + 5, gets 5 again
// and changes nothing. That is what stops the cycle of margin change, resize and new call.
void ListBox::fitWholeLines()
{
    const int bottom = viewportMargins().bottom();
    const int room = viewport()->height() + bottom;
    const int spare = room > itemHeight_ ? room % itemHeight_ : 0;
    if (spare != bottom)
        setViewportMargins(0, 0, 0, spare);
}

bool ListBox::viewportEvent(QEvent* event)
{
    // The room changes when a scroll bar comes or goes, not only when the box is resized.
    if (event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, [this] { fitWholeLines(); });
    // The fitting queued above runs on a later turn of the event loop, after this resize is
    // finished, because a new margin resizes the viewport again. With this object as the timer's
    // context, the call is dropped if the list box is destroyed first.
    return QAbstractScrollArea::viewportEvent(event);
}

// Returns the index the line received, or LB_ERRSPACE when the box is full. Owner-drawn lines are
// appended even with LBS_SORT, as they carry no text to compare.
LRESULT ListBox::insert(std::string text, LPARAM data)
{
    if (count() >= capacity_)
        return LB_ERRSPACE;
    std::size_t at = items_.size();
    if ((style_ & LBS_SORT) && !(style_ & LBS_OWNERDRAWFIXED)) {
        at = 0;
        // Passing over equal names puts a duplicate after the ones already there, so equal lines
        // keep their order of arrival.
        while (at < items_.size() && dos::compareNames(items_[at].text, text) <= 0)
            ++at;
    }
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), Item{std::move(text), data, false});
    // Keeps the caret on the same line when the new one goes in at or above it: with the caret on
    // 3, an insertion at 3 moves it to 4. The selection flag needs no such step because it is
    // stored in the item.
    if (caret_ >= static_cast<int>(at))
        ++caret_;
    scheduleScrollBars();
    // A line added below the visible ones changes nothing on screen; long searches append
    // thousands of them.
    int rows = viewport()->height() / itemHeight_ + 1;
    if (static_cast<int>(at) <= verticalScrollBar()->value() + rows)
        viewport()->update();
    return static_cast<LRESULT>(at);
}

// Adds drives as "[-c-]" and directories as "[name]", and returns the index of the last line
// added, or LB_ERR if there was none. A full box ends the filling at once with the error from
// insert; the lines added so far remain.
LRESULT ListBox::fillDirectory(UINT kinds, const char* pattern)
{
    LRESULT last = LB_ERR;
    if (kinds & DDL_DRIVES) {
        std::uint32_t map = 0;
        dos::queryCurrentDisk(nullptr, &map);
        for (int d = 0; d < dos::kDriveCount; ++d) {
            // Bit 0 stands for drive a, so a map of 5 (bits 0 and 2) adds "[-a-]" and "[-c-]".
            if (!(map & (1u << d)))
                continue;
            std::string text = "[-";
            text += static_cast<char>('a' + d);
            text += "-]";
            LRESULT at = insert(std::move(text), 0);
            if (at < 0)
                return at;
            last = at;
        }
    }
    if (kinds & DDL_DIRECTORY) {
        dos::DirSearch search;
        dos::FindEntry entry;
        std::string spec = pattern && *pattern ? pattern : "*.*";
        for (int rc = search.first(spec, dos::kAttrDirectory, &entry); rc == 0; rc = search.next(&entry)) {
            // The attribute is tested again on each entry, so that only directories are listed.
            // The entry "." is left out, but ".." would pass.
            if (!(entry.attr & dos::kAttrDirectory) || entry.name == ".")
                continue;
            LRESULT at = insert("[" + entry.name + "]", 0);
            if (at < 0)
                return at;
            last = at;
        }
    }
    return last;
}

// Makes index the only selected line; -1 matches no line and so clears both selection and caret.
// Messages from the program pass notify as false, so that only the user's actions send
// LBN_SELCHANGE.
void ListBox::select(int index, bool notify)
{
    for (int i = 0; i < count(); ++i)
        items_[i].selected = (i == index);
    caret_ = index;
    ensureVisible(index);
    viewport()->update();
    if (notify && (style_ & LBS_NOTIFY))
        notifyParent(this, LBN_SELCHANGE);
}

// Flips one line and leaves the others alone, for multiple selection. The range check matters for
// the space key, which passes a caret that may be -1.
void ListBox::toggle(int index, bool notify)
{
    if (index < 0 || index >= count())
        return;
    items_[index].selected = !items_[index].selected;
    caret_ = index;
    viewport()->update();
    if (notify && (style_ & LBS_NOTIFY))
        notifyParent(this, LBN_SELCHANGE);
}

LRESULT ListBox::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The signed step lets a -1 sent as WPARAM arrive as -1, which then fails the range check.
    auto index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    bool valid = index >= 0 && index < count();
    switch (message) {
    case LB_RESETCONTENT:
        items_.clear();
        caret_ = -1;
        updateScrollBars();
        viewport()->update();
        return LB_OKAY;
    case LB_ADDSTRING:
        // An owner-drawn box takes lParam as the item's data, not as a text pointer. The value
        // comes back in LB_GETITEMDATA and in the itemData given to the dialog for drawing.
        if (style_ & LBS_OWNERDRAWFIXED)
            return insert({}, lParam);
        return insert(lParam ? reinterpret_cast<const char*>(lParam) : "", 0);
    case LB_DIR:
        return fillDirectory(static_cast<UINT>(wParam), reinterpret_cast<const char*>(lParam));
    case LB_GETCOUNT:
        return count();
    case LB_SETITEMDATA:
        if (!valid)
            return LB_ERR;
        items_[index].data = lParam;
        return LB_OKAY;
    case LB_GETITEMDATA:
        return valid ? items_[index].data : LB_ERR;
    case LB_GETTEXT:
        if (!valid || !lParam)
            return LB_ERR;
        // The copy includes the terminating zero, and the message carries no buffer size: the
        // caller must provide at least LB_GETTEXTLEN + 1 bytes.
        std::memcpy(reinterpret_cast<char*>(lParam), items_[index].text.c_str(), items_[index].text.size() + 1);
        return static_cast<LRESULT>(items_[index].text.size());
    case LB_GETTEXTLEN:
        return valid ? static_cast<LRESULT>(items_[index].text.size()) : LB_ERR;
    case LB_SETCURSEL:
        if (style_ & LBS_MULTIPLESEL)
            return LB_ERR;
        // An index out of range still has an effect: it clears the selection before LB_ERR is
        // returned.
        select(valid ? index : -1, false);
        return valid ? index : LB_ERR;
    case LB_GETCURSEL:
        // With multiple selection the answer is the line with the caret, whether or not it is
        // selected.
        if (style_ & LBS_MULTIPLESEL)
            return caret_;
        for (int i = 0; i < count(); ++i)
            if (items_[i].selected)
                return i;
        return LB_ERR;
    case LB_SETSEL: {
        if (!(style_ & LBS_MULTIPLESEL))
            return LB_ERR;
        // Here the arguments change places: wParam is the new state and lParam the line, with -1
        // meaning all lines. Setting all of them leaves the caret where it was.
        auto at = static_cast<int>(lParam);
        if (at == -1) {
            for (auto& item : items_)
                item.selected = wParam != 0;
        } else if (at >= 0 && at < count()) {
            items_[at].selected = wParam != 0;
            caret_ = at;
        } else {
            return LB_ERR;
        }
        viewport()->update();
        return LB_OKAY;
    }
    case LB_GETSEL:
        return valid ? (items_[index].selected ? 1 : 0) : LB_ERR;
    case LB_SETHORIZONTALEXTENT:
        extent_ = static_cast<int>(wParam);
        updateScrollBars();
        return 0;
    case LB_GETHORIZONTALEXTENT:
        return extent_;
    default:
        return LB_ERR;
    }
}

int ListBox::itemAt(int y) const
{
    int index = verticalScrollBar()->value() + y / itemHeight_;
    return index < count() ? index : -1;
}

void ListBox::ensureVisible(int index)
{
    if (index < 0)
        return;
    // While the timer is pending the range is still that of the shorter list, and setValue would
    // clamp to it, stopping short of a line just added.
    if (scrollTimer_->isActive())
        updateScrollBars();
    QScrollBar* bar = verticalScrollBar();
    int rows = std::max(1, viewport()->height() / itemHeight_);
    if (index < bar->value())
        bar->setValue(index);
    else if (index >= bar->value() + rows)
        bar->setValue(index - rows + 1);
}

void ListBox::scheduleScrollBars()
{
    // Redrawing the scroll bars for every added line would cost more than the search itself.
    if (!scrollTimer_->isActive())
        scrollTimer_->start();
}

// Brings both ranges up to date now and cancels a pending update, which would only repeat the
// work. With 100 lines and 10 whole rows the top line can go up to 90. The horizontal bar counts
// pixels.
void ListBox::updateScrollBars()
{
    scrollTimer_->stop();
    int rows = std::max(1, viewport()->height() / itemHeight_);
    verticalScrollBar()->setRange(0, std::max(0, count() - rows));
    verticalScrollBar()->setPageStep(rows);
    horizontalScrollBar()->setRange(0, std::max(0, extent_ - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void ListBox::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

// An index of -1 means an empty box with the focus: an owner-drawing dialog is still called, with
// ODA_FOCUS and itemID -1, while a text list draws nothing.
void ListBox::drawItem(QPainter& painter, HDC dc, int index, const QRect& rect)
{
    bool focus = hasFocus() && index == caret_;
    if (style_ & LBS_OWNERDRAWFIXED) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_LISTBOX;
        dis.CtlID = static_cast<UINT>(id_);
        dis.itemID = index;
        dis.itemAction = index < 0 ? ODA_FOCUS : ODA_DRAWENTIRE;
        dis.itemState = (index >= 0 && items_[index].selected ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0);
        dis.hwndItem = handleOf(this);
        dis.hDC = dc;
        // QRect's right and bottom lie inside the rectangle, RECT's just outside, hence the added
        // 1.
        dis.rcItem = RECT{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
        dis.itemData = index >= 0 ? items_[index].data : 0;
        // The structure and the device context live on the stack for this paint, so the dialog
        // must not keep pointers to them.
        if (QWidget* dialog = dialogOf(this))
            SendMessage(handleOf(dialog), WM_DRAWITEM, static_cast<WPARAM>(id_), reinterpret_cast<LPARAM>(&dis));
        return;
    }
    if (index < 0)
        return;
    bool selected = items_[index].selected;
    if (selected)
        painter.fillRect(rect, palette().highlight());
    painter.setPen(selected ? palette().highlightedText().color() : palette().text().color());
    painter.drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     decodeText(items_[index].text));
    if (focus) {
        RECT r{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
        DrawFocusRect(dc, &r);
    }
}

void ListBox::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    DeviceContext dc;
    dc.painter = &painter;
    dc.font = fontObject(font());
    painter.setFont(font());
    HBRUSH background = nullptr;
    // The dialog may set colours in the device context and return a brush. Without a brush the box
    // is white, and the colours are put back in case the dialog changed them.
    if (QWidget* dialog = dialogOf(this))
        background = reinterpret_cast<HBRUSH>(SendMessage(handleOf(dialog), WM_CTLCOLOR,
                                                          reinterpret_cast<WPARAM>(&dc),
                                                          reinterpret_cast<LPARAM>(handleOf(this))));
    RECT all{0, 0, viewport()->width(), viewport()->height()};
    FillRect(&dc, &all, background ? background : stockBrush(WHITE_BRUSH));
    if (!background) {
        dc.text = RGB(0, 0, 0);
        dc.background = RGB(255, 255, 255);
    }
    int left = -horizontalScrollBar()->value();
    // Rows span the larger of view and extent, so a highlight still reaches the right edge after
    // scrolling sideways.
    int width = std::max(viewport()->width(), extent_);
    int first = verticalScrollBar()->value();
    if (count() == 0) {
        if (hasFocus())
            drawItem(painter, &dc, -1, QRect(left, 0, width, itemHeight_));
        return;
    }
    for (int i = first, y = 0; i < count() && y < viewport()->height(); ++i, y += itemHeight_)
        drawItem(painter, &dc, i, QRect(left, y, width, itemHeight_));
}

void ListBox::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    int index = itemAt(static_cast<int>(event->position().y()));
    if (index < 0)
        return;
    if (style_ & LBS_MULTIPLESEL)
        toggle(index, true);
    else
        select(index, true);
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    int index = itemAt(static_cast<int>(event->position().y()));
    if (index < 0)
        return;
    // The press that began the double click has already selected the line and reported it, so this
    // selection is silent and only LBN_DBLCLK follows. In a multiple-selection box a second toggle
    // would undo the first.
    if (!(style_ & LBS_MULTIPLESEL))
        select(index, false);
    if (style_ & LBS_NOTIFY)
        notifyParent(this, LBN_DBLCLK);
}

void ListBox::keyPressEvent(QKeyEvent* event)
{
    int target = caret_;
    switch (event->key()) {
    case Qt::Key_Up: target = std::max(0, caret_ - 1); break;
    case Qt::Key_Down: target = std::min(count() - 1, caret_ + 1); break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_End: target = count() - 1; break;
    case Qt::Key_PageUp: target = std::max(0, caret_ - verticalScrollBar()->pageStep()); break;
    case Qt::Key_PageDown: target = std::min(count() - 1, caret_ + verticalScrollBar()->pageStep()); break;
    case Qt::Key_Space:
        if (style_ & LBS_MULTIPLESEL)
            toggle(caret_, true);
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    if (count() == 0)
        return;
    // Moving the caret leaves the selection alone here; the space key changes it. With single
    // selection the two move together, and a key that leads nowhere new sends no notification.
    if (style_ & LBS_MULTIPLESEL) {
        caret_ = target;
        ensureVisible(target);
        viewport()->update();
    } else if (target != caret_ || target < 0) {
        select(std::max(0, target), true);
    }
}

void ListBox::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void ListBox::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

}  // namespace win16
