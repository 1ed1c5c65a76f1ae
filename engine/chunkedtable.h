// A table whose entries never move once made: fixed-size chunks reached through a fixed chunk
// directory. The request worker grows it while the main thread reads entries that are already
// published (a list line is appended only after its record is complete), so readers need no lock.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <new>

template <typename T>
class ChunkedTable {
public:
    static constexpr std::size_t kChunkSize = 1024;
    static constexpr std::size_t kChunks = 40;
    // Slots the directory can reach: above the 32,767 records of the store plus one growth step.
    static constexpr std::size_t kMaxEntries = kChunkSize * kChunks;

    ChunkedTable() = default;
    ChunkedTable(const ChunkedTable&) = delete;
    ChunkedTable& operator=(const ChunkedTable&) = delete;
    ~ChunkedTable()
    {
        for (auto& c : chunks_)
            delete[] c.load(std::memory_order_relaxed);
    }

    // Entry i; i must be below capacity().
    T& operator[](std::size_t i) { return chunk(i / kChunkSize)[i % kChunkSize]; }
    const T& operator[](std::size_t i) const { return chunk(i / kChunkSize)[i % kChunkSize]; }

    // The room the table offers: the entries that may be written.
    std::size_t capacity() const { return capacity_.load(std::memory_order_acquire); }

    // Makes room for n entries (at most kMaxEntries); entries already there stay where they are.
    // Shrinking only lowers the capacity: chunks are kept, so a reader still drawing an old entry
    // never touches freed memory. false when a chunk could not be allocated (capacity unchanged).
    bool resize(std::size_t n)
    {
        if (n > kMaxEntries)
            n = kMaxEntries;
        for (std::size_t c = 0; c * kChunkSize < n; ++c) {
            if (chunks_[c].load(std::memory_order_acquire))
                continue;
            T* fresh = new (std::nothrow) T[kChunkSize]();
            if (!fresh)
                return false;
            chunks_[c].store(fresh, std::memory_order_release);
        }
        capacity_.store(n, std::memory_order_release);
        return true;
    }

private:
    T* chunk(std::size_t c) const { return chunks_[c].load(std::memory_order_acquire); }

    std::array<std::atomic<T*>, kChunks> chunks_{};
    std::atomic<std::size_t> capacity_{0};
};
