// Stands in for PM's list boxes; relies on a QAbstractScrollArea that paints only visible lines.
#include "control.h"

#include "pmgpi.h"
#include "pmwin.h"
#include "presspace.h"
#include "window.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <cstring>
#include <vector>

namespace pm::detail {

namespace {

// The largest value of a SHORT, in which list box messages carry an index, so each item can be
// addressed.
constexpr int kMaxItems = 32767;

// The text stays in the bytes the program passed and is decoded only for measuring and painting.
// The handle is the program's own value; the list stores it and hands it to the owner when a line
// is drawn.
struct Item {
    std::string text;
    ULONG handle = 0;
    bool selected = false;
};

// Keeps the items in a vector and works out each line's place from one common line height, so
// painting and hit tests are plain divisions. Scroll positions are in pixels. Messages from
// listBoxProc, the mouse and the keyboard change the same items, cursor and anchor; changes of
// selection end in LN_SELECT to the owner.
class ListBox : public ControlWidget<QAbstractScrollArea> {
public:
    explicit ListBox(const CreateInfo& info)
        : ControlWidget<QAbstractScrollArea>(info.parent), style_(info.style)
    {
        setHorizontalScrollBarPolicy((style_ & LS_HORZSCROLL) ? Qt::ScrollBarAsNeeded
                                                               : Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setFocusPolicy(Qt::StrongFocus);
        viewport()->setBackgroundRole(QPalette::Base);
        viewport()->setAutoFillBackground(true);
        barTimer_.setSingleShot(true);
        barTimer_.setInterval(25);
        // The timer is a member, so it dies with the list and cannot fire into a destroyed one.
        QObject::connect(&barTimer_, &QTimer::timeout, [this] { updateBars(); });
    }

    bool multiple() const { return style_ & LS_MULTIPLESEL; }
    bool extended() const { return style_ & LS_EXTENDEDSEL; }
    bool ownerDraw() const { return style_ & LS_OWNERDRAW; }
    int count() const { return static_cast<int>(items_.size()); }

    // Worked out on first use and kept; 0 means not known yet. An owner-drawn list takes the
    // owner's answer if it is positive, else the font's height plus 2. The result is at least 1,
    // so callers may divide by it.
    int itemHeight()
    {
        if (itemHeight_ <= 0) {
            itemHeight_ = fontMetrics().height() + 2;
            if (ownerDraw()) {
                MRESULT r = askMeasure(0);
                if (SHORT1FROMMR(r) > 0)
                    itemHeight_ = SHORT1FROMMR(r);
            }
        }
        return itemHeight_;
    }

    // Sends the question to the owner and waits for the answer: height in the low half, width in
    // the high half. Without an owner the answer is 0, which itemHeight() ignores.
    MRESULT askMeasure(int index)
    {
        HWND owner = WinQueryWindow(hwnd, QW_OWNER);
        if (!owner)
            return 0;
        return WinSendMsg(owner, WM_MEASUREITEM, MPFROMSHORT(WinQueryWindowUShort(hwnd, QWS_ID)),
                          MPFROMSHORT(index));
    }

    // Keeps the widest line seen so far, for the horizontal scroll bar. The value only grows here;
    // removeAll() starts it again from 0.
    void noteWidth(int index)
    {
        if (!(style_ & LS_HORZSCROLL))
            return;
        int w;
        if (ownerDraw())
            w = SHORT2FROMMR(askMeasure(index));
        else
            w = fontMetrics().horizontalAdvance(textFromBytes(items_[index].text)) + 6;
        if (w > extent_) {
            extent_ = w;
            scheduleBars();
        }
    }

    // Returns the position the item got, or LIT_MEMERROR when the list is full. A sort request
    // finds its place by text; another negative position, or one past the end, appends.
    MRESULT insert(SHORT at, const std::string& text)
    {
        if (count() >= kMaxItems)
            return LIT_MEMERROR;
        int pos;
        if (at == LIT_SORTASCENDING || at == LIT_SORTDESCENDING)
            pos = sortedPosition(count(), [this](int i) { return items_[i].text; }, text,
                                 at == LIT_SORTDESCENDING);
        else if (at < 0 || at > count())
            pos = count();
        else
            pos = at;
        items_.insert(items_.begin() + pos, Item{text});
        // Keeps the cursor on the same item when a line is put at or above it: cursor 2 and an
        // insertion at 1 give 3. The first item of an empty list leaves it at 0, where it must
        // stay to be valid.
        if (cursor_ >= pos && count() > 1)
            ++cursor_;
        if (anchor_ >= pos && count() > 1)
            ++anchor_;
        noteWidth(pos);
        scheduleBars();
        // Appending below the visible lines changes nothing on screen but the scroll bar.
        if (pos <= lastVisible())
            viewport()->update();
        return pos;
    }

    void removeAll()
    {
        items_.clear();
        // An empty list has its cursor at 0 too, so code that indexes with the cursor must check
        // it against count() first.
        cursor_ = anchor_ = 0;
        extent_ = 0;
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
        updateBars();
        viewport()->update();
    }

    void remove(int i)
    {
        if (i < 0 || i >= count())
            return;
        items_.erase(items_.begin() + i);
        // With the cursor on the last of three items, index 2, a removal leaves two and the cursor
        // goes to 1. An emptied list puts it at 0.
        if (cursor_ >= count())
            cursor_ = std::max(0, count() - 1);
        updateBars();
        viewport()->update();
    }

    // Selects or deselects one item (LIT_NONE: every item). Single selection keeps one.
    void select(int i, bool on, bool fromUser = false)
    {
        bool changed = false;
        if (i == LIT_NONE) {
            for (auto& it : items_)
                if (it.selected != on) {
                    it.selected = on;
                    changed = true;
                }
        } else if (i >= 0 && i < count()) {
            // The old selection goes first without a message of its own, so the owner gets one
            // LN_SELECT for the whole change.
            if (on && !multiple() && !extended())
                for (int k = 0; k < count(); ++k)
                    if (k != i && items_[k].selected) {
                        items_[k].selected = false;
                        changed = true;
                    }
            if (items_[i].selected != on) {
                items_[i].selected = on;
                changed = true;
            }
            // The cursor follows a selection made by a message too, but only the user's own action
            // scrolls the list.
            if (on) {
                cursor_ = i;
                if (fromUser)
                    ensureVisible(i);
            }
        }
        viewport()->update();
        // Sent last, when the items already hold their new state, and only if something changed;
        // selecting a selected item again is silent.
        if (changed)
            notifyOwner(hwnd, LN_SELECT);
    }

    // The search starts after the given index; a negative one starts at the first item. With items
    // 2 and 5 selected, -1 gives 2, 2 gives 5 and 5 gives LIT_NONE, which is how a program walks
    // through a multiple selection.
    int nextSelected(int start) const
    {
        for (int i = start < 0 ? 0 : start + 1; i < count(); ++i)
            if (items_[i].selected)
                return i;
        return LIT_NONE;
    }

    // The index at the lower edge of the window. Unscrolled, 100 pixels of 20-pixel lines give 5,
    // one past the last full line, so insert() may repaint once too often but does not miss a
    // visible line.
    int lastVisible()
    {
        int h = itemHeight();
        return (verticalScrollBar()->value() + viewport()->height()) / h;
    }

    void setTop(int i)
    {
        // The bars may still wait for the timer after insertions, and setValue() would cut the
        // position to their old range.
        updateBars();
        verticalScrollBar()->setValue(std::clamp(i, 0, std::max(0, count() - 1)) * itemHeight());
    }
    int top() { return verticalScrollBar()->value() / std::max(1, itemHeight()); }

    std::vector<Item> items_;
    int itemHeight_ = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(viewport());
        int h = itemHeight();
        int y0 = verticalScrollBar()->value();
        int x0 = horizontalScrollBar()->value();
        int vh = viewport()->height();
        int first = y0 / h;
        int width = std::max(viewport()->width(), extent_);
        // A space for this one paint: it lives on the stack and borrows the painter, so that the
        // owner can draw through the usual calls with its handle.
        PresSpace ps;
        ps.painter = &p;
        ps.font = font();
        ps.height = vh;
        HPS hps = registerSpace(&ps);
        HWND owner = WinQueryWindow(hwnd, QW_OWNER);
        for (int i = first; i < count() && (i * h - y0) < vh; ++i) {
            int top = i * h - y0;
            QRect r(-x0, top, width, h);
            bool sel = items_[i].selected;
            bool drawn = false;
            if (ownerDraw() && owner) {
                OWNERITEM oi;
                oi.hwnd = hwnd;
                oi.hps = hps;
                oi.fsState = sel;
                oi.fsStateOld = FALSE;
                // From Qt's inclusive, downward rectangle to PM's. In a window 100 high, a line at
                // 20 with height 16 ends at 35 and becomes yBottom 64, yTop 80; toQt() turns it
                // back into the same pixels.
                oi.rclItem = RECTL{r.left(), vh - r.bottom() - 1, r.right() + 1, vh - r.top()};
                oi.idItem = i;
                oi.hItem = items_[i].handle;
                // Reset for each line, so colours the owner set for the one before do not carry
                // over.
                ps.fore = CLR_DEFAULT;
                ps.back = CLR_DEFAULT;
                ps.rgb = false;
                // The owner draws with this same painter; save and restore keep its settings from
                // the lines below.
                p.save();
                drawn = WinSendMsg(owner, WM_DRAWITEM,
                                   MPFROMSHORT(WinQueryWindowUShort(hwnd, QWS_ID)), MPFROMP(&oi)) != 0;
                p.restore();
                // An owner that showed the selection itself makes the two states equal. If it left
                // them alone, a selected line still differs from the FALSE set above and is
                // inverted here: XOR with white turns each colour into its opposite.
                if (drawn && oi.fsState != oi.fsStateOld) {
                    p.save();
                    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
                    p.fillRect(r, Qt::white);
                    p.restore();
                }
            }
            // Reached without an owner, without owner drawing, or when the owner answered 0.
            if (!drawn) {
                const QPalette& pal = palette();
                p.fillRect(r, sel ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
                p.setPen(sel ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
                p.drawText(r.adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                           textFromBytes(items_[i].text));
            }
            if (i == cursor_ && hasFocus()) {
                QPen pen(palette().color(QPalette::Text));
                pen.setStyle(Qt::DotLine);
                p.setPen(pen);
                // Not moved by the horizontal scroll position, so the focus rectangle always spans
                // the visible width. The outline covers one pixel more than the rectangle's size,
                // hence the two subtractions.
                p.drawRect(QRect(0, top, viewport()->width() - 1, h - 1));
            }
        }
        // Must come before the space leaves the stack, or its handle would lead to a dead object.
        unregisterSpace(&ps);
    }

    void resizeEvent(QResizeEvent* e) override
    {
        QAbstractScrollArea::resizeEvent(e);
        updateBars();
    }

    // A list of extended selection that has lines but none selected selects its cursor line, so
    // that Enter opens it at once: when it takes the focus, and at Enter when it had the focus
    // already while its lines came.
    void selectCursorIfNone()
    {
        if (!extended() || count() == 0 || nextSelected(LIT_NONE) != LIT_NONE)
            return;
        select(std::clamp(cursor_, 0, count() - 1), true, true);
    }

    // The focus rectangle is drawn only while the list has the focus.
    void focusInEvent(QFocusEvent* e) override
    {
        QAbstractScrollArea::focusInEvent(e);
        selectCursorIfNone();
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QAbstractScrollArea::focusOutEvent(e);
        viewport()->update();
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        setFocus(Qt::MouseFocusReason);
        if (e->button() != Qt::LeftButton)
            return;
        // Window position plus scroll position gives the pixel in the whole list: 50 down,
        // scrolled by 40, with lines of 20, is item 4.
        int i = (static_cast<int>(e->position().y()) + verticalScrollBar()->value()) / itemHeight();
        if (i < 0 || i >= count())
            return;
        bool ctrl = e->modifiers() & Qt::ControlModifier;
        bool shift = e->modifiers() & Qt::ShiftModifier;
        // Plain multiple selection toggles the line. In extended selection Shift selects from the
        // anchor, and Ctrl with it keeps what was selected elsewhere; Ctrl alone toggles. Shift
        // leaves the anchor in place, so the next Shift click spans from the same line.
        if (multiple() && !extended()) {
            select(i, !items_[i].selected, true);
        } else if (extended() && shift) {
            selectRange(anchor_, i, !ctrl);
        } else if (extended() && ctrl) {
            anchor_ = i;
            select(i, !items_[i].selected, true);
        } else {
            anchor_ = i;
            selectOnly(i);
        }
        // Needed for selectOnly() and selectRange(), which leave the cursor alone, and for a line
        // that was just deselected.
        cursor_ = i;
        viewport()->update();
    }

    // The first press of the pair has already set the selection; handling it again here would undo
    // a toggle.
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        int i = (static_cast<int>(e->position().y()) + verticalScrollBar()->value()) / itemHeight();
        if (e->button() == Qt::LeftButton && i >= 0 && i < count())
            notifyOwner(hwnd, LN_ENTER);
    }

public:
    // Returns true when the key is used up. Movement keys first work out a target, which is
    // brought into range and applied below the switch.
    bool nativeKey(QKeyEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        // One line less than fits, so a line of the old page stays in view: 100 pixels with lines
        // of 20 move by 4. A very low window still moves by 1.
        int page = std::max(1, viewport()->height() / itemHeight() - 1);
        int to = -1;
        switch (e->key()) {
        case Qt::Key_Up: to = cursor_ - 1; break;
        case Qt::Key_Down: to = cursor_ + 1; break;
        case Qt::Key_PageUp: to = cursor_ - page; break;
        case Qt::Key_PageDown: to = cursor_ + page; break;
        case Qt::Key_Home: to = 0; break;
        case Qt::Key_End: to = count() - 1; break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Comes before LN_ENTER, so that an owner asking for the selection finds one. Enter is
            // reported for an empty list as well.
            selectCursorIfNone();
            notifyOwner(hwnd, LN_ENTER);
            return true;
        case Qt::Key_Space:
            if (cursor_ < count() && (multiple() || extended())) {
                anchor_ = cursor_;
                select(cursor_, !items_[cursor_].selected, true);
            }
            return true;
        case Qt::Key_Left:
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() - 10);
            return true;
        case Qt::Key_Right:
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + 10);
            return true;
        default: return false;
        }
        // Without this, clamp would get an upper bound of -1 below its lower bound of 0, which is
        // undefined.
        if (count() == 0)
            return true;
        to = std::clamp(to, 0, count() - 1);
        bool shift = e->modifiers() & Qt::ShiftModifier;
        bool ctrl = e->modifiers() & Qt::ControlModifier;
        // Extended selection: moving selects the line (Shift extends from the anchor, Ctrl moves
        // the cursor alone); plain multiple selection only moves the cursor, Space selects.
        if (extended() && shift) {
            selectRange(anchor_, to, true);
        } else if (extended() && ctrl) {
            // the cursor moves, the selection stays
        } else if (extended() || !multiple()) {
            anchor_ = to;
            selectOnly(to);
        }
        cursor_ = to;
        ensureVisible(to);
        viewport()->update();
        return true;
    }

private:
    // Sets all items in one pass and reports once, or not at all if the selection was already just
    // this line.
    void selectOnly(int i)
    {
        bool changed = false;
        for (int k = 0; k < count(); ++k) {
            bool want = k == i;
            if (items_[k].selected != want) {
                items_[k].selected = want;
                changed = true;
            }
        }
        viewport()->update();
        if (changed)
            notifyOwner(hwnd, LN_SELECT);
    }

