/*
 * Turns a sentence into a flat list of term nodes and inequalities, then looks by backtracking for
 * elements of a finite lattice that refute it. Both forms of latticeSentenceOf fill a
 * SentenceBuilder, which adds operands before the node that uses them. decideInLattice relies on
 * that order: one forward pass sorts nodes and premises by the variable that completes them, and
 * assignFrom and stillOpen then take turns extending and testing one shared AssignmentSearch.
 * Backtracking undoes nothing, because the values of a depth are overwritten before they are read
 * again.
 */
#include "evidence/sentence_in_lattice.hpp"

#include <algorithm>
#include <unordered_map>

namespace {

// Builds the nodes of a sentence, numbering the variables as they first come.
struct SentenceBuilder {
    LatticeSentence sentence;
    std::unordered_map<std::string, int> variableOf;  // a name to its number
    std::unordered_map<int, int> nodeOfPoolTerm;      // a data file's term to its node
};

// The number returned is the node's index. Operands must be added before their parent, since later
// passes go through the nodes by index and read operand values already computed.
int addNode(SentenceBuilder& builder, SentenceNode node) {
    builder.sentence.nodes.push_back(std::move(node));
    return static_cast<int>(builder.sentence.nodes.size()) - 1;
}

// Every call adds a node, even for a known name: x, y, x asked for in turn give three nodes with
// the variables 0, 1, 0.
int variableNode(SentenceBuilder& builder, const std::string& name) {
    auto [at, isNew] =
        builder.variableOf.emplace(name, static_cast<int>(builder.sentence.variables.size()));
    // The list must grow with the map, since its size is the number the next new name gets.
    if (isNew) builder.sentence.variables.push_back(name);
    SentenceNode node;
    node.variable = at->second;
    return addNode(builder, std::move(node));
}

// Numbers a term bottom up by recursion: the meet of x with the join of y and z gives x 0, y 1, z
// 2, the join 3 and the meet 4.
int languageNode(SentenceBuilder& builder, const LanguageTerm& term) {
    SentenceNode node;
    switch (term.kind) {
        case LanguageTermKind::Variable:
            return variableNode(builder, term.name);
        case LanguageTermKind::Least:
            node.kind = SentenceNodeKind::Least;
            return addNode(builder, std::move(node));
        case LanguageTermKind::Greatest:
            node.kind = SentenceNodeKind::Greatest;
            return addNode(builder, std::move(node));
        case LanguageTermKind::Meet:
        case LanguageTermKind::Join:
            break;
    }
    node.kind =
        term.kind == LanguageTermKind::Meet ? SentenceNodeKind::Meet : SentenceNodeKind::Join;
    // The node stays a local until its operands are numbered: the recursion appends to the node
    // list, which may move what is stored there.
    for (const LanguageTerm& operand : term.operands)
        node.operands.push_back(languageNode(builder, operand));
    return addNode(builder, std::move(node));
}

void addLanguageRelation(SentenceBuilder& builder, const LanguageRelation& relation,
                         std::vector<SentenceInequality>& into) {
    for (const LanguageRelation& inequality : inequalitiesOf(relation)) {
        SentenceInequality added;
        added.lhs = languageNode(builder, inequality.lhs);
        added.rhs = languageNode(builder, inequality.rhs);
        into.push_back(added);
    }
}

// A pool term used in several places is turned into a node once and then found by its number, so
// the search computes its value once for all its uses. Terms of the language, by contrast, get new
// nodes at each occurrence.
int poolNode(SentenceBuilder& builder, const TermPool& pool, int term) {
    if (auto known = builder.nodeOfPoolTerm.find(term); known != builder.nodeOfPoolTerm.end())
        return known->second;
    const TermNode& tree = pool.nodes[static_cast<std::size_t>(term)];
    int made = 0;
    if (tree.kind == TreeKind::Variable) {
        made = variableNode(builder, tree.name);
    } else {
        SentenceNode node;
        node.kind = tree.kind == TreeKind::Meet ? SentenceNodeKind::Meet : SentenceNodeKind::Join;
        for (int operand : tree.operands) node.operands.push_back(poolNode(builder, pool, operand));
        made = addNode(builder, std::move(node));
    }
    // Entered only now, when the operands have their nodes. The recursion adds to this map too, so
    // the lookup above cannot be kept as a place to fill in.
    builder.nodeOfPoolTerm.emplace(term, made);
    return made;
}

SentenceInequality poolInequality(SentenceBuilder& builder, const TermPool& pool,
                                  std::pair<int, int> sides) {
    SentenceInequality inequality;
    inequality.lhs = poolNode(builder, pool, sides.first);
    inequality.rhs = poolNode(builder, pool, sides.second);
    return inequality;
}

// The search over assignments. A node, a premise and the conclusion each have a depth: the
// position of the last of their variables in the order of assignment, -1 for none; each is
// evaluated once the variable of its depth has an element.
struct AssignmentSearch {
    // The sentence and the lattice are borrowed and must outlive the search.
    const LatticeSentence* sentence = nullptr;
    const FiniteLattice* lattice = nullptr;
    int least = 0;                             // the least element, for 0
    int greatest = 0;                          // the greatest element, for 1
    // An entry of depth d is current only while positions 0 to d keep the elements it was computed
    // from; deeper entries may be left over from an abandoned branch.
    std::vector<int> value;                    // value[node] once its depth is reached
    std::vector<int> elementOf;                // elementOf[v] for the variables assigned
    std::vector<std::vector<int>> nodesAt;     // [depth + 1]: nodes, in increasing order
    std::vector<std::vector<int>> premisesAt;  // [depth + 1]: premises
    int conclusionDepth = -1;                  // the deepest variable of any of its sides
    // Counts one for each element tried at any position: 2 elements and 2 variables, with every
    // cut coming at the second variable, make 2 + 4 = 6.
    long long tried = 0;                       // partial assignments visited
    long long limit = 0;                       // the most that may be visited
    bool limitReached = false;
};

// A search over the lattice with its bounds found, for 0 and 1; nothing is assigned yet.
AssignmentSearch searchIn(const LatticeSentence& sentence, const FiniteLattice& lattice) {
    AssignmentSearch search;
    search.sentence = &sentence;
    search.lattice = &lattice;
    // Folding all elements together finds the bounds under any numbering. With one element the
    // loop does not run and both bounds are element 0.
    for (int e = 1; e < lattice.size; ++e) {
        search.least = lattice.meet(search.least, e);
        search.greatest = lattice.join(search.greatest, e);
    }
    return search;
}

// Looks one level down only: operand values are read from search.value, so they must have been
// computed for the current assignment.
int nodeValue(const AssignmentSearch& search, const SentenceNode& node) {
    switch (node.kind) {
        case SentenceNodeKind::Variable:
            return search.elementOf[static_cast<std::size_t>(node.variable)];
        case SentenceNodeKind::Least:
            return search.least;
        case SentenceNodeKind::Greatest:
            return search.greatest;
        case SentenceNodeKind::Meet:
        case SentenceNodeKind::Join:
            break;
    }
    const bool meet = node.kind == SentenceNodeKind::Meet;
    // The fold starts from the first operand, so a meet or join needs at least one.
    int result = search.value[static_cast<std::size_t>(node.operands[0])];
    for (std::size_t k = 1; k < node.operands.size(); ++k) {
        int operand = search.value[static_cast<std::size_t>(node.operands[k])];
        result =
            meet ? search.lattice->meet(result, operand) : search.lattice->join(result, operand);
    }
    return result;
}

bool inequalityHolds(const AssignmentSearch& search, const SentenceInequality& inequality) {
    return search.lattice->below(search.value[static_cast<std::size_t>(inequality.lhs)],
                                 search.value[static_cast<std::size_t>(inequality.rhs)]);
}

// The first alternative of the conclusion that fails, or their count when all hold.
std::size_t failingAlternative(const AssignmentSearch& search) {
    const std::vector<SentenceInequality>& conclusion = search.sentence->conclusion;
    std::size_t k = 0;
    while (k < conclusion.size() && inequalityHolds(search, conclusion[k])) ++k;
    return k;
}

// Evaluates what the depth makes known; false when a premise fails or the conclusion holds, so
// that no extension of the assignment can refute the sentence.
bool stillOpen(AssignmentSearch& search, int depth) {
    const std::size_t at = static_cast<std::size_t>(depth + 1);
    // Values come before premises, which read them. Within a depth the increasing order puts an
    // operand ahead of the node built on it.
    for (int node : search.nodesAt[at]) {
        search.value[static_cast<std::size_t>(node)] =
            nodeValue(search, search.sentence->nodes[static_cast<std::size_t>(node)]);
    }
    for (int premise : search.premisesAt[at]) {
        if (!inequalityHolds(search, search.sentence->premises[static_cast<std::size_t>(premise)]))
            return false;
    }
    // Tested at this depth alone: earlier some side still lacks a value, and deeper the conclusion
    // is already known to fail.
    if (depth == search.conclusionDepth &&
        failingAlternative(search) == search.sentence->conclusion.size())
        return false;
    return true;
}

// True when the variables from position depth on have elements that refute the sentence.
bool assignFrom(AssignmentSearch& search, int depth) {
    // Every position has passed stillOpen by now, so all premises hold and the conclusion fails. A
    // sentence without variables gets here at once, with nothing tried.
    if (depth == static_cast<int>(search.elementOf.size())) return true;
    for (int element = 0; element < search.lattice->size; ++element) {
        // The count passes the limit by one before the search stops: with a limit of 10, the 11th
        // attempt sets it to 11 and assigns nothing.
        if (++search.tried > search.limit) {
            search.limitReached = true;
            return false;
        }
        search.elementOf[static_cast<std::size_t>(depth)] = element;
        // Success returns straight up through all levels, which leaves elementOf and value as the
        // refuting assignment set them.
        if (stillOpen(search, depth) && assignFrom(search, depth + 1)) return true;
        // A false from below may mean the limit rather than an exhausted branch; stopping here
        // unwinds without counting further attempts.
        if (search.limitReached) return false;
    }
    return false;
}

// With x, y, z numbered 0, 1, 2, the inequality of the meet of x and y below z has depth max(1, 2)
// = 2. One between constants has depth -1.
int depthOf(const std::vector<int>& nodeDepth, const SentenceInequality& inequality) {
    return std::max(nodeDepth[static_cast<std::size_t>(inequality.lhs)],
                    nodeDepth[static_cast<std::size_t>(inequality.rhs)]);
}

}  // namespace

