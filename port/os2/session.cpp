// Stands in for DosQueryAppType, DosStartSession and the search along PATH; relies on the shared
// program start of port/dos.
#include "os2session.h"

#include "dos.h"
#include "program.h"

#include <atomic>

namespace {

// Works out what kind of program a name stands for, starts programs and finds a program's path, by
// passing the work to the dos functions and translating their kinds and codes. A program is
// resolved with queryProgram before it is started, so a name that fails there returns its error
// and nothing runs. Results are cleared before the steps that can fail, so after an error the
// caller finds zero or an empty path, not an old value.
std::uint32_t typeFlags(dos::ProgramKind kind)
{
    switch (kind) {
    case dos::ProgramKind::Gui:
    case dos::ProgramKind::Editor:
        return APPTYPE_WINDOWAPI;
    case dos::ProgramKind::Dos:
        return APPTYPE_DOS;
    case dos::ProgramKind::Text:
        break;
    }
    return APPTYPE_WINDOWCOMPAT;
}

// A session type without a case of its own is not refused; it maps to ByKind.
dos::StartMode modeOf(std::uint16_t sessionType)
{
    switch (sessionType) {
    case SSF_TYPE_PM:
        return dos::StartMode::Direct;
    case SSF_TYPE_WINDOWABLEVIO:
        return dos::StartMode::Terminal;
    case SSF_TYPE_WINDOWEDVDM:
        return dos::StartMode::DosEmulator;
    default:
        return dos::StartMode::ByKind;
    }
}

}  // namespace

std::uint32_t DosQueryAppType(const char* name, std::uint32_t* flags)
{
    *flags = 0;
    dos::Program program;
    int rc = dos::queryProgram(name ? name : "", &program);
    if (rc)
        return std::uint32_t(rc);
    *flags = typeFlags(program.kind);
    return 0;
}

std::uint32_t DosStartSession(const STARTDATA* start, std::uint32_t* sessionId,
                              std::uint32_t* processId)
{
    if (sessionId)
        *sessionId = 0;
    if (processId)
        *processId = 0;
    if (!start || !start->PgmName)
        return std::uint32_t(dos::kFileNotFound);
    dos::Program program;
    if (int rc = dos::queryProgram(start->PgmName, &program))
        return std::uint32_t(rc);
    dos::StartOptions options;
    options.title = start->PgmTitle ? start->PgmTitle : "";
    options.mode = modeOf(start->SessionType);
    options.keepOpen = (start->PgmControl & SSF_CONTROL_KEEPOPEN) != 0;
    std::vector<std::string> args;
    if (start->PgmArgs) {
        for (const char* const* a = start->PgmArgs; *a; ++a)
            args.emplace_back(*a);
    } else if (start->PgmInputs) {
        args = dos::splitArguments(start->PgmInputs);
    }
    int pid = 0;
    if (int rc = dos::startProgram(program, args, options, &pid))
        return std::uint32_t(rc);
    static std::atomic<std::uint32_t> lastSession{0};
    if (sessionId)
        *sessionId = ++lastSession;
    if (processId)
        *processId = std::uint32_t(pid);
    return 0;
}

namespace os2 {

int searchPath(std::string_view name, std::string* fullPath)
{
    fullPath->clear();
    std::string host;
    if (int rc = dos::findProgram(name, &host))
        return rc == dos::kInvalidDrive ? dos::kFileNotFound : rc;
    // A program whose host path has no DOS form counts as not found, and the path is emptied
    // whatever the conversion wrote.
    if (dos::dosPathFromHost(host, fullPath) != dos::kOk) {
        fullPath->clear();
        return dos::kFileNotFound;
    }
    return 0;
}

}  // namespace os2
