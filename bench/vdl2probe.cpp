// vdl_probe_vdl2: vdl2 itself, started with the command line it is given, for timing its first
// search from outside. When the main window has handled the end of that search (the second
// UM_SEARCHSTATE: by then every line of the result has been handed to the list, which takes them
// synchronously), it prints one line to stdout and ends at once, without closing its windows or
// storing its settings:
//
//   searched MS began B records R lines L matches M files F names N
//
// MS are the milliseconds from the start of main, B those to the start of the search (the first
// UM_SEARCHSTATE handled, seen within 0.2 ms; -1 when missed); F the files searched (or listed),
// N the files with matches. Run it with QT_QPA_PLATFORM=offscreen and a configuration directory of its own: on
// a first start it takes the suggested profile directory, as a user who presses OK in the first
// start's dialog does.
#include "application.h"
#include "appstate.h"
#include "matchstore.h"
#include "messagecodes.h"
#include "profilelocation.h"
#include "profilesettings.h"
#include "startup.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv)
{
    const auto start = std::chrono::steady_clock::now();
    if (!readIniPath(kAppName))
        takeProfileDirectory(kAppName, suggestedProfileDirectory().c_str());
    pm::detail::watchMessage(0, UM_SEARCHSTATE);
    std::thread([start] {
        const auto since = [start] {
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        };
        double began = -1;
        for (unsigned seen; (seen = pm::detail::watchedCount()) < 2;) {
            if (seen == 1 && began < 0)
                began = since();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const double ms = since();
        std::printf("searched %.1f began %.1f records %d lines %d matches %u files %u names %d\n", ms, began,
                    App.RecordCount, App.ListCount, App.MatchCount, App.FileCount, NameCount);
        std::fflush(stdout);
        std::_Exit(0);
    }).detach();
    QGuiApplication::setDesktopFileName(QStringLiteral("vdl2"));
    return vdl2Main(argc, argv);
}
