// vdl2: the full edition of Vandrel.
#include "guistart.h"
#include "shelltexts.h"
#include "startup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    const int answered = answerBeforeSession(
        argc, argv, {"vdl2", shellString(IDS_HELP), shellString(IDS_VERSION), shellString(IDS_NODISPLAY)});
    if (answered >= 0)
        return answered;
    // The desktop matches the window to its menu entry by the entry's id: the window's class on
    // X11 (StartupWMClass), its app id on Wayland.
    QCoreApplication::setApplicationName(QStringLiteral("org.vandrel.vdl2"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vandrel.vdl2"));
    // Made here, from the real arguments, so that Qt takes its own options (-style, -platform,
    // -reverse) out of them before the command line is read as switches and texts.
    QApplication application(argc, argv);
    return vdl2Main(argc, argv);
}