    // Both ends are included and may come in either order. Only existing items are visited, so an
    // anchor past the end does no harm.
    void selectRange(int a, int b, bool clearOthers)
    {
        if (a > b)
            std::swap(a, b);
        bool changed = false;
        for (int k = 0; k < count(); ++k) {
            bool in = k >= a && k <= b;
            bool want = in || (!clearOthers && items_[k].selected);
            if (items_[k].selected != want) {
                items_[k].selected = want;
                changed = true;
            }
        }
        viewport()->update();
        if (changed)
            notifyOwner(hwnd, LN_SELECT);
    }

    void ensureVisible(int i)
    {
        // The range must be current before the position is set; see setTop().
        updateBars();
        int h = itemHeight();
        int y = i * h, v = verticalScrollBar()->value(), vh = viewport()->height();
        if (y < v)
            verticalScrollBar()->setValue(y);
        else if (y + h > v + vh)
            verticalScrollBar()->setValue(wholeLines(y + h - vh));
    }

    // A scroll position in whole lines, rounded up: the top line is never cut, the bottom one may
    // be when the window's height is no multiple of a line.
    int wholeLines(int pixels)
    {
        const int h = std::max(1, itemHeight());
        return pixels <= 0 ? 0 : (pixels + h - 1) / h * h;
    }

