// Stands in for the desktop session's start as the shell sees it; relies on the environment and stdio.
#include "guistart.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool set(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

bool hasArgument(int argc, const char* const* argv, const char* wanted)
{
    for (int i = 1; i < argc; ++i)
        if (argv[i] && std::strcmp(argv[i], wanted) == 0)
            return true;
    return false;
}

// The toolkit platform named by -platform (the last one given) or QT_QPA_PLATFORM, or "".
std::string namedPlatform(int argc, const char* const* argv)
{
    std::string named;
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i] && argv[i + 1] && (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0))
            named = argv[i + 1];
    if (named.empty() && set("QT_QPA_PLATFORM"))
        named = std::getenv("QT_QPA_PLATFORM");
    return named;
}

// A closed pipe (vdl2 --help | head -1) is quiet; any other failed write is an error.
int printed(const GuiStartTexts& texts, const char* text)
{
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    if (std::fflush(stdout) == 0 || errno == EPIPE)
        return 0;
    std::fprintf(stderr, "%s: write error: %s\n", texts.program, std::strerror(errno));
    return 2;
}

}  // namespace

int answerBeforeSession(int argc, const char* const* argv, const GuiStartTexts& texts)
{
    if (hasArgument(argc, argv, "--help"))
        return printed(texts, texts.help);
    if (hasArgument(argc, argv, "--version"))
        return printed(texts, texts.version);
    // X11 and Wayland need a session; the others (offscreen, vnc, linuxfb, ...) do not.
    const std::string platform = namedPlatform(argc, argv);
    const bool needsSession = platform.empty() || platform.rfind("xcb", 0) == 0 || platform.rfind("wayland", 0) == 0;
    if (needsSession && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "%s\n", texts.noDisplay);
        return 2;
    }
    return -1;
}
