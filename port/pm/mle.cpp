// Stands in for PM's multi-line editor; relies on QPlainTextEdit. Only the bare control so far: its messages
// come with the windows that use it.
#include "control.h"

#include <QPlainTextEdit>

namespace pm::detail {

namespace {

class Mle : public ControlWidget<QPlainTextEdit> {
public:
    explicit Mle(const CreateInfo& info) : ControlWidget<QPlainTextEdit>(info.parent) {}
};

}  // namespace

Control* createMle(const CreateInfo& info)
{
    return new Mle(info);
}

MRESULT mleProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return controlDefProc(hwnd, msg, mp1, mp2);
}

}  // namespace pm::detail
