#include "reduction/tree_reduction.hpp"

#include "reduction/premise_reduction.hpp"

// The reduction on texts decides everything from the texts it makes: which side of a premise is
// split (the left one unless it is plain), where the layers of parentheses come off (only where
// that shows an operator), which operand gets an auxiliary variable (every one that is not a
// plain name, a name in parentheses too). Here each of its texts is a side of the tree or a list
// of names, and each of those decisions is made from the nodes in the same order, so that the
// premises and the auxiliary variables come out with the same numbers.

namespace {

enum class SideForm : std::uint8_t { Term, NamedOperands, Auxiliary };

// One side of a premise under reduction: the text the reduction on texts would have there. Eight
// bytes: it is passed by value.
struct PremiseSide {
    SideForm form;
    std::int16_t node;     // Term: the node whose text it is; NamedOperands: the meet or join
                           // whose operands it names, joined by its operator
    VarIndex variable;     // Auxiliary: the variable, whose name is the text
    std::uint16_t length;  // characters of the text
};

// The state of one reduction. Nothing is entered into the store's counts until it has gone
// through: the premises are written into the table's unused entries beyond premiseCount, and the
// auxiliary variables are made at the end, in the order they were taken.
struct NodeReduction {
    // The tables are written before they are read: they are left as they come.
    NodeReduction(ProblemStore& reducedStore, const TermTree& readTree)
        : store(reducedStore), tree(readTree), nodes(readTree.nodes.data()) {}

