// Stands in for DosBeep and the millisecond counter; relies on std::chrono and a handler.
#include "os2sound.h"

#include <chrono>
#include <mutex>
#include <unistd.h>

namespace {

// Records each beep and hands it to an installed handler or else rings the terminal's bell, and
// supplies a millisecond count whose source can be replaced. One mutex guards all the shared
// state. Callbacks are copied under the lock and called after it is released, so a handler may
// itself beep or install another handler without deadlock.
struct SoundState {
    std::mutex lock;
    std::vector<os2::Beep> record;
    // Tells "no handler installed" from "an empty handler installed": the latter silences beeps,
    // the terminal's bell included.
    bool handlerSet = false;
    std::function<void(std::uint32_t, std::uint32_t)> handler;
    std::function<std::uint32_t()> msSource;
};

SoundState& sound()
{
    static SoundState s;
    return s;
}

}  // namespace

void DosBeep(std::uint32_t frequency, std::uint32_t duration)
{
    std::function<void(std::uint32_t, std::uint32_t)> handler;
    bool handlerSet;
    {
        std::lock_guard<std::mutex> guard(sound().lock);
        sound().record.push_back({frequency, duration});
        handler = sound().handler;
        handlerSet = sound().handlerSet;
    }
    if (handlerSet) {
        if (handler)
            handler(frequency, duration);
    } else if (isatty(STDERR_FILENO)) {
        (void)!write(STDERR_FILENO, "\a", 1);
    }
}

std::uint32_t DosQueryMsCount()
{
    std::function<std::uint32_t()> source;
    {
        std::lock_guard<std::mutex> guard(sound().lock);
        source = sound().msSource;
    }
    if (source)
        return source();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    // Keeps the low 32 bits, so the count wraps after about 49.7 days. Unsigned differences stay
    // right across the wrap: from 4294967290 to 4 is 10.
    return static_cast<std::uint32_t>(ms.count());
}

namespace os2 {

void setBeepHandler(std::function<void(std::uint32_t, std::uint32_t)> handler)
{
    std::lock_guard<std::mutex> guard(sound().lock);
    sound().handler = std::move(handler);
    sound().handlerSet = true;
}

namespace test {

std::vector<Beep> beeps()
{
    std::lock_guard<std::mutex> guard(sound().lock);
    return sound().record;
}

void clearBeeps()
{
    std::lock_guard<std::mutex> guard(sound().lock);
    sound().record.clear();
}

void setMsCountSource(std::function<std::uint32_t()> source)
{
    std::lock_guard<std::mutex> guard(sound().lock);
    sound().msSource = std::move(source);
}

}  // namespace test
}  // namespace os2