LatticeSentence latticeSentenceOf(const LanguageSentence& sentence) {
    SentenceBuilder builder;
    // Numbered as written: a relation turned round, x >= y as y <= x, keeps x first.
    for (const std::string& name : sentence.variables) {
        // The number is taken before the name is appended, so it is the name's index in variables.
        // Names entered here keep it when the relations are read.
        builder.variableOf.emplace(name, static_cast<int>(builder.sentence.variables.size()));
        builder.sentence.variables.push_back(name);
    }
    for (const LanguageRelation& premise : sentence.premises)
        addLanguageRelation(builder, premise, builder.sentence.premises);
    addLanguageRelation(builder, sentence.conclusion, builder.sentence.conclusion);
    return builder.sentence;
}

LatticeSentence latticeSentenceOf(const SentenceTerms& terms) {
    SentenceBuilder builder;
    // Numbered as declared, leaving out those that occur nowhere.
    for (const std::string& name : terms.userNames) {
        // A variable that occurs nowhere cannot change the verdict but would add a level to the
        // search. Of a, b, c with b unused, a becomes 0 and c becomes 1.
        if (std::find(terms.occurringUserNames.begin(), terms.occurringUserNames.end(), name) ==
            terms.occurringUserNames.end())
            continue;
        builder.variableOf.emplace(name, static_cast<int>(builder.sentence.variables.size()));
        builder.sentence.variables.push_back(name);
    }
    for (const std::pair<int, int>& premise : terms.premises)
        builder.sentence.premises.push_back(poolInequality(builder, terms.pool, premise));
    // The conclusion is a single inequality here, so a refutation reports alternative 0.
    builder.sentence.conclusion.push_back(poolInequality(builder, terms.pool, terms.conclusion));
    return builder.sentence;
}