    ProblemStore& store;
    const TermTree& tree;
    const TreeNode* nodes;  // the tree's nodes, read at every step
    int premisesMade = 0;   // premises written beyond store.premiseCount
    int auxMade = 0;        // auxiliary variables taken beyond store.varCount
    std::array<std::int16_t, kMaxVariables> auxNodes;  // auxNodes[i]: the term of the i-th taken
    // The variable that names each operand of the meet or join being named, by operand node.
    std::array<VarIndex, TermTree::kMaxNodes> operandVariable;
};

const TreeNode& nodeOf(const NodeReduction& reduction, int node) { return reduction.nodes[node]; }

std::uint16_t auxNameLength(int variable) {
    return variable < 10 ? 2 : variable < 100 ? 3 : 4;  // "@" and the number
}

PremiseSide termSide(const NodeReduction& reduction, int node) {
    return {SideForm::Term, static_cast<std::int16_t>(node), 0, nodeOf(reduction, node).length};
}

PremiseSide auxSide(VarIndex variable) {
    return {SideForm::Auxiliary, -1, variable, auxNameLength(variable)};
}

// A side is plain when its text holds no parenthesis and not the other side's operator.
bool isPlain(const NodeReduction& reduction, PremiseSide side, TreeNodeKind sideOperator) {
    if (side.form != SideForm::Term) return true;
    const TreeNode& node = nodeOf(reduction, side.node);
    return node.kind == TreeNodeKind::Name || (node.kind == sideOperator && node.namesOnly);
}

// An operand as the reduction on texts takes it: the layers of parentheses come off only when
// that shows an operator, so that a name in parentheses keeps them.
int operandTerm(const NodeReduction& reduction, int operand) {
    const int core = nodeOf(reduction, operand).core;
    return nodeOf(reduction, core).kind == TreeNodeKind::Name ? operand : core;
}

[[gnu::always_inline]] inline void includeMembers(const NodeReduction& reduction, PremiseSide side,
                                                  VarSet& members) {
    if (side.form == SideForm::Auxiliary) {
        members.include(side.variable);
        return;
    }
    const TreeNode& node = nodeOf(reduction, side.node);
    if (node.kind == TreeNodeKind::Name) {
        members.include(node.variable);
        return;
    }
    for (int operand = node.inner; operand >= 0; operand = nodeOf(reduction, operand).next) {
        members.include(side.form == SideForm::Term
                            ? nodeOf(reduction, operand).variable
                            : reduction.operandVariable[static_cast<std::size_t>(operand)]);
    }
}

[[gnu::always_inline]] inline bool recordPremise(NodeReduction& reduction, PremiseSide left,
                                                 PremiseSide right) {
    const int premise = reduction.store.premiseCount + reduction.premisesMade + 1;
    if (premise > kMaxPremises) return false;
    ++reduction.premisesMade;
    VarSet& meetSet = reduction.store.meetSet(premise);
    VarSet& joinSet = reduction.store.joinSet(premise);
    meetSet.makeEmpty();
    joinSet.makeEmpty();
    includeMembers(reduction, left, meetSet);
    includeMembers(reduction, right, joinSet);
    return true;
}

// The next auxiliary variable, standing for the term of node; 0 when none is left.
VarIndex takeAuxVariable(NodeReduction& reduction, int node) {
    const int variable = reduction.store.varCount + reduction.auxMade + 1;
    if (variable > kMaxVariables) return 0;
    reduction.auxNodes[static_cast<std::size_t>(reduction.auxMade++)] =
        static_cast<std::int16_t>(node);
    return static_cast<VarIndex>(variable);
}

bool splitSide(NodeReduction& reduction, int node, PremiseSide other, bool leftSide, int nesting);

// A premise, split further or recorded. Inlined into its callers: most premises are recorded
// at once, and a call for each would cost more than the recording.
[[gnu::always_inline]] inline bool reduceSides(NodeReduction& reduction, PremiseSide left,
                                               PremiseSide right, int nesting) {
    // Where the reduction on texts would stop with a report, or cut a text to 255 characters,
    // this one gives way to it.
    if (nesting > kMaxReductionNesting) return false;
    if (left.length + 1 + right.length > static_cast<int>(kMaxTextLength)) return false;
    const bool leftPlain = isPlain(reduction, left, TreeNodeKind::Meet);
    if (!leftPlain) return splitSide(reduction, left.node, right, true, nesting);
    if (!isPlain(reduction, right, TreeNodeKind::Join)) {
        return splitSide(reduction, right.node, left, false, nesting);
    }
    return recordPremise(reduction, left, right);
}

// The premise of part and other, part on the side that was split.
[[gnu::always_inline]] inline bool reducePart(NodeReduction& reduction, PremiseSide part,
                                              PremiseSide other, bool leftSide, int nesting) {
    return leftSide ? reduceSides(reduction, part, other, nesting)
                    : reduceSides(reduction, other, part, nesting);
}

// A join on the left or a meet on the right splits into one premise per operand; a meet on the
// left or a join on the right keeps one premise, its operands named.
bool splitSide(NodeReduction& reduction, int node, PremiseSide other, bool leftSide, int nesting) {
    const int core = nodeOf(reduction, node).core;
    const TreeNode& split = nodeOf(reduction, core);
    // A lone name in parentheses is the one operand of a join on the left or a meet on the right.
    if (split.kind == TreeNodeKind::Name) {
        return reducePart(reduction, termSide(reduction, core), other, leftSide, nesting + 1);
    }
    const bool named = leftSide == (split.kind == TreeNodeKind::Meet);
    int listLength = -1;  // the separators: one fewer than the operands
    for (int operand = split.inner; operand >= 0; operand = nodeOf(reduction, operand).next) {
        const PremiseSide term = termSide(reduction, operandTerm(reduction, operand));
        if (!named) {
            if (!reducePart(reduction, term, other, leftSide, nesting + 1)) return false;
            continue;
        }
        VarIndex variable = nodeOf(reduction, operand).variable;
        if (variable == 0) {
            variable = takeAuxVariable(reduction, term.node);
            if (variable == 0) return false;
            const PremiseSide aux = auxSide(variable);
            if (!reduceSides(reduction, term, aux, nesting + 1)) return false;
            if (!reduceSides(reduction, aux, term, nesting + 1)) return false;
            listLength += aux.length;
        } else {
            listLength += term.length;
        }
        reduction.operandVariable[static_cast<std::size_t>(operand)] = variable;
        ++listLength;
    }
    if (!named) return true;
    const PremiseSide names{SideForm::NamedOperands, static_cast<std::int16_t>(core), 0,
                            static_cast<std::uint16_t>(listLength)};
    return reducePart(reduction, names, other, leftSide, nesting + 1);
}

// Enters what a reduction that went through made into the store's counts.
void enterReduction(NodeReduction& reduction) {
    ProblemStore& store = reduction.store;
    for (int i = 0; i < reduction.auxMade; ++i) {
        const TreeNode& term = nodeOf(reduction, reduction.auxNodes[static_cast<std::size_t>(i)]);
        const VarIndex variable = newAuxVariable(store);
        store.auxTermOf(variable).assign(reduction.tree.line.substr(term.from, term.length));
    }
    store.premiseCount = static_cast<std::int16_t>(store.premiseCount + reduction.premisesMade);
}

}  // namespace

bool reducesOnNodes(const ProblemStore& store) {
    return !store.detailsOn && store.reducedTexts == nullptr;
}

bool reduceTermTree(ProblemStore& store, const TermTree& tree) {
    NodeReduction reduction{store, tree};
    const int nesting = store.reductionNesting + 1;
    if (!reduceSides(reduction, termSide(reduction, tree.leftRoot),
                     termSide(reduction, tree.rightRoot), nesting)) {
        return false;
    }
    enterReduction(reduction);
    return true;
}

bool conclusionVariableOfTree(ProblemStore& store, const TermTree& tree, bool leftSide,
                              VarIndex& variable) {
    NodeReduction reduction{store, tree};
    const int root = leftSide ? tree.leftRoot : tree.rightRoot;
    if (nodeOf(reduction, root).kind == TreeNodeKind::Name) {
        variable = nodeOf(reduction, root).variable;
        return true;
    }
    const VarIndex aux = takeAuxVariable(reduction, root);
    if (aux == 0) return false;
    const PremiseSide side = termSide(reduction, root);
    const int nesting = store.reductionNesting + 1;
    if (!reduceSides(reduction, auxSide(aux), side, nesting)) return false;
    if (!reduceSides(reduction, side, auxSide(aux), nesting)) return false;
    enterReduction(reduction);
    variable = aux;
    return true;
}
