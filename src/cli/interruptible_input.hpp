#pragma once

#include <array>
#include <streambuf>

// Standard input for a command: the bytes of descriptor 0, which end as at the end of the input
// once an interrupt came, also while a pipe or a terminal keeps the reader waiting.
struct InterruptibleInput : std::streambuf {
    InterruptibleInput() = default;
    int_type underflow() override;
    std::streamsize showmanyc() override;  // bytes that a read would give at once, as far as known

    std::array<char, 1 << 16> bytes{};  // what the last read gave
};
