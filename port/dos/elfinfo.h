// The headers of ELF files, as the program start classifies programs by them. No Qt.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

struct ElfInfo {
    bool isElf = false;
    bool valid = false;          // a well-formed header of a known class and byte order
    bool startable = false;      // an executable, or a position-independent one with a loader
    std::uint16_t machine = 0;
    std::vector<std::string> needed;   // the libraries it names
};

// The headers of the open file `fd` (isElf false for any other file). Every read is bounded by the
// file's size: a damaged file answers, it never makes the reader read beyond it or loop.
ElfInfo readElfInfo(int fd);

// A library whose presence makes a program a windowed one (Qt GUI modules, GTK/GDK, X11/xcb,
// Wayland client, SDL, GLFW, wxWidgets, FLTK, EFL, Tk).
bool isGuiLibrary(std::string_view lib);

// Whether a program for `machine` runs here: this process's own machine, or one it runs natively.
bool machineRuns(std::uint16_t machine);

}  // namespace dos
