// What every fuzz target shares: a private temporary tree with its own configuration directory
// (XDG_CONFIG_HOME), drive D: mapped to <tree>/d, removed again when the process ends.
#pragma once

#include "dos.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzzsupport {

inline const std::string& treeRoot()
{
    static const std::string root = [] {
        std::string base = (std::filesystem::temp_directory_path() / "vandrel-fuzz-XXXXXX").string();
        if (!mkdtemp(base.data()))
            std::abort();
        std::filesystem::create_directories(base + "/config/vandrel");
        std::filesystem::create_directories(base + "/d");
        if (FILE* map = std::fopen((base + "/config/vandrel/drives.ini").c_str(), "w")) {
            std::fprintf(map, "D=%s/d\n", base.c_str());
            std::fclose(map);
        }
        setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
        dos::reinitialise();
        static std::string removeAtExit = base;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(removeAtExit, ec);
        });
        return base;
    }();
    return root;
}

// Writes bytes to a file of the tree (relative host path); false when it could not.
inline bool writeFile(const std::string& relative, const unsigned char* data, std::size_t size)
{
    FILE* f = std::fopen((treeRoot() + "/" + relative).c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

}  // namespace fuzzsupport
