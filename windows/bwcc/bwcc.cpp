// The optional control library: a chiselled grey dialog look, shaded frames, bevelled buttons and
// check boxes with a check mark. Registers its classes when the port loads it.
#include "bwcc.h"

#include "win16dll.h"

#include "bwccbutton.h"
#include "bwcccheck.h"
#include "bwccdialogpainter.h"
#include "bwccshade.h"

namespace {

QWidget* createButton(const win16::ControlCreate& c)
{
    return new bwcc::Button(QString::fromUtf8(c.text), c.parent);
}

QWidget* createCheck(const win16::ControlCreate& c)
{
    return new bwcc::Check(QString::fromUtf8(c.text), c.parent);
}

QWidget* createShade(const win16::ControlCreate& c)
{
    return new bwcc::Shade(QString::fromUtf8(c.text), c.style & 0xF, c.parent);
}

void decorateDialog(QWidget* dialog)
{
    bwcc::DialogPainter::install(dialog);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int LibMain(win16::ClassRegistrar* registrar)
{
    if (!registrar)
        return 1;
    int rc = registrar->registerDialogClass(bwcc::kDialogClass, decorateDialog);
    rc |= registrar->registerControlClass(bwcc::kButtonClass, createButton);
    rc |= registrar->registerControlClass(bwcc::kCheckClass, createCheck);
    rc |= registrar->registerControlClass(bwcc::kShadeClass, createShade);
    return rc;
}
