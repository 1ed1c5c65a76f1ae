// Stands in for a Windows library registering its window classes at load; relies on Qt Widgets.
//
// A library built for the port exports `extern "C" int LibMain(win16::ClassRegistrar*)`, which
// LoadLibrary calls once; the classes it registers are removed again by FreeLibrary. What a
// factory returns decides how the port treats the control: a QCheckBox is a check box, any other
// QAbstractButton a push button, anything else a static control.
#pragma once

#include "win16.h"

class QWidget;

namespace win16 {

struct ControlCreate {
    QWidget* parent;   // the dialog
    const char* text;
    int id;
    DWORD style;
};

// Creates the control's widget as a child of parent; nullptr when it cannot.
using ControlFactory = QWidget* (*)(const ControlCreate& create);
// Gives a dialog of the class its look (palette, painting); called before its controls exist.
using DialogDecorator = void (*)(QWidget* dialog);

class ClassRegistrar {
public:
    // 0 when registered; non-zero when the name is taken.
    virtual int registerControlClass(const char* name, ControlFactory factory) = 0;
    virtual int registerDialogClass(const char* name, DialogDecorator decorator) = 0;

protected:
    ~ClassRegistrar() = default;
};

using LibMainProc = int (*)(ClassRegistrar* registrar);

}  // namespace win16
