#include "evidence/hasse_picture.hpp"

#include <string>

namespace {

// A text in double quotes for Graphviz: quotes and backslashes escaped.
std::string quoted(const std::string& text) {
    std::string result = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') result += '\\';
        result += c;
    }
    return result + "\"";
}

}  // namespace

std::vector<std::string> labelLines(const std::vector<std::string>& names, std::size_t lineWidth) {
    std::vector<std::string> lines;
    for (std::size_t k = 0; k < names.size(); ++k) {
        const bool last = k + 1 == names.size();
        std::string piece = names[k] + (last ? "" : ",");
        if (lines.empty() || lines.back().size() + 1 + piece.size() > lineWidth) {
            lines.push_back(piece);
        } else {
            lines.back() += " " + piece;
        }
    }
    return lines;
}

std::string hasseGraph(const FiniteLattice& lattice,
                       const std::vector<std::vector<std::string>>& labels) {
    std::string graph =
        "digraph countermodel {\n  rankdir=BT;\n  ranksep=0.2;\n  splines=line;\n"
        "  node [shape=box, style=rounded];\n";
    for (int e = 0; e < lattice.size; ++e) {
        std::string label = std::to_string(e);
        for (const std::string& line : labels[static_cast<std::size_t>(e)]) label += "\n" + line;
        std::string text = quoted(label);
        // Graphviz breaks a label's lines at \n written as two characters.
        std::string escaped;
        for (char c : text) escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
        graph += "  e" + std::to_string(e) + " [label=" + escaped + "];\n";
    }
    // Each cover is as long as the levels of its ends are apart, which pins every element to
    // its level: the diagram is connected, and no shorter placement exists.
    const std::vector<int> levels = elementLevels(lattice);
    for (auto [i, j] : coveringPairs(lattice)) {
        const int length =
            levels[static_cast<std::size_t>(j)] - levels[static_cast<std::size_t>(i)];
        graph += "  e" + std::to_string(i) + " -> e" + std::to_string(j) +
                 " [arrowhead=none, minlen=" + std::to_string(length) + "];\n";
    }
    return graph + "}\n";
}
