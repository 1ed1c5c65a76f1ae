/*
 * Gathers bytes in block_ and passes them to write(2); the first errno stays in error_, after
 * which put and writeAll refuse, so callers may check once at the end.
 */
#include "output.h"

#include <cerrno>
#include <unistd.h>

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

}  // namespace

Output::Output(int fd) : fd_(fd), terminal_(isatty(fd) == 1)
{
    block_.reserve(kBlockSize + 4096);
}

bool Output::put(std::string_view bytes)
{
    if (error_ != 0)
        return false;
    block_.append(bytes);
    return block_.size() < kBlockSize || flush();
}

bool Output::endOfItem()
{
    return !terminal_ || flush();
}

bool Output::flush()
{
    const bool ok = writeAll(block_);
    block_.clear();
    return ok;
}

bool Output::putLarge(std::string_view bytes)
{
    // Flushing first keeps the order of the output.
    return flush() && writeAll(bytes);
}

bool Output::writeAll(std::string_view bytes)
{
    if (error_ != 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take only part of the bytes, so the loop continues from done.
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error_ = errno;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return error_ == 0;
}

bool Output::closed() const
{
    return error_ == EPIPE;
}
