// Stands in for WinExec; relies on port/dos's program start (quoting rule, never a shell).
#include "internal.h"

#include "dos.h"
#include "program.h"

namespace win16 {
namespace {

std::function<UINT(const char*, int)>& execHook()
{
    static std::function<UINT(const char*, int)> hook;
    return hook;
}

}  // namespace

UINT WinExec(const char* commandLine, int show)
{
    if (!commandLine)
        return 2;
    if (execHook())
        return execHook()(commandLine, show);
    std::string name, arguments;
    dos::splitCommandLine(commandLine, &name, &arguments);
    if (name.empty())
        return 2;
    int rc = dos::startProgram(name, arguments, dos::StartOptions{}, nullptr);
    switch (rc) {
    case 0:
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
    default:
        return 0;
    }
}

void setWinExecHook(std::function<UINT(const char*, int)> hook)
{
    execHook() = std::move(hook);
}

}  // namespace win16
