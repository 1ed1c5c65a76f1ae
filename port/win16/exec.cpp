// Stands in for WinExec; relies on port/dos's program start (quoting rule, never a shell).
#include "internal.h"

#include "dos.h"
#include "program.h"

namespace win16 {
namespace {

// The hook is a static inside the function, so it exists from the first call on, even one made
// while other statics are still being set up. Empty means that programs are really started.
std::function<UINT(const std::vector<std::string>&, int)>& execHook()
{
    static std::function<UINT(const std::vector<std::string>&, int)> hook;
    return hook;
}

}  // namespace

UINT WinExec(const char* commandLine, int show)
{
    if (!commandLine)
        return 2;
    return WinExecArgs(dos::splitArguments(commandLine), show);
}

// argv[0] names the program and the rest are its arguments. A hook that is set replaces the whole
// start, and its value is returned unchanged.
UINT WinExecArgs(const std::vector<std::string>& argv, int show)
{
    if (argv.empty() || argv[0].empty())
        return 2;
    if (execHook())
        return execHook()(argv, show);
    dos::Program program;
    int rc = dos::queryProgram(argv[0], &program);
    // Starts only what the query found; a failure of either step goes through the same table
    // below.
    if (rc == 0)
        rc = dos::startProgram(program, std::vector<std::string>(argv.begin() + 1, argv.end()),
                               dos::StartOptions{}, nullptr);
    switch (rc) {
    case 0:
        // WinExec's callers take any value above 31 as success.
        return 33;
    case dos::kFileNotFound:
        return 2;
    case dos::kPathNotFound:
    case dos::kInvalidDrive:
        return 3;
    case dos::kAccessDenied:
        return 5;
    case dos::kInvalidExeSignature:
    case dos::kExeMarkedInvalid:
        return 11;
    case dos::kNoEditor:
        return EXEC_NOEDITOR;
    default:
        return 0;
    }
}

void setWinExecHook(std::function<UINT(const std::vector<std::string>& argv, int show)> hook)
{
    execHook() = std::move(hook);
}
}  // namespace win16
