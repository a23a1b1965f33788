#include "evidence/hasse_picture.hpp"

#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace {

// Graphviz's library keeps global state: one drawing at a time, in one context for the process.
std::mutex graphvizLock;
std::string graphvizMessages;  // what the library reported during the drawing under way

int keepMessage(char* message) {
    graphvizMessages += message;
    return 0;
}

GVC_t* graphvizContext() {
    static GVC_t* context = [] {
        agseterrf(keepMessage);
        return gvContext();
    }();
    return context;
}

// A text in double quotes for Graphviz: quotes and backslashes escaped.
std::string quoted(const std::string& text) {
    std::string result = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') result += '\\';
        result += c;
    }
    return result + "\"";
}

std::string firstLineOf(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    const std::size_t end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end);
}

}  // namespace

std::vector<int> elementHeights(const FiniteLattice& lattice) {
    // The covers come by their upper element, and the numbering is a linear extension: every
    // lower cover's height is final before it is used.
    std::vector<int> height(static_cast<std::size_t>(lattice.size), 0);
    for (auto [i, j] : coveringPairs(lattice)) {
        height[static_cast<std::size_t>(j)] =
            std::max(height[static_cast<std::size_t>(j)], height[static_cast<std::size_t>(i)] + 1);
    }
    return height;
}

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
        "digraph countermodel {\n  rankdir=BT;\n  node [shape=box, style=rounded];\n";
    for (int e = 0; e < lattice.size; ++e) {
        std::string label = std::to_string(e);
        for (const std::string& line : labels[static_cast<std::size_t>(e)]) label += "\n" + line;
        std::string text = quoted(label);
        // Graphviz breaks a label's lines at \n written as two characters.
        std::string escaped;
        for (char c : text) escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
        graph += "  e" + std::to_string(e) + " [label=" + escaped + "];\n";
    }
    std::map<int, std::vector<int>> byHeight;
    const std::vector<int> heights = elementHeights(lattice);
    for (int e = 0; e < lattice.size; ++e)
        byHeight[heights[static_cast<std::size_t>(e)]].push_back(e);
    for (const auto& [height, elements] : byHeight) {
        if (elements.size() < 2) continue;
        graph += "  { rank=same;";
        for (int e : elements) graph += " e" + std::to_string(e) + ";";
        graph += " }\n";
    }
    for (auto [i, j] : coveringPairs(lattice)) {
        graph += "  e" + std::to_string(i) + " -> e" + std::to_string(j) + " [arrowhead=none];\n";
    }
    return graph + "}\n";
}

std::string drawnSvg(const std::string& graph, std::string& why) {
    std::lock_guard<std::mutex> lock(graphvizLock);
    graphvizMessages.clear();
    GVC_t* context = graphvizContext();
    if (context == nullptr) {
        why = "Graphviz's library could not be started";
        return {};
    }
    Agraph_t* parsed = agmemread(graph.c_str());
    if (parsed == nullptr) {
        why = "Graphviz's library could not read the diagram: " + firstLineOf(graphvizMessages);
        return {};
    }
    std::string svg;
    if (gvLayout(context, parsed, "dot") != 0) {
        why = "Graphviz's library could not lay out the diagram: " + firstLineOf(graphvizMessages);
    } else {
        char* data = nullptr;
        unsigned int length = 0;
        if (gvRenderData(context, parsed, "svg", &data, &length) != 0 || data == nullptr) {
            why = "Graphviz's library could not draw the diagram: " + firstLineOf(graphvizMessages);
        } else {
            svg.assign(data, length);
        }
        gvFreeRenderData(data);
        gvFreeLayout(context, parsed);
    }
    agclose(parsed);
    return svg;
}
