// Stands in for PM's notebook; relies on QTabWidget. Only the bare control so far: its messages
// come with the windows that use it.
#include "control.h"

#include <QTabWidget>

namespace pm::detail {

namespace {

class Notebook : public ControlWidget<QTabWidget> {
public:
    explicit Notebook(const CreateInfo& info) : ControlWidget<QTabWidget>(info.parent) {}
};

}  // namespace

Control* createNotebook(const CreateInfo& info)
{
    return new Notebook(info);
}

MRESULT notebookProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return controlDefProc(hwnd, msg, mp1, mp2);
}

}  // namespace pm::detail
