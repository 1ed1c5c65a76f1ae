// Stands in for PM's numeric spin buttons; relies on QSpinBox and WM_CONTROL to the owner.
#include "control.h"

#include "pmcontrols.h"
#include "pmwin.h"
#include "window.h"

#include <QLineEdit>
#include <QSpinBox>

namespace pm::detail {

namespace {

class SpinButton : public ControlWidget<QSpinBox> {
public:
    explicit SpinButton(const CreateInfo& info) : ControlWidget<QSpinBox>(info.parent)
    {
        setRange(0, 100);
        setAlignment((info.style & SPBS_JUSTRIGHT) ? Qt::AlignRight : Qt::AlignLeft);
        setReadOnly(info.style & SPBS_READONLY);
        setAccelerated(info.style & SPBS_FASTSPIN);
        // Every change of the number, typed, spun, set or forced by new limits, is one notice.
        connect(this, &QSpinBox::valueChanged, [this] { notifyOwner(hwnd, SPBN_CHANGE); });
    }
    // The number as the field shows it now; false when the text is no number within the limits.
    bool shownValue(int* value) const
    {
        QString t = lineEdit()->text().trimmed();
        bool ok = false;
        int v = t.toInt(&ok);
        if (!ok || v < minimum() || v > maximum())
            return false;
        *value = v;
        return true;
    }
    // Shows the value held, dropping typed text that was not taken.
    void showHeld() { lineEdit()->setText(textFromValue(value())); }
};

SpinButton* spinOf(HWND hwnd)
{
    return dynamic_cast<SpinButton*>(widgetOf(hwnd));
}

}  // namespace

Control* createSpinButton(const CreateInfo& info)
{
    return new SpinButton(info);
}

MRESULT spinButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case SPBM_SETLIMITS: {
        SpinButton* s = spinOf(hwnd);
        if (!s)
            return FALSE;
        LONG upper = LONGFROMMP(mp1), lower = LONGFROMMP(mp2);
        if (upper < lower)
            return FALSE;
        s->setRange(lower, upper);
        return TRUE;
    }
    case SPBM_QUERYLIMITS: {
        SpinButton* s = spinOf(hwnd);
        if (!s)
            return FALSE;
        if (auto* p = static_cast<LONG*>(PVOIDFROMMP(mp1)))
            *p = s->maximum();
        if (auto* p = static_cast<LONG*>(PVOIDFROMMP(mp2)))
            *p = s->minimum();
        return TRUE;
    }
    case SPBM_SETCURRENTVALUE: {
        SpinButton* s = spinOf(hwnd);
        if (!s)
            return FALSE;
        s->setValue(LONGFROMMP(mp1));
        // Typed text that was not taken yet gives way to the value set.
        s->showHeld();
        return TRUE;
    }
    case SPBM_QUERYVALUE: {
        SpinButton* s = spinOf(hwnd);
        if (!s)
            return FALSE;
        int v = 0;
        bool valid = s->shownValue(&v);
        USHORT how = USHORT2FROMMP(mp2);
        if (valid && how != SPBQ_DONOTUPDATE)
            s->setValue(v);
        else if (!valid && how == SPBQ_ALWAYSUPDATE)
            s->showHeld();
        if (!valid && how != SPBQ_ALWAYSUPDATE)
            return FALSE;
        if (!valid)
            v = s->value();
        if (auto* p = static_cast<LONG*>(PVOIDFROMMP(mp1)))
            *p = v;
        return TRUE;
    }
    case SPBM_SPINUP:
    case SPBM_SPINDOWN: {
        SpinButton* s = spinOf(hwnd);
        if (!s)
            return FALSE;
        int steps = std::max(1, static_cast<int>(LONGFROMMP(mp1)));
        s->stepBy(msg == SPBM_SPINUP ? steps : -steps);
        return TRUE;
    }
    default: return controlDefProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pm::detail
