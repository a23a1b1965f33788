#pragma once

// The pieces of the evidence's text files that both kinds of sentence share.

#include <string>
#include <string_view>

#include "evidence/finite_lattice.hpp"

// Lines for a person, each ended by CR LF as every text the program writes.
struct TextLines {
    std::string text;  // the lines so far
    void line(std::string_view content = {}) {
        text += content;
        text += "\r\n";
    }
};

// The text right-aligned in a field of the width.
std::string padded(std::string text, std::size_t width);

// The join table (joins) or the meet table of the lattice, with a header row and column.
void writeOperationTable(TextLines& out, const FiniteLattice& lattice, bool joins);
