#include "evidence/evidence_text.hpp"

std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

void writeOperationTable(TextLines& out, const FiniteLattice& lattice, bool joins) {
    const int n = lattice.size;
    const std::size_t width = std::to_string(n - 1).size() + 1;
    std::string header = padded(joins ? "+" : "*", width) + " |";
    for (int j = 0; j < n; ++j) header += padded(std::to_string(j), width);
    out.line(header);
    out.line(std::string(width + 1, '-') + "+" +
             std::string(width * static_cast<std::size_t>(n), '-'));
    for (int i = 0; i < n; ++i) {
        std::string row = padded(std::to_string(i), width) + " |";
        for (int j = 0; j < n; ++j) {
            row += padded(std::to_string(joins ? lattice.join(i, j) : lattice.meet(i, j)), width);
        }
        out.line(row);
    }
}
