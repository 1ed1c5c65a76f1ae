// vdlc's stdout: bytes gathered into large blocks and written with write(2), line by line only
// to a terminal, so that a result shows as soon as it is found there. The first failed write
// ends all writing; the caller learns whether the reader went away (a closed pipe) or the write
// failed, and why.
#pragma once

#include <string>
#include <string_view>

class Output {
public:
    // Writes to descriptor `fd`.
    explicit Output(int fd);

    bool terminal() const { return terminal_; }
    // Appends to the block; writes the block out when it is full. False once writing failed.
    bool put(std::string_view bytes);
    // Writes what is gathered, then `bytes` straight from where they are, not through the block:
    // for large parts made elsewhere. False once writing failed.
    bool putLarge(std::string_view bytes);
    // The end of a result: to a terminal the block is written now.
    bool endOfItem();
    // Writes what is gathered. False once writing failed.
    bool flush();
    bool failed() const { return error_ != 0; }
    // The reader closed the pipe (EPIPE): nothing more is wanted.
    bool closed() const;
    // errno of the failed write, 0 while none failed.
    int error() const { return error_; }

private:
    bool writeAll(std::string_view bytes);

    int fd_;
    bool terminal_;
    int error_ = 0;
    std::string block_;
};
