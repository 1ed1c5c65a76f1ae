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

// Builds push buttons, check boxes and radio buttons on Qt widgets and answers the BM_ messages
// sent to them. A click by the user or by BM_CLICK raises Qt's clicked signal, which leads to
// notifyClick: a push button posts WM_COMMAND to its owner, the other kinds send BN_CLICKED. An
// automatic radio button first clears the others of its group with BM_SETCHECK. That ends in
// setChecked, which raises no clicked signal, so the cleared buttons do not notify in turn.
void notifyClick(HWND hwnd, ULONG style)
{
    ULONG kind = style & BS_PRIMARYSTYLES;
    if (kind == BS_PUSHBUTTON) {
        HWND owner = WinQueryWindow(hwnd, QW_OWNER);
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
                // The list is copied under the lock and walked without it, because the messages
                // sent below run window procedures that may take time or change the children.
                std::lock_guard<std::recursive_mutex> guard(windowLock());
                kids = p->children;
            }
            auto self = std::find(kids.begin(), kids.end(), hwnd);
            auto first = self;
            // With siblings A (WS_GROUP), B, C and D (WS_GROUP), a click on C walks back to A,
            // then forward over A and B, and stops at D. Without any WS_GROUP before it, the group
            // begins at the first child.
            while (first != kids.begin() && !(WinQueryWindowULong(*first, QWL_STYLE) & WS_GROUP))
                --first;
            for (auto it = first; it != kids.end(); ++it) {
                if (it != first && (WinQueryWindowULong(*it, QWL_STYLE) & WS_GROUP))
                    break;
                if (*it != hwnd &&
                    (WinQueryWindowULong(*it, QWL_STYLE) & BS_PRIMARYSTYLES) == BS_AUTORADIOBUTTON)
                    WinSendMsg(*it, BM_SETCHECK, 0, 0);
            }
        }
    }
    notifyOwner(hwnd, BN_CLICKED);
}

class PushButton : public ControlWidget<QPushButton> {
public:
    PushButton(const CreateInfo& info) : ControlWidget<QPushButton>(info.parent), style_(info.style)
    {
        // Qt would otherwise let a dialog's push buttons become the default as they take the
        // focus; here only BS_DEFAULT and BM_SETDEFAULT decide.
        setAutoDefault(false);
        setDefault(info.style & BS_DEFAULT);
        if (info.style & BS_ICON) {
            HPOINTER icon = 0;
            if (info.ctlData)
                icon = static_cast<const BTNCDATA*>(info.ctlData)->hImage;
            else
                icon = pointerFromText(info.text.c_str());
            QIcon i = iconOf(icon);
            setIcon(i);
            QList<QSize> sizes = i.availableSizes();
            setIconSize(sizes.isEmpty() ? QSize(32, 32) : sizes.first());
            autoSize_ = info.style & BS_AUTOSIZE;
        }
        // hwnd is still 0 during construction, so the lambda captures this and reads the field at
        // the time of the click.
        connect(this, &QPushButton::clicked, [this] { notifyClick(hwnd, style_); });
    }
    void setText(const std::string& bytes) override
    {
        text_ = bytes;
        if (!(style_ & BS_ICON))
            QPushButton::setText(mnemonicText(bytes));
    }
    QRect placement(const QRect& r) override
    {
        if (!autoSize_)
            return r;
        // Keeps the lower left corner and grows upwards. For a rectangle with top 100 and height
        // 20 and a 32x32 icon, the size is 42x40 and the new top is 119 + 1 - 40 = 80.
        QSize s = iconSize() + QSize(10, 8);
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

protected:
    // A BS_CHECKBOX does not change its mark on a click; the owner gets BN_CLICKED and sets the
    // mark itself with BM_SETCHECK.
    void nextCheckState() override
    {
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
        // Qt's own exclusion would treat all radio buttons of one parent as a group, ignoring
        // WS_GROUP, and would keep BM_SETCHECK from clearing the checked one.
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
        // setChecked has no effect on a widget that is not checkable, which a push button is not
        // by default.
        b->setCheckable(true);
        b->setChecked(SHORT1FROMMP(mp1) != 0);
        return old;
    }
    case BM_CLICK:
        if (b)
            b->click();
        return 0;
    case BM_SETDEFAULT:
        if (auto* p = dynamic_cast<QPushButton*>(b))
            p->setDefault(SHORT1FROMMP(mp1) != 0);
        return TRUE;
    case BM_QUERYHILITE: return b && b->isDown() ? 1 : 0;
    case BM_SETHILITE:
        if (b)
            b->setDown(SHORT1FROMMP(mp1) != 0);
        return 0;
    default: return controlDefProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pm::detail
