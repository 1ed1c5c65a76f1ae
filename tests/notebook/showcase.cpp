// Opens the settings notebook at a page and keeps it up for a while, so that it can be looked at
// on a display: notebook_showcase PAGE [SECONDS]. The search options show two criteria set.
#include "notebook.h"

#include "pm.h"

#include "sharedrecords.h"

#include <QApplication>
#include <QTimer>

#include <cstdlib>

int main(int argc, char** argv)
{
    int page = argc > 1 ? std::atoi(argv[1]) : 1;
    int seconds = argc > 2 ? std::atoi(argv[2]) : 5;
    resetSharedRecords();
    App.CriteriaFlags = CRIT_DATEAFTER | CRIT_MAXSIZE;
    App.DateAfter = 7791;   // 15.3.1995
    App.MaxSize = 100000;
    Settings.SortOpts = 4;
    HAB hab = WinInitialize(0);
    WinCreateMsgQueue(hab, 0);
    if (!openNotebook(0, page))
        return 1;
    QTimer::singleShot(seconds * 1000, [] { closeNotebook(); qApp->quit(); });
    qApp->exec();
    return 0;
}
