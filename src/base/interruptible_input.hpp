#pragma once

#include <unistd.h>

#include <array>
#include <filesystem>
#include <streambuf>

// The bytes of a descriptor for a reader that an interrupt stops: they end as at the end of the
// input once an interrupt came, also while a pipe, a FIFO or a terminal keeps the reader waiting
// and while a file that never ends (/dev/zero) is read. A failed read throws
// std::ios_base::failure with the system's error, as a file stream's buffer does.
struct InterruptibleInput : std::streambuf {
    explicit InterruptibleInput(int from = STDIN_FILENO) : descriptor(from) {}
    ~InterruptibleInput() override;  // closes a descriptor that openFile opened
    InterruptibleInput(const InterruptibleInput&) = delete;
    InterruptibleInput& operator=(const InterruptibleInput&) = delete;

    // Opens the file for reading, without waiting for the writer of a FIFO (the reading waits,
    // and an interrupt stops it). 0 when it is open, else the errno of the failure.
    int openFile(const std::filesystem::path& file);

    int_type underflow() override;
    // Bytes that a read would give at once, as far as known; -1 at the end of a regular file.
    std::streamsize showmanyc() override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

    int descriptor = STDIN_FILENO;      // read from; -1 when none
    bool owned = false;                 // opened by openFile, closed with the buffer
    std::array<char, 1 << 16> bytes{};  // what the last read gave
};
