// Stands in for PM's table of public window classes; relies on this directory's control kinds.
#include "control.h"
#include "frame.h"
#include "menu.h"

#include <cstring>
#include <iterator>

namespace pm::detail {

namespace {

// Lists the window classes by name, each with its default procedure, creation function and window
// words, and looks a name up among them. Some entries have a null creation function, so a caller
// must test it before calling.
const ControlKind kKinds[] = {
    {WC_FRAME, frameProc, createFrameControl, 4},
    {WC_STATIC, staticProc, createStatic, 0},
    {WC_BUTTON, buttonProc, createButton, 0},
    {WC_ENTRYFIELD, entryFieldProc, createEntryField, 0},
    {WC_COMBOBOX, comboBoxProc, createComboBox, 0},
    {WC_LISTBOX, listBoxProc, createListBox, 0},
    {WC_MLE, mleProc, createMle, 0},
    {WC_NOTEBOOK, notebookProc, createNotebook, 0},
    {WC_SPINBUTTON, spinButtonProc, createSpinButton, 0},
    {WC_MENU, menuProc, nullptr, 0},
    {WC_TITLEBAR, controlDefProc, nullptr, 0},
};

}  // namespace

// Names must match exactly, case included. The result points into the static table, so it stays
// valid and is not to be freed.
const ControlKind* findControlKind(const std::string& className)
{
    for (const ControlKind& k : kKinds)
        if (className == k.className)
            return &k;
    return nullptr;
}

}  // namespace pm::detail