    // A worker appending thousands of lines would repaint the scroll bars for each; once per
    // frame is enough.
    void scheduleBars()
    {
        // A running timer is not started again, so a steady stream of insertions still updates the
        // bars at intervals instead of putting it off to the end.
        if (!barTimer_.isActive())
            barTimer_.start();
    }

    void updateBars()
    {
        // The work is done now, so a waiting update is dropped.
        barTimer_.stop();
        int h = itemHeight();
        int total = count() * h;
        // The end of the range is a whole line too: ten lines of 20 in a window of 110 exceed it
        // by 90, so the range ends at 100 and the last line has 10 empty pixels below it.
        verticalScrollBar()->setRange(0, wholeLines(total - viewport()->height()));
        verticalScrollBar()->setSingleStep(h);
        verticalScrollBar()->setPageStep(std::max(h, viewport()->height() - h));
        horizontalScrollBar()->setRange(0, std::max(0, extent_ - viewport()->width()));
        horizontalScrollBar()->setPageStep(viewport()->width());
        horizontalScrollBar()->setSingleStep(10);
    }

    ULONG style_;
    QTimer barTimer_;
    // The line the keyboard acts on and the focus rectangle marks; it need not be selected.
    int cursor_ = 0;
    // The fixed end of a Shift selection; a plain or Ctrl click, a plain move and Space set it.
    int anchor_ = 0;
    int extent_ = 0;
};

}  // namespace

