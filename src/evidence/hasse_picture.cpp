#include "evidence/hasse_picture.hpp"

#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>
#include <graphviz/gvplugin.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>
#include <string_view>
#include <unordered_map>

namespace {

// Graphviz's library keeps global state: one drawing at a time, in one context for the process.
std::mutex graphvizLock;
std::string graphvizMessages;  // what the library reported during the drawing under way

// Countermodels of the same shape with the same names at the same elements have the same graph,
// and most are the two-element chain: each graph is laid out once, and the drawings of the first
// graphs are kept for the process (the library draws a graph the same way every time).
constexpr std::size_t kDrawingsKept = 512;
std::unordered_map<std::string, DrawnDiagram> drawingsKept;  // by graph; under graphvizLock

int keepMessage(char* message) {
    graphvizMessages += message;
    return 0;
}

}  // namespace

// The two plugins that the drawing needs, linked into the program.
extern "C" {
extern gvplugin_library_t gvplugin_dot_layout_LTX_library;
extern gvplugin_library_t gvplugin_core_LTX_library;
}

namespace {

// Only the linked plugins, none loaded from Graphviz's folder: the layout and the SVG are the same
// wherever the program runs, and no font library is started.
GVC_t* graphvizContext() {
    static const lt_symlist_t builtins[] = {
        {"gvplugin_dot_layout_LTX_library", &gvplugin_dot_layout_LTX_library},
        {"gvplugin_core_LTX_library", &gvplugin_core_LTX_library},
        {nullptr, nullptr}};
    static GVC_t* context = [] {
        agseterrf(keepMessage);
        return gvContextPlugins(builtins, 0);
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

namespace {

DrawnDiagram drawNow(const std::string& graph) {
    DrawnDiagram drawn;
    graphvizMessages.clear();
    GVC_t* context = graphvizContext();
    if (context == nullptr) {
        drawn.why = "Graphviz's library could not be started";
        return drawn;
    }
    Agraph_t* parsed = agmemread(graph.c_str());
    if (parsed == nullptr) {
        drawn.why =
            "Graphviz's library could not read the diagram: " + firstLineOf(graphvizMessages);
        return drawn;
    }
    if (gvLayout(context, parsed, "dot") != 0) {
        drawn.why =
            "Graphviz's library could not lay out the diagram: " + firstLineOf(graphvizMessages);
    } else {
        for (const char* format : {"svg", "plain"}) {
            char* data = nullptr;
            unsigned int length = 0;
            if (gvRenderData(context, parsed, format, &data, &length) != 0 || data == nullptr) {
                drawn.why = "Graphviz's library could not draw the diagram: " +
                            firstLineOf(graphvizMessages);
            } else {
                (std::string_view(format) == "svg" ? drawn.svg : drawn.plain).assign(data, length);
            }
            gvFreeRenderData(data);
        }
        gvFreeLayout(context, parsed);
    }
    agclose(parsed);
    if (!drawn.why.empty()) drawn.svg.clear();
    return drawn;
}

}  // namespace

DrawnDiagram drawDiagram(const std::string& graph) {
    std::lock_guard<std::mutex> lock(graphvizLock);
    if (const auto kept = drawingsKept.find(graph); kept != drawingsKept.end()) return kept->second;
    DrawnDiagram drawn = drawNow(graph);
    if (drawn.why.empty() && drawingsKept.size() < kDrawingsKept)
        drawingsKept.emplace(graph, drawn);
    return drawn;
}

std::vector<std::pair<double, double>> nodePositions(const std::string& plain, int elements) {
    std::vector<std::pair<double, double>> positions(static_cast<std::size_t>(elements));
    std::vector<bool> seen(static_cast<std::size_t>(elements), false);
    std::istringstream lines(plain);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string kind;
        std::string name;
        double x = 0;
        double y = 0;
        if (!(words >> kind >> name >> x >> y) || kind != "node" || name.size() < 2 ||
            name[0] != 'e')
            continue;
        const int e = std::atoi(name.c_str() + 1);
        if (e < 0 || e >= elements) continue;
        positions[static_cast<std::size_t>(e)] = {x, y};
        seen[static_cast<std::size_t>(e)] = true;
    }
    if (std::find(seen.begin(), seen.end(), false) != seen.end()) return {};
    return positions;
}
