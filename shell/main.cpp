// vdl2: the full edition of Vandrel.
#include "startup.h"

#include <QGuiApplication>

int main(int argc, char** argv)
{
    // The desktop matches the window to its menu entry (vdl2.desktop) by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("vdl2"));
    return vdl2Main(argc, argv);
}
