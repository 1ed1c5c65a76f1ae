// Stands in for PM's buttons; relies on QPushButton, QCheckBox and QRadioButton.
#include "control.h"

#include "pmcontrols.h"
#include "pmwin.h"
#include "resources.h"
#include "window.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

namespace pm::detail {

namespace {

// Builds the push, check and radio button widgets and answers the messages sent to them.
// createButton picks the widget class from the primary style bits, and a click in Qt goes to
// notifyClick, which reports it to the owner. A push button's click is posted as WM_COMMAND, while
// other kinds send WM_CONTROL through notifyOwner. buttonProc acts on the Qt button behind a
// window and leaves the rest to controlDefProc, which brings keys back through nativeKey. The
// widgets start with hwnd 0, so it must be set before a click or key arrives.
void notifyClick(HWND hwnd, ULONG style)
{
    ULONG kind = style & BS_PRIMARYSTYLES;
    if (kind == BS_PUSHBUTTON) {
        HWND owner = WinQueryWindow(hwnd, QW_OWNER);
        // Posted rather than sent, so the owner acts on the command after Qt's click handling has
        // returned.
        WinPostMsg(owner, WM_COMMAND, MPFROMSHORT(WinQueryWindowUShort(hwnd, QWS_ID)),
                   MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        return;
    }
    if (kind == BS_AUTORADIOBUTTON) {
        // Radio buttons of one group: the siblings from the last WS_GROUP up to the next one.
        HWND parent = WinQueryWindow(hwnd, QW_PARENT);
        auto p = findWindow(parent);
        if (p) {
            std::vector<HWND> kids;
            {
                // The list is copied under the lock and walked without it, so the messages sent
                // below neither hold the lock nor depend on the live list staying unchanged.
                std::lock_guard<std::recursive_mutex> guard(windowLock());
                kids = p->children;
            }
            auto self = std::find(kids.begin(), kids.end(), hwnd);
            auto first = self;
            // A button that itself has WS_GROUP stops the walk at once. With children A (group),
            // B, C, D (group), a click on C goes back to A, clears A and B, and ends at D.
            while (first != kids.begin() && !(WinQueryWindowULong(*first, QWL_STYLE) & WS_GROUP))
                --first;
            for (auto it = first; it != kids.end(); ++it) {
                // The first button is exempt because its own WS_GROUP opens the group instead of
                // closing it.
                if (it != first && (WinQueryWindowULong(*it, QWL_STYLE) & WS_GROUP))
                    break;
                if (*it != hwnd &&
                    (WinQueryWindowULong(*it, QWL_STYLE) & BS_PRIMARYSTYLES) == BS_AUTORADIOBUTTON)
                    WinSendMsg(*it, BM_SETCHECK, 0, 0);
            }
        }
    }
    // For an auto radio button this comes after the siblings are cleared, so an owner that queries
    // the group in its handler sees the new state.
    notifyOwner(hwnd, BN_CLICKED);
}

// By its widget: the style bits of other classes (a static's) overlap the buttons'.
bool isCheckBox(HWND hwnd)
{
    return dynamic_cast<QCheckBox*>(widgetOf(hwnd)) != nullptr;
}

// The arrow keys move among a run of check boxes, as the platform's dialogs do within a group:
// the siblings around `hwnd` that are check boxes, up to a WS_GROUP, wrapping at the ends;
// hidden and disabled ones are passed over. False when there is no other to move to.
bool moveAmongCheckBoxes(HWND hwnd, bool forward)
{
    auto p = findWindow(WinQueryWindow(hwnd, QW_PARENT));
    if (!p)
        return false;
    std::vector<HWND> kids;
    {
        std::lock_guard<std::recursive_mutex> guard(windowLock());
        kids = p->children;
    }
    auto self = std::find(kids.begin(), kids.end(), hwnd);
    if (self == kids.end())
        return false;
    auto first = self;
    // The run includes a check box with WS_GROUP but does not go back past it, and it stops short
    // of a sibling that is no check box.
    while (first != kids.begin() && !(WinQueryWindowULong(*first, QWL_STYLE) & WS_GROUP) && isCheckBox(*(first - 1)))
        --first;
    // Starts behind `hwnd`, so its own WS_GROUP does not end the run.
    auto last = self + 1;
    while (last != kids.end() && isCheckBox(*last) && !(WinQueryWindowULong(*last, QWL_STYLE) & WS_GROUP))
        ++last;
    const std::vector<HWND> run(first, last);
    const std::size_t n = run.size();
    const std::size_t at = static_cast<std::size_t>(self - first);
    for (std::size_t step = 1; step < n; ++step) {
        // Adding n before subtracting keeps the unsigned index from wrapping below zero: with n =
        // 3, at = 0 and step = 1, moving back gives (0 + 3 - 1) % 3 = 2. Since step stays below n,
        // `hwnd` itself is not tried.
        HWND next = run[forward ? (at + step) % n : (at + n - step) % n];
        if (WinIsWindowVisible(next) && WinIsWindowEnabled(next))
            return WinSetFocus(HWND_DESKTOP, next);
    }
    return false;
}

class PushButton : public ControlWidget<QPushButton> {
public:
    PushButton(const CreateInfo& info) : ControlWidget<QPushButton>(info.parent), style_(info.style)
    {
        // An auto-default button would become the default on getting the focus, and
        // pushButtonToPress looks for the default with isDefault().
        setAutoDefault(false);
        setDefault(info.style & BS_DEFAULT);
        if (info.style & BS_ICON) {
            HPOINTER icon = 0;
            // Control data supplies the icon's handle; without it the window text names the icon.
            if (info.ctlData)
                icon = static_cast<const BTNCDATA*>(info.ctlData)->hImage;
            else
                icon = pointerFromText(info.text.c_str());
            QIcon i = iconOf(icon);
            setIcon(i);
            QList<QSize> sizes = i.availableSizes();
            setIconSize(sizes.isEmpty() ? QSize(32, 32) : sizes.first());
            // Set for icon buttons only, so a text button with BS_AUTOSIZE keeps the rectangle it
            // was given.
            autoSize_ = info.style & BS_AUTOSIZE;
        }
        // The lambda reads hwnd when the click comes, as it is still 0 during construction.
        connect(this, &QPushButton::clicked, [this] { notifyClick(hwnd, style_); });
    }
    void setText(const std::string& bytes) override
    {
        text_ = bytes;
        // An icon button's text is kept for text() but not drawn.
        if (!(style_ & BS_ICON))
            QPushButton::setText(mnemonicText(bytes));
    }
    QRect placement(const QRect& r) override
    {
        if (!autoSize_)
            return r;
        QSize s = iconSize() + QSize(10, 8);
        // Keeps the lower left corner, where PM rectangles start. A rectangle with top 100 and
        // height 20 has bottom() 119; a height of 40 gives top 119 + 1 - 40 = 80, and the bottom
        // stays at 119.
        return QRect(r.left(), r.bottom() + 1 - s.height(), s.width(), s.height());
    }
    bool autoSize_ = false;

private:
    ULONG style_;
};

class CheckButton : public ControlWidget<QCheckBox> {
public:
    CheckButton(const CreateInfo& info) : ControlWidget<QCheckBox>(info.parent), style_(info.style)
    {
        connect(this, &QCheckBox::clicked, [this] { notifyClick(hwnd, style_); });
    }
    void setText(const std::string& bytes) override
    {
        text_ = bytes;
        QCheckBox::setText(mnemonicText(bytes));
    }
    bool nativeKey(QKeyEvent* e) override
    {
        // The keypad modifier is let through because arrow keys can carry it; with Shift, Ctrl or
        // Alt the key goes to the check box itself.
        if (e->type() == QEvent::KeyPress && !(e->modifiers() & ~Qt::KeypadModifier)) {
            const int key = e->key();
            if ((key == Qt::Key_Up || key == Qt::Key_Left || key == Qt::Key_Down || key == Qt::Key_Right) &&
                moveAmongCheckBoxes(hwnd, key == Qt::Key_Down || key == Qt::Key_Right))
                return true;
        }
        return ControlWidget<QCheckBox>::nativeKey(e);
    }

protected:
    void nextCheckState() override
    {
        // A plain BS_CHECKBOX does not change on a click: its owner hears BN_CLICKED and sets the
        // state with BM_SETCHECK.
        if ((style_ & BS_PRIMARYSTYLES) == BS_AUTOCHECKBOX)
            QCheckBox::nextCheckState();
    }

private:
    ULONG style_;
};

class RadioButton : public ControlWidget<QRadioButton> {
public:
    RadioButton(const CreateInfo& info) : ControlWidget<QRadioButton>(info.parent), style_(info.style)
    {
        // Qt's own exclusivity would span the radio buttons of one parent, ignoring WS_GROUP, and
        // would refuse to uncheck the checked one, which notifyClick needs BM_SETCHECK to do.
        setAutoExclusive(false);
        connect(this, &QRadioButton::clicked, [this] { notifyClick(hwnd, style_); });
    }
    void setText(const std::string& bytes) override
    {
        text_ = bytes;
        QRadioButton::setText(mnemonicText(bytes));
    }

protected:
    void nextCheckState() override
    {
        // Checks instead of toggling, so a second click leaves the button checked.
        if ((style_ & BS_PRIMARYSTYLES) == BS_AUTORADIOBUTTON)
            setChecked(true);
    }

private:
    ULONG style_;
};

}  // namespace

Control* createButton(const CreateInfo& info)
{
    switch (info.style & BS_PRIMARYSTYLES) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX: return new CheckButton(info);
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return new RadioButton(info);
    default: {
        auto* b = new PushButton(info);
        return b;
    }
    }
}

MRESULT buttonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    auto* b = dynamic_cast<QAbstractButton*>(widgetOf(hwnd));
    switch (msg) {
    case BM_QUERYCHECK: return b && b->isChecked() ? 1 : 0;
    case BM_SETCHECK: {
        if (!b)
            return 0;
        MRESULT old = b->isChecked() ? 1 : 0;
        // Qt ignores setChecked on a button that is not checkable, as push buttons are at first.
        // setChecked does not emit clicked, so clearing siblings from notifyClick does not start
        // it again.
        b->setCheckable(true);
        b->setChecked(SHORT1FROMMP(mp1) != 0);
        return old;
    }
    case BM_CLICK:
        // Takes the same path as a user's click, including the notification; Qt does nothing here
        // for a disabled button.
        if (b)
            b->click();
        return 0;
    case BM_SETDEFAULT:
        if (auto* p = dynamic_cast<QPushButton*>(b))
            p->setDefault(SHORT1FROMMP(mp1) != 0);
        return TRUE;
    case BM_QUERYHILITE: return b && b->isDown() ? 1 : 0;
    case BM_SETHILITE:
        // Changes only the pressed look; no click is reported.
        if (b)
            b->setDown(SHORT1FROMMP(mp1) != 0);
        return 0;
    default: return controlDefProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pm::detail
