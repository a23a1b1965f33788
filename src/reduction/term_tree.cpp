#include "reduction/term_tree.hpp"

#include <array>

namespace {

enum class CharacterClass : std::uint8_t { Name, Open, Close, Operator, Sign, Other };

// What each character is in a line of terms: a space or "@" is none of a name's characters, as
// the reduction on texts reads them.
constexpr std::array<CharacterClass, 256> kCharacterClasses = [] {
    std::array<CharacterClass, 256> classes{};
    classes.fill(CharacterClass::Name);
    classes['('] = CharacterClass::Open;
    classes[')'] = CharacterClass::Close;
    classes['*'] = CharacterClass::Operator;
    classes['+'] = CharacterClass::Operator;
    classes['<'] = CharacterClass::Sign;
    classes['@'] = CharacterClass::Other;
    classes[' '] = CharacterClass::Other;
    return classes;
}();

CharacterClass classOf(char c) { return kCharacterClasses[static_cast<unsigned char>(c)]; }

// A side being read: its operands so far, and the operator between them.
struct OpenSide {
    std::int16_t first;   // the first operand's node; -1 before it is read
    std::int16_t last;    // the last operand's node
    std::uint8_t from;    // the side's first character
    std::uint8_t opened;  // the "(" before it; unused for a side of the line
    char sideOperator;    // '*' or '+', 0 while the side has one operand
    bool namesOnly;       // every operand so far is a name
};

TreeNode& addNode(TermTree& tree, TreeNodeKind kind, std::size_t from, std::size_t end, int inner) {
    const int index = tree.nodeCount++;
    TreeNode& node = tree.nodes[static_cast<std::size_t>(index)];
    node.kind = kind;
    node.variable = 0;
    node.from = static_cast<std::uint8_t>(from);
    node.length = static_cast<std::uint8_t>(end - from);
    node.inner = static_cast<std::int16_t>(inner);
    node.next = -1;
    node.core = static_cast<std::int16_t>(index);
    node.namesOnly = false;
    return node;
}

void addOperand(TermTree& tree, OpenSide& side, int operand) {
    if (side.first < 0) {
        side.first = static_cast<std::int16_t>(operand);
    } else {
        tree.nodes[static_cast<std::size_t>(side.last)].next = static_cast<std::int16_t>(operand);
    }
    side.last = static_cast<std::int16_t>(operand);
    side.namesOnly =
        side.namesOnly && tree.nodes[static_cast<std::size_t>(operand)].kind == TreeNodeKind::Name;
}

// The node of a side that ends at end: its one operand, or the meet or join of its operands.
int closeSide(TermTree& tree, const OpenSide& side, std::size_t end) {
    if (side.sideOperator == 0) return side.first;
    const TreeNodeKind kind = side.sideOperator == '*' ? TreeNodeKind::Meet : TreeNodeKind::Join;
    TreeNode& node = addNode(tree, kind, side.from, end, side.first);
    node.namesOnly = side.namesOnly;
    return tree.nodeCount - 1;
}

}  // namespace

// A node takes characters of its own (a name, a pair of parentheses, an operator between two
// operands), so that the nodes of a line never outnumber its characters.
bool readTermTree(const ProblemStore& store, std::string_view line, TermTree& tree) {
    const std::size_t length = line.size();
    if (length > kMaxTextLength) return false;
    tree.nodeCount = 0;
    tree.line = line;
    // Every "(" opens a side; at most half the line's characters can be open at once.
    std::array<OpenSide, kMaxTextLength / 2 + 2> open;
    int depth = 0;
    open[0] = OpenSide{-1, -1, 0, 0, 0, true};
    bool leftRead = false;
    std::size_t at = 0;
    for (;;) {
        // An operand is due: a "(" opens a side, a name ends the operand.
        if (at == length) return false;
        if (line[at] == '(') {
            // Deeper than that, the line has no room for the pairs to close.
            if (static_cast<std::size_t>(depth) + 1 == open.size()) return false;
            ++at;
            open[static_cast<std::size_t>(++depth)] = OpenSide{
                -1, -1, static_cast<std::uint8_t>(at), static_cast<std::uint8_t>(at - 1), 0, true};
            continue;
        }
        const std::size_t from = at;
        // One character more than a name may have tells a name that is too long; the name's key
        // is made on the way (what a fifth character adds to it is never used).
        std::uint64_t key = 0;
        while (at < length && at - from <= kMaxNameLength &&
               classOf(line[at]) == CharacterClass::Name) {
            key |= std::uint64_t{static_cast<unsigned char>(line[at])} << (8 * (at - from));
            ++at;
        }
        if (at == from || at - from > kMaxNameLength) return false;
        const VarIndex variable = findVariableByKey(store, key | std::uint64_t{at - from} << 32);
        if (variable == 0) return false;
        addNode(tree, TreeNodeKind::Name, from, at, -1).variable = variable;
        addOperand(tree, open[static_cast<std::size_t>(depth)], tree.nodeCount - 1);
        // After an operand: an operator of its side, or the end of one or more sides.
        for (;;) {
            OpenSide& side = open[static_cast<std::size_t>(depth)];
            const CharacterClass next = at == length ? CharacterClass::Sign : classOf(line[at]);
            if (next == CharacterClass::Operator) {
                if (side.sideOperator != 0 && side.sideOperator != line[at]) return false;
                side.sideOperator = line[at];
                ++at;
                break;
            }
            if (next == CharacterClass::Close) {
                if (depth == 0) return false;
                const int inner = closeSide(tree, side, at);
                ++at;
                TreeNode& node = addNode(tree, TreeNodeKind::Parentheses, side.opened, at, inner);
                node.core = tree.nodes[static_cast<std::size_t>(inner)].core;
                --depth;
                addOperand(tree, open[static_cast<std::size_t>(depth)], tree.nodeCount - 1);
                continue;
            }
            // The end of a side of the line: the "<", or the line's end after the right side.
            if (next != CharacterClass::Sign || depth != 0) return false;
            const int root = closeSide(tree, side, at);
            if (at == length) {
                if (!leftRead) return false;
                tree.rightRoot = static_cast<std::int16_t>(root);
                return true;
            }
            if (leftRead) return false;  // a second "<"
            leftRead = true;
            tree.leftRoot = static_cast<std::int16_t>(root);
            ++at;
            open[0] = OpenSide{-1, -1, static_cast<std::uint8_t>(at), 0, 0, true};
            break;
        }
    }
}
