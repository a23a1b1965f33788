#include "reduction/term_tree.hpp"

namespace {

bool isNameCharacter(char c) {
    switch (c) {
        case '(':
        case ')':
        case '*':
        case '+':
        case '<':
        case '@':
        case ' ':
            return false;
        default:
            return true;
    }
}

// The reading of one line: the next character, and the nodes made so far.
struct TreeReader {
    const ProblemStore& store;
    std::string_view line;
    TermTree& tree;
    std::size_t at = 0;  // the next character, from 0
};

bool atSideEnd(const TreeReader& reader) {
    if (reader.at == reader.line.size()) return true;
    const char c = reader.line[reader.at];
    return c == '<' || c == ')';
}

// A new node with the given kind and place, or -1 when the table is full.
int addNode(TreeReader& reader, TreeNodeKind kind, std::size_t from, std::int16_t inner) {
    TermTree& tree = reader.tree;
    if (tree.nodeCount == TermTree::kMaxNodes) return -1;
    const int index = tree.nodeCount++;
    TreeNode& node = tree.nodes[static_cast<std::size_t>(index)];
    node.kind = kind;
    node.variable = 0;
    node.from = static_cast<std::uint8_t>(from);
    node.length = static_cast<std::uint8_t>(reader.at - from);
    node.inner = inner;
    node.next = -1;
    node.core = static_cast<std::int16_t>(index);
    node.namesOnly = false;
    return index;
}

int readSide(TreeReader& reader);

// A name of a known variable or a side in parentheses; -1 for anything else.
int readOperand(TreeReader& reader) {
    const std::string_view line = reader.line;
    const std::size_t from = reader.at;
    if (from < line.size() && line[from] == '(') {
        ++reader.at;
        const int inner = readSide(reader);
        if (inner < 0 || reader.at == line.size() || line[reader.at] != ')') return -1;
        ++reader.at;
        const int node =
            addNode(reader, TreeNodeKind::Parentheses, from, static_cast<std::int16_t>(inner));
        if (node < 0) return -1;
        TreeNode* nodes = reader.tree.nodes.data();
        nodes[node].core = nodes[inner].core;
        return node;
    }
    // One character more than a name may have tells a name that is too long.
    while (reader.at < line.size() && reader.at - from <= kMaxNameLength &&
           isNameCharacter(line[reader.at])) {
        ++reader.at;
    }
    const std::size_t length = reader.at - from;
    if (length == 0 || length > kMaxNameLength) return -1;
    const VarIndex variable = findVariable(reader.store, line.substr(from, length));
    if (variable == 0) return -1;
    const int node = addNode(reader, TreeNodeKind::Name, from, -1);
    if (node >= 0) reader.tree.nodes[static_cast<std::size_t>(node)].variable = variable;
    return node;
}

// Operands joined by one operator, up to the "<", ")" or line end that ends the side; -1 when
// the side is not of that form.
int readSide(TreeReader& reader) {
    const std::size_t from = reader.at;
    const int first = readOperand(reader);
    if (first < 0 || atSideEnd(reader)) return first;
    const char sideOperator = reader.line[reader.at];
    if (sideOperator != '*' && sideOperator != '+') return -1;
    TreeNode* nodes = reader.tree.nodes.data();
    bool namesOnly = nodes[first].kind == TreeNodeKind::Name;
    int last = first;
    while (!atSideEnd(reader)) {
        if (reader.line[reader.at] != sideOperator) return -1;
        ++reader.at;
        const int operand = readOperand(reader);
        if (operand < 0) return -1;
        nodes[last].next = static_cast<std::int16_t>(operand);
        namesOnly = namesOnly && nodes[operand].kind == TreeNodeKind::Name;
        last = operand;
    }
    const TreeNodeKind kind = sideOperator == '*' ? TreeNodeKind::Meet : TreeNodeKind::Join;
    const int node = addNode(reader, kind, from, static_cast<std::int16_t>(first));
    if (node >= 0) nodes[node].namesOnly = namesOnly;
    return node;
}

}  // namespace

bool readTermTree(const ProblemStore& store, std::string_view line, TermTree& tree) {
    if (line.size() > kMaxTextLength) return false;
    tree.nodeCount = 0;
    tree.line = line;
    TreeReader reader{store, line, tree};
    const int left = readSide(reader);
    if (left < 0 || reader.at == line.size() || line[reader.at] != '<') return false;
    ++reader.at;
    const int right = readSide(reader);
    if (right < 0 || reader.at != line.size()) return false;
    tree.leftRoot = static_cast<std::int16_t>(left);
    tree.rightRoot = static_cast<std::int16_t>(right);
    return true;
}
