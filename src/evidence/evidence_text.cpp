#include "evidence/evidence_text.hpp"

std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

std::string derivationLengthText(std::size_t steps, bool capitalised) {
    return std::string(capitalised ? "A" : "a") + " derivation in " + std::to_string(steps) +
           (steps == 1 ? " step" : " steps") +
           ", each a premise or a rule of lattices applied to earlier steps";
}

std::string smallerSizesText(int refuted, int size) {
    if (refuted >= size - 1) {
        if (size == 2) {
            return "No lattice with fewer elements is a countermodel: in a lattice of one element "
                   "every inequality holds.";
        }
        return "No lattice with fewer elements is a countermodel: the solver ruled out every "
               "lattice of up to " +
               std::to_string(refuted) + " elements.";
    }
    std::string text = refuted <= 1 ? std::string("The solver ruled out no smaller lattice")
                                    : "The solver ruled out every lattice of up to " +
                                          std::to_string(refuted) + " elements";
    return text + "; lattices of " + std::to_string(refuted + 1) +
           (refuted + 1 == size - 1 ? "" : " to " + std::to_string(size - 1)) +
           " elements were not all searched, so a smaller countermodel may exist.";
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

void writeLatticeTables(TextLines& out, const FiniteLattice& lattice,
                        const std::vector<std::pair<int, int>>& covers) {
    std::string coverLine = "Covering pairs (i < j, j covers i):";
    for (auto [i, j] : covers) {
        // Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict) on " " + a string.
        coverLine += ' ';
        coverLine += std::to_string(i);
        coverLine += '<';
        coverLine += std::to_string(j);
    }
    out.line(coverLine);
    out.line();
    out.line("Join table:");
    writeOperationTable(out, lattice, true);
    out.line();
    out.line("Meet table:");
    writeOperationTable(out, lattice, false);
    out.line();
}
