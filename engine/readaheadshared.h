// What the files of the read-ahead share and nothing else uses: the bounds on what the readers hold
// and take at once, a reader's stack, the readers that fit the address space (readaheadbudget.cpp),
// and the walk's short spin, then sleep, while it waits for a reader. Not for use outside them.
#pragma once

#include "readahead.h"

#include <chrono>
#include <cstddef>
#include <mutex>

// Files the readers may hold ahead of the walk (listed, not yet committed): beyond it they make no
// more listings until the walk catches up, so a huge tree costs no more memory. Levels foreseen
// beyond the second bound are listed by the walk itself.
constexpr std::size_t kMaxHeld = 16384;
constexpr std::size_t kMaxForeseen = 65536;

// Polls of a job before the request worker sleeps on it: most files are done within them, and a
// wake-up costs more than the wait.
constexpr int kSpins = 4000;

// Files a reader takes at once from a level.
constexpr std::size_t kBatch = 8;

// A reader's stack. Its deepest path, a listing or a block scan, needs a few kilobytes; the
// default of a thread (8 MiB) would be reserved for each reader, and an address-space limit
// that a search alone fits in would not hold the readers' stacks.
constexpr std::size_t kReaderStack = 512 * 1024;

// The readers that fit an address-space limit (all of them without one): the room of the
// program's own threads stays free, and half of the space left stays the walk's, so the
// read-ahead never takes what the search itself and the window need.
std::size_t readersThatFit(std::size_t wanted);

inline void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

template <class Finished, class GiveUp>
bool ReadAhead::awaitReader(const void* subject, Finished done, GiveUp giveUp)
{
    for (int i = 0; i < kSpins; ++i) {
        if (done())
            return true;
        relax();
    }
    std::unique_lock<Lock> guard(lock_);
    waitingFor_.store(subject);
    while (!done() && !giveUp())
        done_.wait_for(guard, std::chrono::milliseconds(10));
    waitingFor_.store(nullptr);
    return done();
}
