// Stands in for the platform's program start over fork/execve; relies on dos.h for paths.
#include "program.h"

#include "dos.h"

namespace dos {

int findProgram(std::string_view, std::string* host)
{
    host->clear();
    return kFileNotFound;
}

int queryProgram(std::string_view, Program* program)
{
    *program = Program{};
    return kFileNotFound;
}

std::vector<std::string> splitArguments(std::string_view) { return {}; }

void splitCommandLine(std::string_view commandLine, std::string* name, std::string* arguments)
{
    *name = std::string(commandLine);
    arguments->clear();
}

int startProgram(const Program&, const std::vector<std::string>&, const StartOptions&, int*)
{
    return kStartFailed;
}

int startProgram(std::string_view, std::string_view, const StartOptions&, int*)
{
    return kStartFailed;
}

namespace test {
void setTerminal(std::optional<std::vector<std::string>>) {}
void setEditor(std::optional<std::vector<std::string>>) {}
void setDosEmulator(std::optional<std::vector<std::string>>) {}
std::vector<std::string> lastStartCommand() { return {}; }
}  // namespace test

}  // namespace dos
