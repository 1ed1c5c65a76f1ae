// Stands in for the OS/2 sound and clock services (DosBeep, the millisecond counter); relies on
// the C++ clock and on a beep handler that the window layer installs.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// Sounds a tone. Every call is recorded for tests; it is audible through the installed handler
// (the window layer installs the desktop's beep), else as the terminal bell when stderr is one.
void DosBeep(std::uint32_t frequency, std::uint32_t duration);

// Milliseconds since an arbitrary start; wraps around at 2^32 like the system's counter.
std::uint32_t DosQueryMsCount();

namespace os2 {

struct Beep {
    std::uint32_t frequency;
    std::uint32_t duration;
    bool operator==(const Beep&) const = default;
};

// Replaces what makes a beep audible; an empty function silences beeps (they are still recorded).
void setBeepHandler(std::function<void(std::uint32_t frequency, std::uint32_t duration)> handler);

namespace test {
// Beeps since the last clear, oldest first.
std::vector<Beep> beeps();
void clearBeeps();
// Makes DosQueryMsCount answer from a function (null restores the clock).
void setMsCountSource(std::function<std::uint32_t()> source);
}  // namespace test

}  // namespace os2