SentenceInLattice decideInLattice(const LatticeSentence& sentence, const FiniteLattice& lattice,
                                  long long assignmentLimit) {
    AssignmentSearch search = searchIn(sentence, lattice);
    const int variableCount = static_cast<int>(sentence.variables.size());
    search.elementOf.assign(static_cast<std::size_t>(variableCount), 0);
    search.value.assign(sentence.nodes.size(), 0);
    search.nodesAt.resize(static_cast<std::size_t>(variableCount) + 1);
    search.premisesAt.resize(static_cast<std::size_t>(variableCount) + 1);
    std::vector<int> nodeDepth(sentence.nodes.size(), -1);
    // One pass is enough because operands have lower indices. For the nodes x, y and their meet
    // the depths are 0, 1, 1, so nodesAt[1] holds node 0 and nodesAt[2] holds nodes 1 and 2.
    for (std::size_t t = 0; t < sentence.nodes.size(); ++t) {
        const SentenceNode& node = sentence.nodes[t];
        if (node.kind == SentenceNodeKind::Variable) nodeDepth[t] = node.variable;
        for (int operand : node.operands)
            nodeDepth[t] = std::max(nodeDepth[t], nodeDepth[static_cast<std::size_t>(operand)]);
        search.nodesAt[static_cast<std::size_t>(nodeDepth[t] + 1)].push_back(static_cast<int>(t));
    }
    for (std::size_t p = 0; p < sentence.premises.size(); ++p) {
        int depth = depthOf(nodeDepth, sentence.premises[p]);
        search.premisesAt[static_cast<std::size_t>(depth + 1)].push_back(static_cast<int>(p));
    }
    // The deepest side of all alternatives counts, since the conclusion holds only when each of
    // them does.
    for (const SentenceInequality& alternative : sentence.conclusion)
        search.conclusionDepth = std::max(search.conclusionDepth, depthOf(nodeDepth, alternative));
    search.limit = assignmentLimit;

    SentenceInLattice result;
    // Depth -1 comes first, for constants and what is built from them alone. If a premise already
    // fails there, or the conclusion holds, the sentence holds with no assignment tried.
    const bool refuted = stillOpen(search, -1) && assignFrom(search, 0);
    // Takes off the one attempt that was counted but not made when the limit was reached.
    result.assignmentsTried = std::min(search.tried, assignmentLimit);
    // Must come before the test of refuted, which is false here as well and would turn an
    // unfinished search into Holds.
    if (search.limitReached) return result;
    if (!refuted) {
        result.verdict = LatticeVerdict::Holds;
        return result;
    }
    result.verdict = LatticeVerdict::Fails;
    result.elementOf = search.elementOf;
    // The node values still belong to the refuting assignment, so the conclusion can be read
    // again: if its first inequality holds and its second fails, this gives 1.
    result.failingAlternative = failingAlternative(search);
    return result;
}

int elementOfNode(const LatticeSentence& sentence, const FiniteLattice& lattice, int node,
                  const std::vector<int>& elementOf) {
    AssignmentSearch search = searchIn(sentence, lattice);
    search.elementOf = elementOf;
    search.value.assign(static_cast<std::size_t>(node) + 1, 0);
    // Computes every node up to the one asked for, needed or not, since its operands are among
    // them. elementOf must therefore cover the variables of all these nodes.
    for (int t = 0; t <= node; ++t) {
        search.value[static_cast<std::size_t>(t)] =
            nodeValue(search, sentence.nodes[static_cast<std::size_t>(t)]);
    }
    return search.value[static_cast<std::size_t>(node)];
}