Control* createListBox(const CreateInfo& info)
{
    return new ListBox(info);
}

MRESULT listBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // A window whose widget is not a ListBox gets the default handling for each message.
    auto* l = dynamic_cast<ListBox*>(widgetOf(hwnd));
    if (!l)
        return controlDefProc(hwnd, msg, mp1, mp2);
    SHORT index = SHORT1FROMMP(mp1);
    auto valid = [l](int i) { return i >= 0 && i < l->count(); };
    switch (msg) {
    case LM_INSERTITEM:
        return l->insert(index, mp2 ? static_cast<const char*>(PVOIDFROMMP(mp2)) : "");
    case LM_DELETEITEM:
        l->remove(index);
        return l->count();
    case LM_DELETEALL:
        l->removeAll();
        return TRUE;
    case LM_QUERYITEMCOUNT: return l->count();
    case LM_SELECTITEM:
        if (index != LIT_NONE && !valid(index))
            return FALSE;
        // Goes without fromUser, so a program's selection does not scroll the list, but the owner
        // is still told.
        l->select(index, SHORT1FROMMP(mp2) != 0);
        return TRUE;
    case LM_QUERYSELECTION: return l->nextSelected(index);
    case LM_SETITEMHANDLE:
        if (!valid(index))
            return FALSE;
        l->items_[index].handle = static_cast<ULONG>(mp2);
        return TRUE;
    case LM_QUERYITEMHANDLE: return valid(index) ? l->items_[index].handle : 0;
    case LM_SETITEMTEXT:
        if (!valid(index))
            return FALSE;
        l->items_[index].text = mp2 ? static_cast<const char*>(PVOIDFROMMP(mp2)) : "";
        l->viewport()->update();
        return TRUE;
    case LM_QUERYITEMTEXTLENGTH:
        return valid(index) ? static_cast<MRESULT>(l->items_[index].text.size()) : LIT_ERROR;
    case LM_QUERYITEMTEXT: {
        // The size includes the closing zero: with 5, "window" is copied as "wind" and the result
        // is 4.
        SHORT max = SHORT2FROMMP(mp1);
        auto* buf = static_cast<char*>(PVOIDFROMMP(mp2));
        if (!buf || max <= 0)
            return 0;
        // Emptied before the index is checked, so a wrong index leaves an empty string and not old
        // contents.
        buf[0] = 0;
        if (!valid(index))
            return 0;
        const std::string& t = l->items_[index].text;
        std::size_t n = std::min<std::size_t>(t.size(), static_cast<std::size_t>(max - 1));
        std::memcpy(buf, t.data(), n);
        buf[n] = 0;
        return static_cast<MRESULT>(n);
    }
    case LM_SEARCHSTRING: {
        USHORT flags = USHORT1FROMMP(mp1);
        SHORT start = SHORT2FROMMP(mp1);
        std::string needle = mp2 ? static_cast<const char*>(PVOIDFROMMP(mp2)) : "";
        int n = l->count();
        // The search starts after the given item, wraps round and looks at that item last: start 3
        // of 5 visits 4, 0, 1, 2, 3. A start outside the list begins at 0. An empty list never
        // enters the loop, so the remainder by n is not taken with 0.
        int first = (start < 0 || start >= n) ? 0 : start + 1;
        for (int k = 0; k < n; ++k) {
            int i = (first + k) % n;
            if (itemMatches(l->items_[i].text, needle, flags))
                return i;
        }
        return LIT_NONE;
    }
    case LM_SETTOPINDEX:
        l->setTop(index);
        return TRUE;
    case LM_QUERYTOPINDEX: return l->count() ? l->top() : LIT_NONE;
    case LM_SETITEMHEIGHT:
        l->itemHeight_ = std::max(1, static_cast<int>(LONGFROMMP(mp1)));
        l->viewport()->update();
        return TRUE;
    case WM_PRESPARAMCHANGED:
        // The font may have changed, so the kept height is dropped, also one set by
        // LM_SETITEMHEIGHT; itemHeight() works it out again at its next use.
        l->itemHeight_ = 0;
        return controlDefProc(hwnd, msg, mp1, mp2);
    default: return controlDefProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pm::detail
