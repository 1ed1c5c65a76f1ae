// Opens a file as the Edit command does (editFile with the Editor setting, E.EXE unless given),
// so that the start of the desktop's editor can be watched on a real display. Not a test.
//   dialogs_editfile FILE [EDITOR]     FILE: a DOS path or a host path
#include "launch.h"

#include "dos.h"
#include "pm.h"
#include "searchsettings.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [EDITOR]\n", argv[0]);
        return 2;
    }
    HAB hab = WinInitialize(0);
    HMQ queue = WinCreateMsgQueue(hab, 0);
    std::string path = argv[1];
    if (!path.empty() && path[0] == '/' && dos::dosPathFromHost(path, &path) != dos::kOk) {
        std::fprintf(stderr, "%s: no DOS path for %s\n", argv[0], argv[1]);
        return 2;
    }
    if (argc > 2)
        std::snprintf(Settings.Editor, sizeof Settings.Editor, "%s", argv[2]);
    std::uint32_t rc = editFile(path.c_str(), 0);
    std::printf("editFile(%s) with %s: %u\n", path.c_str(), Settings.Editor, unsigned(rc));
    WinDestroyMsgQueue(queue);
    WinTerminate(hab);
    return rc == 0 ? 0 : 1;
}
