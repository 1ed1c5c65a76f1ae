// Stands in for the Windows library loader (LoadLibrary, FreeLibrary, LibMain); relies on dlopen.
#include "internal.h"

#include <algorithm>
#include <cctype>
#include <dlfcn.h>
#include <limits.h>
#include <memory>
#include <unistd.h>
#include <vector>

#ifndef VANDREL_LIBDIR
#define VANDREL_LIBDIR "lib"
#endif

namespace win16 {
namespace {

std::vector<std::unique_ptr<Module>>& libraries()
{
    static std::vector<std::unique_ptr<Module>> all;
    return all;
}

std::string programDirectory()
{
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    std::string exe(path, static_cast<std::size_t>(n));
    return exe.substr(0, exe.rfind('/'));
}

// "BWCC.DLL" -> "libbwcc.so": a library name without a directory, in lower case.
std::string sharedObjectName(std::string name)
{
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0)
        name.resize(name.size() - 4);
    return "lib" + name + ".so";
}

}  // namespace

HINSTANCE LoadLibrary(const char* name)
{
    constexpr std::uintptr_t kNotFound = 2;
    constexpr std::uintptr_t kNotALibrary = 11;
    if (!name || !*name || std::string(name).find_first_of("/\\:") != std::string::npos)
        return reinterpret_cast<HINSTANCE>(kNotFound);
    std::string file = sharedObjectName(name);
    std::string dir = programDirectory();
    void* handle = nullptr;
    // Beside the program, in its installed library directory, then on the library path.
    for (const std::string& candidate : {dir + "/" + file, dir + "/../" VANDREL_LIBDIR "/vandrel/" + file, file}) {
        if (candidate.front() == '/' && access(candidate.c_str(), R_OK) != 0)
            continue;
        handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle)
            break;
    }
    if (!handle)
        return reinterpret_cast<HINSTANCE>(kNotFound);
    auto libMain = reinterpret_cast<LibMainProc>(dlsym(handle, "LibMain"));
    libraries().push_back(std::make_unique<Module>());
    Module* module = libraries().back().get();
    module->library = handle;
    if (!libMain || libMain(&classRegistrar(module)) != 0) {
        unregisterClasses(module);
        dlclose(handle);
        libraries().pop_back();
        return reinterpret_cast<HINSTANCE>(kNotALibrary);
    }
    return module;
}

void FreeLibrary(HINSTANCE library)
{
    auto& all = libraries();
    auto it = std::find_if(all.begin(), all.end(), [library](const auto& m) { return m.get() == library; });
    if (it == all.end())
        return;
    unregisterClasses(it->get());
    // The library's code stays mapped: widgets it created may still be destroyed later.
    all.erase(it);
}

}  // namespace win16
