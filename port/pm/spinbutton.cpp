// Stands in for PM's spin buttons; relies on QSpinBox. Only the bare control so far: its messages
// come with the windows that use it.
#include "control.h"

#include <QSpinBox>

namespace pm::detail {

namespace {

class SpinButton : public ControlWidget<QSpinBox> {
public:
    explicit SpinButton(const CreateInfo& info) : ControlWidget<QSpinBox>(info.parent) {}
};

}  // namespace

Control* createSpinButton(const CreateInfo& info)
{
    return new SpinButton(info);
}

MRESULT spinButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return controlDefProc(hwnd, msg, mp1, mp2);
}

}  // namespace pm::detail
